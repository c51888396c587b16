/*
 * Reads one audio stream of a file as interleaved floats at a chosen rate and channel count, with
 * seeking to an exact sample. read() serves frames from `pending` and calls decodeMore when that
 * is empty; packets then pass through the decoder, takeFrame trims the decoded samples, and the
 * resampler appends the result to `pending`. Positions before the resampler count samples at the
 * source rate, and those handed to callers count frames at the output rate. seek() clears this
 * chain and sets how many decoded samples to skip.
 */
#include "media/AudioFileReader.h"

#include "media/Ffmpeg.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace media {

namespace {
// Also the size of the plane pointer array in convert(), so open() and convert() both refuse more.
constexpr int maxChannels = 64;
}

struct AudioFileReader::State
{
    std::string path;
    ff::Input fmt;
    AVStream* stream = nullptr;
    ff::Codec dec;
    ff::Frame frame = ff::makeFrame();
    ff::Packet packet = ff::makePacket();
    std::string codec;

    // The resampler follows what the decoder actually gives; it is made at the first frame.
    ff::Resampler swr;
    // Equals AV_SAMPLE_FMT_NONE, so it matches no real frame.
    int swrFormat = -1;
    int swrRate = 0;
    AVChannelLayout swrLayout{};
    AVChannelLayout outLayout{};

    int inRate = 0;
    int inChannels = 0;
    int outRate = 0;
    int outChannels = 0;
    int64_t inTotal = 0;  // samples at inRate
    int64_t outTotal = 0; // frames at outRate
    int64_t startTime = 0;

    int64_t inPos = 0;     // index of the next decoded sample
    int64_t outPos = 0;    // frames handed out
    int64_t dropUntil = 0; // decoded samples before this index are skipped (after a seek)
    // Set by a seek: the next decoded frame's time stamp decides inPos, since the place where the
    // container landed is not known beforehand.
    bool syncToPts = false;
    bool demuxEnded = false;
    // The resampler's held-back tail has been fetched; it is asked for once.
    bool flushed = false;

    std::vector<float> pending; // converted frames not yet handed out
    size_t pendingStart = 0;    // in frames
    std::string err;

    ~State()
    {
        av_channel_layout_uninit(&swrLayout);
        av_channel_layout_uninit(&outLayout);
    }

    bool resampling() const { return inRate != outRate; }
    // `pending` counts floats and pendingStart counts frames: 2048 floats in stereo with
    // pendingStart 1000 leave 24 frames.
    size_t pendingFrames() const { return pending.size() / outChannels - pendingStart; }

    // Keeps the present resampler while format, rate and layout stay the same, and builds a new
    // one when a frame differs.
    bool configureResampler(const AVFrame* f)
    {
        if (swr && f->format == swrFormat && f->sample_rate == swrRate &&
            av_channel_layout_compare(&f->ch_layout, &swrLayout) == 0)
            return true;
        AVChannelLayout inLayout{};
        // The resampler needs a real speaker layout, so a frame that gives just a channel count
        // gets the default layout for it.
        if (f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_copy(&inLayout, &f->ch_layout);
        else
            av_channel_layout_default(&inLayout, f->ch_layout.nb_channels);
        SwrContext* raw = nullptr;
        int rc = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout,
                                     AVSampleFormat(f->format), inRate, 0, nullptr);
        // Takes ownership before the checks, so a failed setup is freed on return.
        ff::Resampler made(raw);
        if (rc >= 0 && inLayout.nb_channels == 1 && outLayout.nb_channels > 1) {
            // Mono goes to every channel at full level, as the engine plays it (the default
            // matrix would put it 3 dB lower).
            const std::vector<double> ones(size_t(outLayout.nb_channels), 1.0);
            // The matrix has one gain per output channel for the single input, and has to be set
            // before swr_init.
            rc = swr_set_matrix(raw, ones.data(), 1);
        }
        av_channel_layout_uninit(&inLayout);
        if (rc >= 0) rc = swr_init(raw);
        if (rc < 0) {
            err = "cannot convert the samples of " + path + ": " + ff::errorText(rc);
            return false;
        }
        swr = std::move(made);
        swrFormat = f->format;
        swrRate = f->sample_rate;
        av_channel_layout_uninit(&swrLayout);
        // Keeps the frame's own layout, not the default that may have replaced it above; otherwise
        // the comparison at the top would fail on the next frame.
        av_channel_layout_copy(&swrLayout, &f->ch_layout);
        return true;
    }

