/*
 * Turns a byte pipe into PCM with FFmpeg. The demuxer pulls bytes through a custom I/O context,
 * packets go to the decoder, frames go through the resampler, and the resulting floats wait in
 * `pending` until read() copies them out. All of this runs on the caller's thread, so a slow pipe
 * holds up open() and read() alike. During reading, an abort of the pipe ends the stream with no
 * error text, while a failure of the pipe or the decoder leaves one in `err`.
 */
#include "media/StreamDecoder.h"

#include "media/Ffmpeg.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace media {

namespace {

constexpr int ioBufferSize = 32 * 1024;
// Demuxers of audio streams that read front to back.
constexpr const char* streamFormats = "mp3,aac,ogg,flac,wav,w64,aiff,caf,au,amr,ac3,eac3,wv,tta,"
                                      "matroska,mov";

} // namespace

// FFmpeg's callbacks get a raw pointer to this struct, so it has to stay at one address for as
// long as `io` and `fmt` exist.
struct StreamDecoder::State
{
    std::shared_ptr<BytePipe> pipe;
    std::function<void()> whileDry;
    AVIOContext* io = nullptr;
    ff::Input fmt;
    AVStream* stream = nullptr;
    ff::Codec dec;
    ff::Frame frame = ff::makeFrame();
    ff::Packet packet = ff::makePacket();
    ff::Resampler swr;
    AVChannelLayout outLayout{};
    int outRate = 0;
    int outChannels = 0;
    bool demuxEnded = false;
    bool finished = false;
    // Interleaved output samples; those before `pendingStart` have been handed out. It grows by
    // whole frames, so its size is a multiple of `outChannels`.
    std::vector<float> pending;
    size_t pendingStart = 0; // in samples
    std::string codec;
    std::string err;

    ~State()
    {
        fmt.reset(); // before the I/O context it reads through
        if (io) {
            // FFmpeg may have swapped the buffer given to avio_alloc_context for another, so the
            // one to free is the one the context holds now; avio_context_free leaves it alone.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        av_channel_layout_uninit(&outLayout);
    }

    // Blocks until the pipe has bytes. No bytes means that it was aborted or has ended, and FFmpeg
    // wants an error code for either, not 0.
    static int readPacket(void* opaque, uint8_t* buf, int size)
    {
        auto* s = static_cast<State*>(opaque);
        const size_t n = s->pipe->read(buf, size_t(std::max(size, 0)), s->whileDry);
        if (n > 0) return int(n);
        return s->pipe->aborted() ? AVERROR_EXIT : AVERROR_EOF;
    }

    static int interrupted(void* opaque)
    {
        return static_cast<State*>(opaque)->pipe->aborted() ? 1 : 0;
    }

    bool openResampler()
    {
        AVChannelLayout inLayout = ff::layoutOf(stream->codecpar);
        av_channel_layout_default(&outLayout, outChannels);
        SwrContext* raw = nullptr;
        int rc = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout,
                                     dec->sample_fmt, dec->sample_rate, 0, nullptr);
        swr.reset(raw);
        if (rc >= 0 && inLayout.nb_channels == 1 && outChannels > 1) {
            // Mono at full level on every channel, as the other players give it.
            const std::vector<double> ones(size_t(outChannels), 1.0);
            // One row per output channel with a single coefficient each, hence the stride of 1.
            // The matrix has to be set before swr_init, which would otherwise build its own.
            rc = swr_set_matrix(raw, ones.data(), 1);
        }
        av_channel_layout_uninit(&inLayout);
        if (rc >= 0) rc = swr_init(raw);
        if (rc < 0) err = "cannot convert the stream's samples: " + ff::errorText(rc);
        return rc >= 0;
    }

    // Converts the decoded frame (nothing: flushes the resampler) onto `pending`.
    void convert(const AVFrame* f)
    {
        const int inSamples = f ? f->nb_samples : 0;
        // An upper bound that counts samples the resampler still holds, so `pending` is grown to
        // it and then cut to what came out. With stereo output, room for 1200 frames and 1115
        // converted, it grows by 2400 floats and keeps 2230. A failed conversion keeps none.
        const int room = swr_get_out_samples(swr.get(), inSamples);
        if (room <= 0) return;
        const size_t base = pending.size();
        pending.resize(base + size_t(room) * size_t(outChannels));
        uint8_t* out = reinterpret_cast<uint8_t*>(pending.data() + base);
        const int got =
            swr_convert(swr.get(), &out, room,
                        f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, inSamples);
        pending.resize(base + size_t(std::max(got, 0)) * size_t(outChannels));
    }

