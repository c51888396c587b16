/*
 * Reads WAV files with positioned reads and turns their samples into floats. open walks the file's
 * chunks, takes the sample layout from the format chunk and returns a source once it reaches the
 * data chunk, or null for a layout it doesn't handle. Interleaved and planar reads both end in
 * readInto, which converts out of a buffer that refill loads from the current position, or lets
 * readDirect fetch large float reads without it. A seek only moves that position. If the file
 * turns out shorter than its header said, `total` shrinks to what could be read.
 */
#include "audio/WavFileSource.h"

#include "audio/WideLoops.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audio {

namespace {

// Built byte by byte, so neither the alignment of p nor the host's byte order matters: 44 ac 00 00
// gives 0xac44, which is 44100.
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Read at a time: few calls into the kernel, small enough that the chunks of many sources stay
// in the cache between their reads.
constexpr size_t kChunkBytes = size_t(1) << 17;

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xfffe;

// One sample as the decoders scale it: integers by 2^-(bits - 1).
template <WavFileSource::Sample S> inline float sampleAt(const unsigned char* p)
{
    using K = WavFileSource::Sample;
    // Eight-bit samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
    // becomes about 0.992.
    if constexpr (S == K::U8) return static_cast<float>(int(p[0]) - 128) * (1.0f / 128);
    if constexpr (S == K::S16) {
        int16_t v;
        // Copied rather than cast, as p need not be aligned for the type.
        std::memcpy(&v, p, 2);
        return static_cast<float>(v) * (1.0f / 32768);
    }
    if constexpr (S == K::S24) {
        // The three bytes go to the top of the word, so the sample's sign bit becomes the word's
        // and needs no extending. ff ff ff turns into -256, and -256 / 2^31 is -1 / 2^23, the
        // smallest negative step of 24 bits.
        const int32_t v =
            static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
        return static_cast<float>(v) * (1.0f / 2147483648.0f);
    }
    if constexpr (S == K::S32) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<float>(v) * (1.0f / 2147483648.0f);
    }
    if constexpr (S == K::F32) {
        // Floats pass through unscaled and unclipped, so values beyond 1 stay as they are.
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// Writes to `interleaved` when it is given and otherwise to one array per channel, which must not
// overlap.
template <WavFileSource::Sample S>
void convert(const unsigned char* in, int channels, int64_t frames, float* const* out,
             float* interleaved)
{
    constexpr int bytes = S == WavFileSource::Sample::U8    ? 1
                          : S == WavFileSource::Sample::S16 ? 2
                          : S == WavFileSource::Sample::S24 ? 3
                                                            : 4;
    if (interleaved) {
        const int64_t n = frames * channels;
        for (int64_t i = 0; i < n; ++i)
            interleaved[i] = sampleAt<S>(in + i * bytes);
        return;
    }
    // Bytes from one frame to the next. In 24-bit stereo that is 6, so the right sample of frame 2
    // starts at byte 2 * 6 + 3 = 15.
    const int64_t stride = int64_t(bytes) * channels;
    if (channels == 2) {
        float* __restrict l = out[0];
        float* __restrict r = out[1];
        for (int64_t i = 0; i < frames; ++i) {
            l[i] = sampleAt<S>(in + i * stride);
            r[i] = sampleAt<S>(in + i * stride + bytes);
        }
        return;
    }
    for (int c = 0; c < channels; ++c) {
        float* __restrict d = out[c];
        const unsigned char* s = in + c * bytes;
        for (int64_t i = 0; i < frames; ++i)
            d[i] = sampleAt<S>(s + i * stride);
    }
}

// 16-bit samples read as such, in loops the compiler vectorises.
AUDIO_WIDE_LOOP void convertS16(const int16_t* in, int channels, int64_t frames, float* const* out,
                                float* interleaved)
{
    constexpr float k = 1.0f / 32768;
    if (interleaved) {
        const int64_t n = frames * channels;
        for (int64_t i = 0; i < n; ++i)
            interleaved[i] = static_cast<float>(in[i]) * k;
    } else if (channels == 2) {
        float* __restrict l = out[0];
        float* __restrict r = out[1];
        for (int64_t i = 0; i < frames; ++i) {
            l[i] = static_cast<float>(in[2 * i]) * k;
            r[i] = static_cast<float>(in[2 * i + 1]) * k;
        }
    } else {
        // One channel at a time, each picking every channels-th sample: with three channels,
        // channel 1 of frame 2 is in[7].
        for (int c = 0; c < channels; ++c) {
            float* __restrict d = out[c];
            for (int64_t i = 0; i < frames; ++i)
                d[i] = static_cast<float>(in[i * channels + c]) * k;
        }
    }
}

// `in` starts a frame; 16-bit frames start on an even byte of the chunk.
void convertAny(WavFileSource::Sample s, const unsigned char* in, int channels, int64_t frames,
                float* const* out, float* interleaved)
{
    using K = WavFileSource::Sample;
    switch (s) {
    case K::U8:
        return convert<K::U8>(in, channels, frames, out, interleaved);
    case K::S16:
        // The cast is valid because the buffer really holds int16_t elements.
        return convertS16(reinterpret_cast<const int16_t*>(in), channels, frames, out, interleaved);
    case K::S24:
        return convert<K::S24>(in, channels, frames, out, interleaved);
    case K::S32:
        return convert<K::S32>(in, channels, frames, out, interleaved);
    case K::F32:
        return convert<K::F32>(in, channels, frames, out, interleaved);
    }
}

} // namespace

std::shared_ptr<WavFileSource> WavFileSource::open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::shared_ptr<WavFileSource> w(new WavFileSource());
    // Handed over at once, so that each early return below closes the file through the destructor.
    w->fd = fd;
    struct stat st
    {
    };
    // The checks below need a real file size, which pipes and devices don't give.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const auto size = static_cast<uint64_t>(st.st_size);
    unsigned char head[12];
    if (pread(fd, head, 12, 0) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return nullptr;
    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, align = 0, bits = 0;
    uint32_t rate = 0;
    // At most a few dozen chunks before the samples.
    for (uint64_t at = 12, chunks = 0; at + 8 <= size && chunks < 64; ++chunks) {
        unsigned char h[8];
        if (pread(fd, h, 8, static_cast<off_t>(at)) != 8) return nullptr;
        const uint32_t len = le32(h + 4);
        // Can't wrap, since the loop condition keeps at + 8 within the file.
        const uint64_t room = size - (at + 8);
        if (std::memcmp(h, "fmt ", 4) == 0) {
            unsigned char body[40] = {};
            // The fields read below take up the first 16 bytes.
            if (len < 16 || len > room) return nullptr;
            const size_t want = std::min<size_t>(len, sizeof body);
            if (pread(fd, body, want, static_cast<off_t>(at + 8)) != static_cast<ssize_t>(want))
                return nullptr;
            tag = le16(body);
            channels = le16(body + 2);
            rate = le32(body + 4);
            align = le16(body + 12);
            bits = le16(body + 14);
            if (tag == kExtensible) {
                // The sub-format's first two bytes name PCM or float; the rest is the fixed GUID.
                static const unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10,
                                                            0x00, 0x80, 0x00, 0x00, 0xaa,
                                                            0x00, 0x38, 0x9b, 0x71};
                if (len < 40 || std::memcmp(body + 26, kGuidTail, 14) != 0) return nullptr;
                tag = le16(body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            // Without the format the samples can't be interpreted, so a data chunk that comes
            // first is refused.
            if (!haveFormat) return nullptr;
            // A length of 0 or past the end (a file written while streaming) is for the
            // decoders, which read such files to their end.
            if (len == 0 || len > room) return nullptr;
            // The frame size must match tightly packed samples: 24-bit stereo needs 6 bytes. The
            // same samples padded to 4 bytes each give 8 and are refused.
            if (tag == kPcm && bits == 8 && align == channels)
                w->sample = Sample::U8;
            else if (tag == kPcm && bits == 16 && align == 2 * channels)
                w->sample = Sample::S16;
            else if (tag == kPcm && bits == 24 && align == 3 * channels)
                w->sample = Sample::S24;
            else if (tag == kPcm && bits == 32 && align == 4 * channels)
                w->sample = Sample::S32;
            else if (tag == kFloat && bits == 32 && align == 4 * channels)
                w->sample = Sample::F32;
            else
                return nullptr;
            w->fmt = {static_cast<double>(rate), channels};
            if (!w->fmt.valid()) return nullptr;
            w->frameBytes = align;
            // An incomplete frame at the end is dropped: 10 bytes of 4-byte frames count as 2.
            w->total = len / align;
            w->dataOffset = static_cast<int64_t>(at + 8);
            w->chunk.resize(kChunkBytes / sizeof w->chunk[0]);
            posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            return w;
        }
        // Chunks of odd length are followed by a pad byte: a length of 5 moves on by 8 + 5 + 1 =
        // 14. The 64-bit sum keeps a huge length from wrapping back into the file.
        at += 8 + uint64_t(len) + (len & 1);
    }
    return nullptr;
}

WavFileSource::~WavFileSource()
{
    if (fd >= 0) ::close(fd);
}

fnd::Status WavFileSource::seek(int64_t frame)
{
    // The position just after the last frame is allowed; a read there returns 0.
    if (frame < 0 || frame > total) return fnd::Status::failure("seek beyond the end");
    // The buffer is kept, so a seek to a frame it still holds costs no file access.
    pos = frame;
    return fnd::Status::success();
}

int64_t WavFileSource::read(float* interleaved, int64_t n)
{
    return readInto(nullptr, interleaved, n);
}

// `channels` must hold one array for each channel of the file, each with room for n frames.
int64_t WavFileSource::readPlanar(float* const* channels, int64_t n)
{
    return readInto(channels, nullptr, n);
}

bool WavFileSource::refill()
{
    // Whole frames only: 131072 bytes hold 21845 frames of 24-bit stereo, and the last 2 bytes go
    // unused.
    const int64_t perChunk = static_cast<int64_t>(chunk.size() * sizeof chunk[0]) / frameBytes;
    const int64_t want = std::min(total - pos, perChunk);
    const ssize_t got = want > 0 ? pread(fd, chunk.data(), static_cast<size_t>(want * frameBytes),
                                         static_cast<off_t>(dataOffset + pos * frameBytes))
                                 : 0;
    chunkFrom = pos;
    // A short read keeps its whole frames; a frame cut in the middle is read again by the next
    // refill. A failed read counts as no frames and so ends the sound.
    chunkFrames = got > 0 ? got / frameBytes : 0;
    if (chunkFrames > 0) return true;
    // frames() now reports the shorter length too, and seeks beyond it fail.
    total = pos; // cut short since it was opened
    return false;
}

int64_t WavFileSource::readDirect(float* to, int64_t n)
{
    auto* p = reinterpret_cast<unsigned char*>(to);
    const int64_t bytes = std::min(n, total - pos) * frameBytes;
    int64_t done = 0;
    // One call may return fewer bytes than asked for, so reading goes on until the request is met,
    // the file ends or a call fails.
    while (done < bytes) {
        const ssize_t got = pread(fd, p + done, static_cast<size_t>(bytes - done),
                                  static_cast<off_t>(dataOffset + pos * frameBytes + done));
        // `pos` stays put during the loop, with `done` carrying the progress in bytes.
        if (got <= 0) break;
        done += got;
    }
    // Bytes of an incomplete last frame may have landed in the caller's array, but they aren't
    // counted.
    const int64_t frames = done / frameBytes;
    pos += frames;
    if (frames * frameBytes < bytes) total = pos; // cut short since it was opened
    return frames;
}

// The caller gives either `channels` or `interleaved` and null for the other. Returns fewer than n
// frames only at the end of the sound.
int64_t WavFileSource::readInto(float* const* channels, float* interleaved, int64_t n)
{
    const int chans = fmt.channels;
    const int64_t perChunk = static_cast<int64_t>(chunk.size() * sizeof chunk[0]) / frameBytes;
    // When the buffer already holds the current frame, the read goes through it even if it is
    // large.
    const bool inChunk = pos >= chunkFrom && pos < chunkFrom + chunkFrames;
    // Floats already in the asked-for layout skip the chunk when they fill one anyway.
    if (sample == Sample::F32 && !inChunk && n >= perChunk && (interleaved || chans == 1))
        return readDirect(interleaved ? interleaved : channels[0], n);
    int64_t done = 0;
    while (done < n && pos < total) {
        // Refills only when `pos` lies outside the buffer, so many small reads share one file
        // access.
        if ((pos < chunkFrom || pos >= chunkFrom + chunkFrames) && !refill()) break;
        const int64_t at = pos - chunkFrom;
        // Stops at the nearest of three limits: the request, the end of the sound and the end of
        // the buffer. With 32768 frames buffered from 0, 1000 frames asked for at 32000 come as
        // 768, then 232 after a refill.
        const int64_t frames = std::min({n - done, total - pos, chunkFrames - at});
        // The channel arrays shifted by what earlier rounds wrote, since one request can span
        // several refills.
        float* moved[kMaxChannels];
        if (channels)
            for (int c = 0; c < chans; ++c)
                moved[c] = channels[c] + done;
        // Bytes of any type may be read through unsigned char.
        const auto* from = reinterpret_cast<const unsigned char*>(chunk.data()) + at * frameBytes;
        convertAny(sample, from, chans, frames, channels ? moved : nullptr,
                   interleaved ? interleaved + done * chans : nullptr);
        done += frames;
        pos += frames;
    }
    return done;
}

} // namespace audio
