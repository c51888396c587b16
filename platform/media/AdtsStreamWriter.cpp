/*
 * Turns interleaved float samples into AAC packets and hands them to an output callback as an ADTS
 * stream. Samples are split by channel into one reusable frame. A full frame goes to the encoder,
 * its packets go to the muxer, and the muxer's bytes gather in an I/O buffer that writeBytes
 * passes to the output. The output's first failure is kept in outputState and is reported in place
 * of later library errors. Callers must end with finish(), because destruction alone flushes
 * nothing.
 */
#include "media/AdtsStreamWriter.h"

#include "media/Ffmpeg.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace media {

namespace {

// Bits per second for each channel by quality: min, low, medium, high, max.
int64_t bitRatePerChannel(int quality)
{
    // The result is multiplied by the channel count in open(): quality 96 in stereo gives 48000 *
    // 2 = 96000 bits per second.
    if (quality >= 127) return 64000;
    if (quality >= 96) return 48000;
    if (quality >= 64) return 32000;
    if (quality >= 32) return 24000;
    return 16000;
}

// avio_context_free does not free the I/O buffer, so it is freed first. It is reached through the
// context because libavformat may have replaced the block that open() allocated.
struct AvioDeleter
{
    void operator()(AVIOContext* c) const
    {
        if (!c) return;
        av_freep(&c->buffer);
        avio_context_free(&c);
    }
};

// Frees the context together with its streams, so `stream` needs no release of its own. The I/O
// context stays with `io`.
struct MuxerDeleter
{
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};

// 32768 bytes. At 96000 bits per second, or 12000 bytes per second, that is about 2.7 seconds of
// audio that can wait here until the buffer fills or is flushed.
constexpr int kAvioBufferSize = 1 << 15;

} // namespace

// Holds the whole encoding chain. The I/O context keeps a raw pointer to this object for
// writeBytes, so it must stay at one address from open() on.
struct AdtsStreamWriter::State
{
    Output output;
    Settings settings;
    fnd::Status outputState = fnd::Status::success(); // the output's first failure
    bool finished = false;
    // Sample frames accepted from the caller, including those still waiting in `frame`.
    int64_t written = 0;
    // Time stamp of the next frame, counted in samples because the encoder's time base is 1 /
    // sampleRate.
    int64_t pts = 0;

    std::unique_ptr<AVFormatContext, MuxerDeleter> mux;
    std::unique_ptr<AVIOContext, AvioDeleter> io;
    ff::Codec enc;
    AVStream* stream = nullptr;
    ff::Frame frame = ff::makeFrame();
    ff::Packet packet = ff::makePacket();
    int filled = 0; // samples waiting in `frame`

    // Called by libavformat when its buffer is full or flushed. Once the output has failed it is
    // not called again, so no bytes can land after a gap.
    static int writeBytes(void* opaque, uint8_t* data, int size)
    {
        auto* s = static_cast<State*>(opaque);
        if (!s->outputState) return AVERROR(EIO);
        fnd::Status st = s->output(data, static_cast<size_t>(size));
        if (!st) {
            s->outputState = st;
            return AVERROR(EIO);
        }
        return size;
    }

    // The library sees a failed output just as EIO, so the output's own message is returned when
    // there is one.
    fnd::Status fail(const std::string& what, int rc)
    {
        if (!outputState) return outputState;
        return fnd::Status::failure(what + ": " + ff::errorText(rc));
    }