    // Converts `count` samples of the frame from `offset` on and appends them to pending.
    bool convert(const AVFrame* f, int offset, int count)
    {
        if (f->ch_layout.nb_channels <= 0 || f->ch_layout.nb_channels > maxChannels) {
            err = "bad channel count in " + path;
            return false;
        }
        if (!configureResampler(f)) return false;
        const int bytes = av_get_bytes_per_sample(AVSampleFormat(f->format));
        const bool planar = av_sample_fmt_is_planar(AVSampleFormat(f->format));
        const uint8_t* in[maxChannels] = {};
        const int planes = planar ? f->ch_layout.nb_channels : 1;
        // Moves past the skipped samples. An offset of 100 is 400 bytes in the single plane of
        // packed 16-bit stereo (100 * 2 * 2), and 400 bytes in each plane of planar float (100 *
        // 4).
        for (int p = 0; p < planes; ++p)
            in[p] = f->extended_data[p] +
                    size_t(offset) * bytes * (planar ? 1 : f->ch_layout.nb_channels);
        return append(in, count);
    }

    // Grows `pending` to the resampler's upper estimate, then trims it to what was really made. A
    // null input with count 0 fetches the samples the resampler still holds back.
    bool append(const uint8_t** in, int count)
    {
        const int room = swr_get_out_samples(swr.get(), count);
        if (room <= 0) return true;
        const size_t old = pending.size();
        pending.resize(old + size_t(room) * outChannels);
        uint8_t* out = reinterpret_cast<uint8_t*>(pending.data() + old);
        const int made = swr_convert(swr.get(), &out, room, in, count);
        if (made < 0) {
            pending.resize(old);
            err = "cannot convert the samples of " + path + ": " + ff::errorText(made);
            return false;
        }
        pending.resize(old + size_t(made) * outChannels);
        return true;
    }

    // Starts over from the first sample and skips up to `target` by decoding (for streams whose
    // frames carry no time stamps).
    bool restartAndSkipTo(int64_t target)
    {
        // Containers that cannot seek by time are tried with a seek to byte 0.
        if (avformat_seek_file(fmt.get(), -1, INT64_MIN, 0, INT64_MAX, 0) < 0 &&
            av_seek_frame(fmt.get(), -1, 0, AVSEEK_FLAG_BYTE) < 0)
            return false;
        resetDecoding();
        // Decoding starts at the first sample, so inPos is known and no time stamp is needed.
        inPos = 0;
        dropUntil = target;
        syncToPts = false;
        return true;
    }

    // Drops what the decoder, resampler and `pending` hold from the old position, and clears the
    // end flags so that reading works again after the end. The caller must then set inPos,
    // dropUntil and syncToPts.
    void resetDecoding()
    {
        avcodec_flush_buffers(dec.get());
        swr.reset();
        pending.clear();
        pendingStart = 0;
        demuxEnded = false;
        flushed = false;
        err.clear();
    }

    // Takes one decoded frame: skips what lies before the seek target and after the end.
    bool takeFrame()
    {
        const AVFrame* f = frame.get();
        if (syncToPts) {
            // Without a time stamp the landing place is unknown, so decoding restarts from the
            // beginning; dropUntil still holds the seek target.
            if (f->pts == AV_NOPTS_VALUE) {
                av_frame_unref(frame.get());
                return restartAndSkipTo(dropUntil);
            }
            // With a time base of 1/1000, a 44100 Hz stream and startTime 0, pts 500 gives sample
            // 22050.
            inPos = av_rescale_q(f->pts - startTime, stream->time_base, AVRational{1, inRate});
            syncToPts = false;
        }
        const int64_t n = f->nb_samples;
        // The part of the frame to keep. With inPos 22000, dropUntil 22500 and 1024 samples, the
        // first 500 are skipped. `last` cuts off what lies beyond inTotal, such as an encoder's
        // padding.
        const int64_t first = std::clamp<int64_t>(dropUntil - inPos, 0, n);
        const int64_t last = std::clamp<int64_t>(inTotal - inPos, 0, n);
        bool ok = true;
        if (last > first) ok = convert(f, int(first), int(last - first));
        // Advances by the whole frame, skipped samples included, so the next frame's index stays
        // right.
        inPos += n;
        av_frame_unref(frame.get());
        return ok;
    }