    // Decodes until converted samples are pending or the stream ended; false at the end.
    bool decodeMore()
    {
        while (!finished) {
            int rc = avcodec_receive_frame(dec.get(), frame.get());
            if (rc == 0) {
                convert(frame.get());
                av_frame_unref(frame.get());
                // The resampler may hold back all of a short frame; then another frame is needed.
                if (pending.size() > pendingStart) return true;
                continue;
            }
            // The decoder is drained, but the resampler can still hold a tail. If that gives
            // samples this returns true once more, and the next call finds `finished` set and
            // returns false.
            if (rc == AVERROR_EOF) {
                convert(nullptr);
                finished = true;
                return pending.size() > pendingStart;
            }
            if (rc != AVERROR(EAGAIN)) {
                err = "cannot decode the stream: " + ff::errorText(rc);
                finished = true;
                return false;
            }
            if (demuxEnded) {
                avcodec_send_packet(dec.get(), nullptr);
                continue;
            }
            rc = av_read_frame(fmt.get(), packet.get());
            if (rc < 0) {
                // The decoder may still hold frames when the demuxer is done, and the null packet
                // below makes it give them out. So samples can still follow after `err` is set
                // here; an abort drops them.
                demuxEnded = true;
                if (pipe->aborted()) {
                    finished = true;
                    return false;
                }
                if (rc != AVERROR_EOF)
                    err = "cannot read the stream: " + ff::errorText(rc);
                else if (!pipe->failure().empty())
                    err = pipe->failure();
                avcodec_send_packet(dec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream->index) {
                // The decoder has just asked for input with EAGAIN, so it has room for this
                // packet.
                rc = avcodec_send_packet(dec.get(), packet.get());
                // A damaged packet is skipped, as players do.
                (void)rc;
            }
            av_packet_unref(packet.get());
        }
        return false;
    }
};

fnd::Result<std::unique_ptr<StreamDecoder>> StreamDecoder::open(std::shared_ptr<BytePipe> pipe,
                                                                PcmFormat output,
                                                                std::function<void()> whileDry)
{
    using R = fnd::Result<std::unique_ptr<StreamDecoder>>;
    if (!pipe) return R::failure("no stream");
    if (output.sampleRate <= 0 || output.channels <= 0 || output.channels > 8)
        return R::failure("unsupported output format");
    ff::quietLog();
    auto s = std::make_unique<State>();
    s->pipe = std::move(pipe);
    s->whileDry = std::move(whileDry);
    s->outRate = output.sampleRate;
    s->outChannels = output.channels;

    auto* buffer = static_cast<uint8_t*>(av_malloc(ioBufferSize));
    if (!buffer) return R::failure("out of memory");
    s->io =
        avio_alloc_context(buffer, ioBufferSize, 0, s.get(), &State::readPacket, nullptr, nullptr);
    if (!s->io) {
        av_free(buffer);
        return R::failure("out of memory");
    }
    s->io->seekable = 0;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return R::failure("out of memory");
    raw->pb = s->io;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->interrupt_callback = {&State::interrupted, s.get()};
    raw->probesize = 64 * 1024;
    raw->max_analyze_duration = AV_TIME_BASE / 2;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", streamFormats, 0);
    int rc = avformat_open_input(&raw, nullptr, nullptr, &options);
    // avformat_open_input leaves options it did not use in the dictionary, so it is freed on
    // success and failure alike. On failure the call has also freed `raw`, which is why `fmt`
    // takes it over only further down.
    av_dict_free(&options);
    if (rc < 0) {
        // The pipe's own state comes first: a broken or aborted pipe reaches the demuxer as a mere
        // end or read error, whose text would blame the stream.
        if (s->pipe->aborted()) return R::failure("aborted");
        const std::string why = s->pipe->failure();
        return R::failure(why.empty() ? "the stream is not audio: " + ff::errorText(rc) : why);
    }
    s->fmt.reset(raw);
    // Most audio headers name rate and channels; reading ahead for the rest would hold the
    // start back for as long as the stream is slow.
    rc = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (rc < 0 || raw->streams[rc]->codecpar->sample_rate <= 0 ||
        raw->streams[rc]->codecpar->ch_layout.nb_channels <= 0) {
        rc = avformat_find_stream_info(raw, nullptr);
        if (rc < 0) return R::failure("cannot read the stream: " + ff::errorText(rc));
        rc = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (rc < 0) return R::failure("the stream holds no audio");
    s->stream = raw->streams[rc];
    std::string error;
    s->dec = ff::openDecoder(s->stream, error);
    if (!s->dec) return R::failure(error);
    if (s->dec->sample_rate <= 0) return R::failure("the stream has no sample rate");
    s->codec = s->dec->codec->name;
    if (!s->openResampler()) return R::failure(s->err);
    return std::unique_ptr<StreamDecoder>(new StreamDecoder(std::move(s)));
}

StreamDecoder::StreamDecoder(std::unique_ptr<State> state) : d(std::move(state)) {}
StreamDecoder::~StreamDecoder() = default;

int StreamDecoder::sampleRate() const
{
    return d->outRate;
}

int StreamDecoder::channels() const
{
    return d->outChannels;
}

const std::string& StreamDecoder::codecName() const
{
    return d->codec;
}

const std::string& StreamDecoder::error() const
{
    return d->err;
}

// Hands out pending frames and decodes more when they run out. With 1115 stereo frames pending and
// 512 asked for, it copies 1024 floats and moves `pendingStart` on by as many, leaving 603 frames
// for the next call. When the stream ends midway, the frames copied so far are returned and the
// next call gives 0.
int64_t StreamDecoder::read(float* interleaved, int64_t frames)
{
    int64_t done = 0;
    const size_t ch = size_t(d->outChannels);
    while (done < frames) {
        if (d->pending.size() <= d->pendingStart) {
            d->pending.clear();
            d->pendingStart = 0;
            if (!d->decodeMore()) break;
        }
        const size_t have = (d->pending.size() - d->pendingStart) / ch;
        const size_t take = std::min(have, size_t(frames - done));
        std::memcpy(interleaved + size_t(done) * ch, d->pending.data() + d->pendingStart,
                    take * ch * sizeof(float));
        d->pendingStart += take * ch;
        done += int64_t(take);
    }
    return done;
}

} // namespace media