    // The encoder is opened before the stream is described, because the muxer builds its ADTS
    // headers from the configuration that the opened encoder provides.
    fnd::Status open()
    {
        ff::quietLog();
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec) return fnd::Status::failure("no AAC encoder");
        enc.reset(avcodec_alloc_context3(codec));
        if (!enc) return fnd::Status::failure("out of memory");
        enc->sample_rate = settings.sampleRate;
        // FFmpeg's own AAC encoder takes planar floats, which is why write() has to separate the
        // channels.
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&enc->ch_layout, settings.channels);
        enc->time_base = AVRational{1, settings.sampleRate};
        enc->bit_rate = bitRatePerChannel(settings.quality) * settings.channels;
        int rc = avcodec_open2(enc.get(), codec, nullptr);
        if (rc < 0) return fail("cannot start the AAC encoder", rc);

        AVFormatContext* raw = nullptr;
        rc = avformat_alloc_output_context2(&raw, nullptr, "adts", nullptr);
        if (rc < 0 || !raw) return fail("cannot make an ADTS stream", rc);
        mux.reset(raw);
        auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferSize));
        if (!buffer) return fnd::Status::failure("out of memory");
        // The 1 makes the context write-only, and no read or seek callback is given. On success
        // the context owns the buffer; on failure it must be freed here.
        io.reset(avio_alloc_context(buffer, kAvioBufferSize, 1, this, nullptr, &State::writeBytes,
                                    nullptr));
        if (!io) {
            av_free(buffer);
            return fnd::Status::failure("out of memory");
        }
        mux->pb = io.get();
        // Marks pb as supplied by the caller, so libavformat leaves closing it to `io`.
        mux->flags |= AVFMT_FLAG_CUSTOM_IO;
        stream = avformat_new_stream(mux.get(), nullptr);
        if (!stream) return fnd::Status::failure("out of memory");
        avcodec_parameters_from_context(stream->codecpar, enc.get());
        stream->time_base = enc->time_base;
        rc = avformat_write_header(mux.get(), nullptr);
        if (rc < 0) return fail("cannot start the ADTS stream", rc);

        // The frame's sample count is also its capacity. An encoder that reports no fixed size
        // gets 1024.
        frame->nb_samples = enc->frame_size > 0 ? enc->frame_size : 1024;
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        // Allocates the planes from the sample count, format and channel layout, so those must be
        // set first.
        rc = av_frame_get_buffer(frame.get(), 0);
        if (rc < 0) return fail("out of memory", rc);
        return fnd::Status::success();
    }

    // Empties the encoder. EAGAIN means it wants more input and EOF means it has been drained;
    // both are normal ends of the loop.
    fnd::Status drainPackets()
    {
        int rc = 0;
        while ((rc = avcodec_receive_packet(enc.get(), packet.get())) == 0) {
            // avformat_write_header may have changed the stream's time base, so the stamps are
            // converted even though both started out equal.
            av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_write_frame(mux.get(), packet.get());
            // av_write_frame leaves the packet with its caller, so it is released before the
            // result is checked.
            av_packet_unref(packet.get());
            if (rc < 0) return fail("cannot write the AAC stream", rc);
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return fail("cannot encode AAC", rc);
        return fnd::Status::success();
    }

    // A null frame tells the encoder that no more input follows and makes it release what it still
    // holds.
    fnd::Status send(AVFrame* f)
    {
        const int rc = avcodec_send_frame(enc.get(), f);
        if (rc < 0) return fail("cannot encode AAC", rc);
        return drainPackets();
    }

    // Sends the samples gathered so far, which are fewer than a full frame just for the last one.
    // With 1024-sample frames, 2500 samples go out as 1024 at pts 0, 1024 at pts 1024 and, from
    // finish(), 452 at pts 2048.
    fnd::Status sendFilled()
    {
        const int full = frame->nb_samples;
        frame->nb_samples = filled;
        frame->pts = pts;
        pts += filled;
        fnd::Status s = send(frame.get());
        // write() reads nb_samples as the capacity, so the full size is put back even when sending
        // failed.
        frame->nb_samples = full;
        filled = 0;
        return s;
    }

    fnd::Status write(const float* in, int64_t frames)
    {
        const int ch = settings.channels;
        while (frames > 0) {
            if (filled == 0) {
                // The encoder may still hold a reference to the samples just sent. This gives the
                // frame its own buffer before it is filled again.
                const int rc = av_frame_make_writable(frame.get());
                if (rc < 0) return fail("out of memory", rc);
            }
            const int n = static_cast<int>(std::min<int64_t>(frames, frame->nb_samples - filled));
            for (int c = 0; c < ch; ++c) {
                // Stereo input L0 R0 L1 R1 becomes L0 L1 in plane 0 and R0 R1 in plane 1, placed
                // after the samples already waiting.
                auto* plane = reinterpret_cast<float*>(frame->extended_data[c]) + filled;
                for (int i = 0; i < n; ++i)
                    plane[i] = in[static_cast<size_t>(i) * ch + c];
            }
            filled += n;
            in += static_cast<size_t>(n) * ch;
            frames -= n;
            written += n;
            if (filled == frame->nb_samples)
                if (fnd::Status s = sendFilled(); !s) return s;
        }
        return fnd::Status::success();
    }

    // avio_flush returns nothing, so failure is read from outputState first and then from the
    // context's own error.
    fnd::Status flushIo()
    {
        avio_flush(io.get());
        if (!outputState) return outputState;
        if (io->error < 0) return fail("cannot write the AAC stream", io->error);
        return fnd::Status::success();
    }
};