    // Produces more converted frames; false when there are no more (end or error).
    bool decodeMore()
    {
        const size_t before = pending.size();
        // A frame may be skipped entirely or stay inside the resampler, so the loop runs until
        // something has been added.
        while (pending.size() == before) {
            int rc = avcodec_receive_frame(dec.get(), frame.get());
            if (rc == 0) {
                if (!takeFrame()) return false;
                continue;
            }
            if (rc == AVERROR(EAGAIN)) {
                // The decoder wants input but no packets are left; stopping here keeps the loop
                // from running forever.
                if (demuxEnded) return false;
                rc = av_read_frame(fmt.get(), packet.get());
                if (rc < 0) {
                    demuxEnded = true;
                    // The null packet makes the decoder give out its delayed frames and then
                    // report EOF.
                    avcodec_send_packet(dec.get(), nullptr);
                    continue;
                }
                if (packet->stream_index == stream->index) {
                    // A damaged packet is skipped, as players do.
                    avcodec_send_packet(dec.get(), packet.get());
                }
                av_packet_unref(packet.get());
                continue;
            }
            if (rc == AVERROR_EOF) {
                // There is no resampler when no frame was converted. If the flush adds nothing,
                // the next round comes back here and ends.
                if (flushed || !swr) return false;
                flushed = true;
                if (!append(nullptr, 0)) return false;
                continue;
            }
            err = "cannot decode " + path + ": " + ff::errorText(rc);
            return false;
        }
        return true;
    }
};

fnd::Result<std::unique_ptr<AudioFileReader>> AudioFileReader::open(const std::string& path,
                                                                    PcmFormat format)
{
    // A negative count makes the other open() work out the length from the file.
    return open(path, format, -1);
}

