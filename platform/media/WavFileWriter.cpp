/*
 * Converts float samples into WAV bytes through one large buffer. Data flows from write() or
 * writePlanar() through append(), which converts straight into the buffer, to flushBuffer(), which
 * writes it out and from time to time asks a background thread to sync the file. The buffer's
 * first bytes keep the header's place, and close() puts the real header there once the length is
 * known. So a file is complete only after open(), the writes and a close() that succeeded.
 */
#include "media/WavFileWriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace media {

namespace {

constexpr size_t kBufferBytes = size_t(1) << 20;
// Written data is flushed to disk in stretches of this size, in the background: what is left
// for the closing sync stays small.
constexpr uint64_t kFlushBytes = uint64_t(4) << 20;
// The RIFF sizes are 32-bit.
constexpr uint64_t kLargestFile = 0xffffffffull;

void put16(std::vector<unsigned char>& v, uint16_t x)
{
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}

void put32(std::vector<unsigned char>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}

void putTag(std::vector<unsigned char>& v, const char* tag)
{
    v.insert(v.end(), tag, tag + 4);
}

} // namespace

// Flushes the file to disk up to where it is asked, on its own thread; the disk takes the data
// while the writer goes on.
struct WavFileWriter::Flusher
{
    // The thread is the last member, so the mutex, the condition and the counters exist before
    // run() first touches them.
    explicit Flusher(int fd) : fd(fd), thread([this] { run(); }) {}
    ~Flusher() { stop(); }

    // Requests made during a sync merge: if 8 MiB and then 12 MiB are asked for while the sync for
    // 4 MiB runs, one more sync covers both.
    void ask(uint64_t bytes)
    {
        {
            std::lock_guard lock(mutex);
            wanted = bytes;
        }
        wake.notify_one();
    }
    // Waits for a flush under way; the error of any flush so far, or 0.
    int stop()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        if (thread.joinable()) thread.join();
        return error;
    }

private:
    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || wanted > flushed; });
            // Stopping wins over a request still waiting, which is then dropped, so stop() waits
            // for one sync at most.
            if (stopping) return;
            const uint64_t target = wanted;
            lock.unlock();
            const int failed = ::fdatasync(fd) == 0 ? 0 : errno;
            lock.lock();
            if (failed && !error) error = failed;
            flushed = target;
        }
    }

    const int fd;
    std::mutex mutex;
    std::condition_variable wake;
    uint64_t wanted = 0;
    uint64_t flushed = 0;
    bool stopping = false;
    int error = 0; // once stopped or under the mutex
    std::thread thread;
};

WavFileWriter::WavFileWriter() = default;

WavFileWriter::~WavFileWriter()
{
    // The thread has to end before the descriptor is closed, or it could sync a number that is
    // already reused. Without a close() before this, buffered samples are dropped and no header is
    // written.
    flusher.reset();
    if (fd >= 0) ::close(fd);
}

fnd::Status WavFileWriter::failure(const std::string& what, int error)
{
    return fnd::Status::failure(what + " " + path + ": " + std::strerror(error));
}

fnd::Status WavFileWriter::open(const std::string& p, int sampleRate, int chans, Sample s)
{
    path = p;
    rate = sampleRate;
    channels = chans;
    sample = s;
    if (!handles(chans) || sampleRate <= 0)
        return fnd::Status::failure("a plain WAV writer takes mono or stereo: " + path);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failure("cannot create", errno);
    // The header goes in last, when the sizes are known; its room is kept now.
    headerBytes = static_cast<int>(header().size());
    // The header takes 44 bytes for integers and 58 for floats. Its length depends on the sample
    // type alone, so the one written by close() fits the room kept here.
    buffer.assign(kBufferBytes, 0);
    used = static_cast<size_t>(headerBytes);
    return fnd::Status::success();
}

namespace {

inline void store(unsigned char* out, float v, WavFileWriter::Sample sample)
{
    if (sample == WavFileWriter::Sample::Float32) {
        std::memcpy(out, &v, 4);
    } else {
        // 1.0 gives 32768 and is clipped to 32767, while -1.0 gives -32768 and fits.
        const auto i = static_cast<int16_t>(std::clamp(std::lrint(v * 32768.0f), -32768L, 32767L));
        std::memcpy(out, &i, 2); // little-endian, as the machine
    }
}

template <WavFileWriter::Sample S, int Channels, typename At>
void convertFrames(unsigned char* out, int64_t frames, At at)
{
    constexpr int bytes = S == WavFileWriter::Sample::Int16 ? 2 : 4;
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < Channels; ++c)
            store(out + (i * Channels + c) * bytes, at(i, c), S);
}

} // namespace