fnd::Result<AdtsStreamWriter::Output> AdtsStreamWriter::fileOutput(const std::string& path)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return fnd::Result<Output>::failure("cannot create " + path + ": " + std::strerror(errno));
    // std::function must be copyable, so the descriptor is shared. It closes when the last copy of
    // the output is gone.
    auto file = std::shared_ptr<int>(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    return Output([file, path](const uint8_t* data, size_t size) {
        // write() may take just part of the data, so the loop goes on with the rest. An
        // interrupted call is repeated, and a result of 0 is reported as a full disk.
        while (size > 0) {
            const ssize_t n = ::write(*file, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                return fnd::Status::failure("cannot write " + path + ": " +
                                            std::strerror(n < 0 ? errno : ENOSPC));
            data += n;
            size -= static_cast<size_t>(n);
        }
        return fnd::Status::success();
    });
}

fnd::Result<std::unique_ptr<AdtsStreamWriter>> AdtsStreamWriter::create(const std::string& path,
                                                                        Settings settings)
{
    auto out = fileOutput(path);
    if (!out) return fnd::Result<std::unique_ptr<AdtsStreamWriter>>::failure(out.message());
    return create(std::move(out.value()), settings);
}

fnd::Result<std::unique_ptr<AdtsStreamWriter>> AdtsStreamWriter::create(Output output,
                                                                        Settings settings)
{
    using R = fnd::Result<std::unique_ptr<AdtsStreamWriter>>;
    if (!output) return R::failure("no output for the AAC stream");
    // Checked before any encoder is made. The encoder may still refuse a rate inside this range,
    // and then open() fails.
    if (settings.sampleRate < 7350 || settings.sampleRate > 96000 || settings.channels < 1 ||
        settings.channels > 2)
        return R::failure("AAC takes 7350 to 96000 Hz and one or two channels, not " +
                          std::to_string(settings.sampleRate) + " Hz, " +
                          std::to_string(settings.channels) + " channels");
    // The state gets its final heap address before open(), which hands that address to the I/O
    // context.
    auto s = std::make_unique<State>();
    s->output = std::move(output);
    s->settings = settings;
    if (fnd::Status st = s->open(); !st) return R::failure(st.message());
    return std::unique_ptr<AdtsStreamWriter>(new AdtsStreamWriter(std::move(s)));
}

AdtsStreamWriter::AdtsStreamWriter(std::unique_ptr<State> state) : d(std::move(state)) {}
// Does not finish the stream: samples in the frame, the encoder or the I/O buffer are dropped
// unless finish() ran.
AdtsStreamWriter::~AdtsStreamWriter() = default;

fnd::Status AdtsStreamWriter::write(const float* interleaved, int64_t frames)
{
    // An output failure is permanent and is repeated on later calls. An empty write succeeds
    // without touching the pointer, but not after finish().
    if (!d->outputState) return d->outputState;
    if (d->finished) return fnd::Status::failure("the AAC stream is closed");
    if (frames <= 0) return fnd::Status::success();
    return d->write(interleaved, frames);
}

// Samples waiting in a partly filled frame stay there, because a short frame may come just at the
// end of the stream.
fnd::Status AdtsStreamWriter::flush()
{
    if (!d->outputState) return d->outputState;
    if (d->finished) return fnd::Status::success();
    return d->flushIo();
}

fnd::Status AdtsStreamWriter::finish()
{
    if (d->finished) return d->outputState;
    // Set before the work starts, so a second call returns the output's state and sends nothing
    // again.
    d->finished = true;
    if (!d->outputState) return d->outputState;
    // The order matters: the partial frame goes in, the null frame drains the encoder, the trailer
    // ends the muxer, and then the buffered bytes go out.
    if (d->filled > 0)
        if (fnd::Status s = d->sendFilled(); !s) return s;
    if (fnd::Status s = d->send(nullptr); !s) return s;
    if (int rc = av_write_trailer(d->mux.get()); rc < 0)
        return d->fail("cannot end the AAC stream", rc);
    return d->flushIo();
}

int64_t AdtsStreamWriter::framesWritten() const
{
    return d->written;
}

int64_t AdtsStreamWriter::bitRate() const
{
    // Read from the encoder rather than from the settings, since the encoder may lower the rate it
    // was asked for.
    return d->enc ? d->enc->bit_rate : 0;
}

} // namespace media