fnd::Result<std::unique_ptr<AudioFileReader>>
AudioFileReader::open(const std::string& path, PcmFormat format, int64_t knownFileFrames)
{
    using R = fnd::Result<std::unique_ptr<AudioFileReader>>;
    auto s = std::make_unique<State>();
    s->path = path;
    std::string error;
    s->fmt = ff::openInput(path, error);
    if (!s->fmt) return R::failure(error);
    const int index = av_find_best_stream(s->fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return R::failure("no audio stream in " + path);
    s->stream = s->fmt->streams[index];
    // Keeps the demuxer from returning packets of the other streams.
    for (unsigned i = 0; i < s->fmt->nb_streams; ++i)
        if (int(i) != index) s->fmt->streams[i]->discard = AVDISCARD_ALL;
    s->dec = ff::openDecoder(s->stream, error);
    if (!s->dec) return R::failure(error + " (" + path + ")");
    const AVCodecParameters* par = s->stream->codecpar;
    s->codec = avcodec_get_name(par->codec_id);
    s->inRate = par->sample_rate;
    s->inChannels = par->ch_layout.nb_channels;
    if (s->inRate <= 0 || s->inChannels <= 0) return R::failure("no sample format in " + path);
    if (s->inChannels > maxChannels || format.channels > maxChannels)
        return R::failure("too many channels in " + path);
    s->outRate = format.sampleRate > 0 ? format.sampleRate : s->inRate;
    s->outChannels = format.channels > 0 ? format.channels : s->inChannels;
    // With an unchanged channel count the source's layout is kept, so channels are not remixed;
    // otherwise the default layout for the new count is used.
    if (s->outChannels == s->inChannels)
        s->outLayout = ff::layoutOf(par);
    else
        av_channel_layout_default(&s->outLayout, s->outChannels);
    // Subtracted from time stamps later, so that sample 0 is the start of the stream.
    s->startTime = s->stream->start_time == AV_NOPTS_VALUE ? 0 : s->stream->start_time;
    s->inTotal = knownFileFrames >= 0 ? knownFileFrames
                                      : ff::exactSampleCount(path, s->fmt.get(), s->stream);
    // The length in output frames: 96000 samples at 48000 Hz become 88200 frames at 44100 Hz.
    s->outTotal = s->resampling() ? av_rescale(s->inTotal, s->outRate, s->inRate) : s->inTotal;
    return std::unique_ptr<AudioFileReader>(new AudioFileReader(std::move(s)));
}

AudioFileReader::AudioFileReader(std::unique_ptr<State> state) : d(std::move(state)) {}
// Defined here, where State is complete, as unique_ptr needs in order to delete it.
AudioFileReader::~AudioFileReader() = default;

int AudioFileReader::sampleRate() const
{
    return d->outRate;
}
int AudioFileReader::channels() const
{
    return d->outChannels;
}
int64_t AudioFileReader::frames() const
{
    return d->outTotal;
}
int AudioFileReader::fileSampleRate() const
{
    return d->inRate;
}
int AudioFileReader::fileChannels() const
{
    return d->inChannels;
}
const std::string& AudioFileReader::codecName() const
{
    return d->codec;
}
int64_t AudioFileReader::position() const
{
    return d->outPos;
}
const std::string& AudioFileReader::error() const
{
    return d->err;
}

fnd::Status AudioFileReader::seek(int64_t frame)
{
    frame = std::clamp<int64_t>(frame, 0, d->outTotal);
    // The frame number is in output frames, while decoding counts source samples: frame 44100 at
    // 44100 Hz is sample 48000 of a 48000 Hz file.
    const int64_t target = d->resampling() ? av_rescale(frame, d->inRate, d->outRate) : frame;
    // Land half a second early (before the start too, so the first packets' decoder priming is
    // decoded), then decode forward to the exact sample.
    const int64_t early = target - d->inRate / 2;
    const int64_t ts =
        d->startTime + av_rescale_q(early, AVRational{1, d->inRate}, d->stream->time_base);
    // The wanted time is also the upper limit, so the demuxer looks for a place at or before it.
    // If that fails, decoding starts from the beginning and skips forward.
    if (avformat_seek_file(d->fmt.get(), d->stream->index, INT64_MIN, ts, ts, 0) < 0) {
        if (!d->restartAndSkipTo(target)) return fnd::Status::failure("cannot seek in " + d->path);
    } else {
        d->resetDecoding();
        // Holds until takeFrame replaces it with the position from the first time stamp.
        d->inPos = 0;
        d->dropUntil = target;
        d->syncToPts = true;
    }
    // Changed after the seek has succeeded, so a failed one leaves position() as it was.
    d->outPos = frame;
    return fnd::Status::success();
}

// Returns fewer frames than asked for at the end or after an error, which error() tells apart. A
// count of zero or less returns 0.
int64_t AudioFileReader::read(float* interleaved, int64_t frames)
{
    // Never hands out more than frames() promised, even if the resampler's tail yields extra.
    frames = std::min(frames, d->outTotal - d->outPos);
    int64_t done = 0;
    while (done < frames) {
        if (d->pendingFrames() == 0) {
            // `pending` is emptied before refilling, so it does not grow with the length of the
            // file.
            d->pending.clear();
            d->pendingStart = 0;
            if (!d->decodeMore()) break;
        }
        const int64_t n = std::min<int64_t>(frames - done, d->pendingFrames());
        std::memcpy(interleaved + done * d->outChannels,
                    d->pending.data() + d->pendingStart * d->outChannels,
                    size_t(n) * d->outChannels * sizeof(float));
        d->pendingStart += n;
        done += n;
    }
    d->outPos += done;
    return done;
}

} // namespace media