template <typename At> fnd::Status WavFileWriter::append(int64_t frames, At at)
{
    static_assert(std::endian::native == std::endian::little);
    if (fd < 0) return fnd::Status::failure("the WAV writer of " + path + " is closed");
    const bool isFloat = sample == Sample::Float32;
    const size_t frameBytes = size_t(isFloat ? 4 : 2) * channels;
    // Checked before any sample is taken, so a call refused here changes nothing. The limit covers
    // header and data together, which keeps the 32-bit sizes in the header from wrapping.
    if (headerBytes + dataBytes + uint64_t(std::max<int64_t>(frames, 0)) * frameBytes >
        kLargestFile)
        return fnd::Status::failure("a WAV file holds at most 4 GB: " + path);
    for (int64_t done = 0; done < frames;) {
        // A frame is never split across two flushes. After the 58 header bytes of a stereo float
        // file, 131064 frames of 8 bytes fit and 6 bytes stay unused; flushBuffer() writes only
        // `used` bytes, so the file gets no gap.
        if (buffer.size() - used < frameBytes)
            if (fnd::Status st = flushBuffer(); !st) return st;
        const auto n = static_cast<int64_t>(
            std::min<uint64_t>(frames - done, (buffer.size() - used) / frameBytes));
        unsigned char* out = buffer.data() + used;
        const auto from = [&](int64_t i, int c) { return at(done + i, c); };
        if (isFloat && channels == 2)
            convertFrames<Sample::Float32, 2>(out, n, from);
        else if (isFloat)
            convertFrames<Sample::Float32, 1>(out, n, from);
        else if (channels == 2)
            convertFrames<Sample::Int16, 2>(out, n, from);
        else
            convertFrames<Sample::Int16, 1>(out, n, from);
        used += size_t(n) * frameBytes;
        dataBytes += uint64_t(n) * frameBytes;
        done += n;
    }
    return fnd::Status::success();
}

fnd::Status WavFileWriter::write(const float* in, int64_t frames)
{
    const int chans = channels;
    return append(frames, [in, chans](int64_t i, int c) { return in[i * chans + c]; });
}

fnd::Status WavFileWriter::writePlanar(const float* const* in, int64_t frames)
{
    return append(frames, [in](int64_t i, int c) { return in[c][i]; });
}

fnd::Status WavFileWriter::flushBuffer()
{
    for (size_t at = 0; at < used;) {
        const ssize_t n = ::write(fd, buffer.data() + at, used - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failure("cannot write", n < 0 ? errno : ENOSPC);
        at += static_cast<size_t>(n);
    }
    fileBytes += used;
    used = 0;
    // The thread is started only once 4 MiB have been written, so a shorter file does without it.
    if (fileBytes - asked >= kFlushBytes) {
        if (!flusher) flusher = std::make_unique<Flusher>(fd);
        flusher->ask(fileBytes);
        asked = fileBytes;
    }
    return fnd::Status::success();
}

// open() uses only the length of the result, close() the bytes. One second of 16-bit stereo at
// 44100 Hz has 176400 data bytes and a RIFF size of 176436, as the first 8 of the 44 header bytes
// do not count. Frames are 2, 4 or 8 bytes long, so the data has an even length and needs no pad
// byte.
std::vector<unsigned char> WavFileWriter::header() const
{
    const bool isFloat = sample == Sample::Float32;
    const uint16_t bytesPerSample = isFloat ? 4 : 2;
    const auto align = static_cast<uint16_t>(bytesPerSample * channels);
    std::vector<unsigned char> h;
    // Filled in below once its own length is known.
    putTag(h, "RIFF");
    put32(h, 0);
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    put32(h, isFloat ? 18 : 16);
    put16(h, isFloat ? 3 : 1);
    put16(h, static_cast<uint16_t>(channels));
    put32(h, static_cast<uint32_t>(rate));
    put32(h, static_cast<uint32_t>(rate) * align);
    put16(h, align);
    put16(h, static_cast<uint16_t>(8 * bytesPerSample));
    if (isFloat) {
        put16(h, 0); // no extension
        putTag(h, "fact");
        put32(h, 4);
        put32(h, static_cast<uint32_t>(dataBytes / align));
    }
    putTag(h, "data");
    put32(h, static_cast<uint32_t>(dataBytes));
    const auto riff = static_cast<uint32_t>(h.size() - 8 + dataBytes);
    for (int i = 0; i < 4; ++i)
        h[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
    return h;
}

fnd::Status WavFileWriter::close()
{
    if (fd < 0) return fnd::Status::failure("the WAV writer of " + path + " is closed");
    fnd::Status st = flushBuffer();
    if (flusher) {
        // A failed flush is reported here, not by a later one.
        if (const int e = flusher->stop(); e && st) st = failure("cannot write", e);
        flusher.reset();
    }
    // Written only when the data and the syncs went well, so a failed file does not get a header
    // that claims samples it lacks.
    if (st) {
        const std::vector<unsigned char> h = header();
        if (::pwrite(fd, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size()))
            st = failure("cannot write", errno ? errno : ENOSPC);
    }
    const int closed = ::close(fd);
    const int closeError = errno;
    // Marks the writer closed, also after a failure: further writes are refused and the destructor
    // does not close the number again.
    fd = -1;
    if (st && closed != 0) st = failure("cannot write", closeError);
    return st;
}

} // namespace media
