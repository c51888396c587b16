/*
 * Decodes the video stream of a file on a worker thread into a bounded queue of upright BGRA
 * pictures, which the caller takes by film time. open() prepares the input and decoder before the
 * thread starts; from then on they belong to the worker, and the caller's methods exchange
 * requests and frames with it through the fields under State::lock. A seek is a request: it
 * empties the queue and leaves a target that the worker picks up before it decodes again. One
 * condition variable serves both sides, so each waiter checks its own condition. The destructor
 * stops and joins the worker.
 */
#include "media/FilmDecoder.h"

#include "media/Ffmpeg.h"

extern "C" {
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace media {

namespace {

struct ScalerDeleter
{
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// The matrix gives a counterclockwise angle; the result is clockwise, rounded to a quarter turn
// and brought into 0 to 270. An angle of 90 becomes -90 and then 270.
int rotationOf(const AVStream* stream)
{
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(ccw)) return 0;
    const int clockwise = static_cast<int>(std::lround(-ccw / 90.0)) * 90;
    return ((clockwise % 360) + 360) % 360;
}

// Writes `src` (w × h BGRA, tightly packed) turned clockwise by `rotation` into `dst`.
void rotate(const uint8_t* src, int w, int h, int rotation, uint8_t* dst)
{
    const auto* in = reinterpret_cast<const uint32_t*>(src);
    auto* out = reinterpret_cast<uint32_t*>(dst);
    if (rotation == 180) {
        // Reversing the whole pixel sequence flips rows and columns at once, which is a half turn.
        for (int i = 0, n = w * h; i < n; ++i)
            out[i] = in[n - 1 - i];
        return;
    }
    // The result is h wide and w high.
    for (int y = 0; y < w; ++y) {
        // For 90, output row y is input column y read from the bottom up; for 270 it is column w -
        // 1 - y read from the top down. With w = 3 and h = 2, row 0 takes pixels 3 and 0 for 90,
        // and 2 and 5 for 270.
        uint32_t* row = out + static_cast<size_t>(y) * h;
        for (int x = 0; x < h; ++x)
            row[x] = rotation == 90 ? in[static_cast<size_t>(h - 1 - x) * w + y]
                                    : in[static_cast<size_t>(x) * w + (w - 1 - y)];
    }
}

} // namespace

struct FilmDecoder::State
{
    // Decode thread only.
    ff::Input input;
    ff::Codec codec;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    // Subtracted from timestamps, so film time starts at 0 even when the stream's own does not.
    int64_t startPts = 0;
    FilmInfo film;
    std::unique_ptr<SwsContext, ScalerDeleter> scaler;
    std::vector<uint8_t> scratch;
    bool inputEnded = false;
    // Target of the last seek in film seconds; -1 drops nothing.
    double dropBefore = -1;

    // Shared, under lock.
    mutable std::mutex lock;
    mutable std::condition_variable wake;
    std::deque<std::shared_ptr<const VideoFrame>> queue;
    size_t capacity = 4;
    // Set by seek() and cleared when the worker takes it up. While it is set, the methods that
    // look at the queue report no frame and no end.
    std::optional<double> seekTo;
    double askedFor = -1; // the last time frames were taken for: older ones are late
    int outWidth = 0;
    int outHeight = 0;
    // Parks the worker once the stream has run out, until a seek clears it.
    bool decodedAll = false;
    bool stopping = false;
    std::thread worker;

    void run();
    void doSeek(double seconds);
    // The next decoded frame of the stream, or false at its end.
    bool decodeOne(AVFrame* frame);
    std::shared_ptr<VideoFrame> convert(const AVFrame* frame, int width, int height);
};

fnd::Result<std::unique_ptr<FilmDecoder>> FilmDecoder::open(const std::string& path,
                                                            int queuedFrames)
{
    using R = fnd::Result<std::unique_ptr<FilmDecoder>>;
    auto state = std::make_shared<State>();
    std::string error;
    state->input = ff::openInput(path, error);
    if (!state->input) return R::failure(error);
    AVFormatContext* fmt = state->input.get();
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* s = fmt->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) state->film.hasSound = true;
        // The first real video stream wins. Attached pictures are skipped, or a song with cover
        // art would open as a film.
        if (state->streamIndex < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) && s->codecpar->width > 0 &&
            s->codecpar->height > 0)
            state->streamIndex = static_cast<int>(i);
    }
    if (state->streamIndex < 0) return R::failure(path + " holds no video stream");
    AVStream* stream = fmt->streams[state->streamIndex];
    // A few threads keep a large film ahead of its clock; frame threads add a frame of delay
    // each, which the queue hides.
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    state->codec = ff::openDecoder(stream, error, threads);
    if (!state->codec) return R::failure(error);
    // Makes the demuxer drop the packets of the other streams, so sound is not read just to be
    // thrown away.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != state->streamIndex) fmt->streams[i]->discard = AVDISCARD_ALL;

    FilmInfo& film = state->film;
    film.naturalWidth = stream->codecpar->width;
    film.naturalHeight = stream->codecpar->height;
    film.rotation = rotationOf(stream);
    const AVRational rate = av_guess_frame_rate(fmt, stream, nullptr);
    // The rate is used as a divisor for the frame step, so an unknown one must not stay 0.
    film.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    state->timeBase = stream->time_base;
    state->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // The stream counts in its own time base, the container in AV_TIME_BASE units.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        film.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (fmt->duration > 0)
        film.duration = static_cast<double>(fmt->duration) / AV_TIME_BASE;
    // With a capacity of 0 the worker would wait forever for room in the queue.
    state->capacity = static_cast<size_t>(std::max(1, queuedFrames));

    std::unique_ptr<FilmDecoder> decoder(new FilmDecoder());
    decoder->film = film;
    decoder->state = state;
    // Started last, after the steps that can fail and after both copies of the film information
    // are filled, since those are read without the lock. The raw pointer stays valid because the
    // destructor joins the thread before it lets go of the state.
    state->worker = std::thread([raw = state.get()] { raw->run(); });
    return R(std::move(decoder));
}

FilmDecoder::~FilmDecoder()
{
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and
        // falling asleep.
        std::lock_guard guard(state->lock);
        state->stopping = true;
    }
    state->wake.notify_all();
    if (state->worker.joinable()) state->worker.join();
}

void FilmDecoder::setOutputSize(int width, int height)
{
    // Applies from the next frame the worker starts on; queued frames keep their size. A 0 in
    // either direction means the frame's own size, turned upright.
    std::lock_guard guard(state->lock);
    state->outWidth = std::max(0, width);
    state->outHeight = std::max(0, height);
}

void FilmDecoder::seek(double seconds)
{
    if (!std::isfinite(seconds)) seconds = 0;
    {
        // For 10 s at 25 frames a second the latest target is 9.96 s, where the last frame starts.
        std::lock_guard guard(state->lock);
        // Past the end: the last frame.
        state->seekTo = std::clamp(seconds, 0.0, std::max(0.0, film.duration - 1 / film.frameRate));
        state->queue.clear();
        // Left true, this would send the worker back to sleep right after repositioning.
        state->decodedAll = false;
        // After a jump back from 60 s to 10 s, the old value would make the new frames count as
        // late and be dropped.
        state->askedFor = -1;
    }
    state->wake.notify_all();
}

std::shared_ptr<const VideoFrame> FilmDecoder::takeFrameDue(double seconds)
{
    std::shared_ptr<const VideoFrame> due;
    {
        std::lock_guard guard(state->lock);
        if (state->seekTo) return nullptr; // what is queued belongs to the old position
        state->askedFor = seconds;
        // Keeps the newest frame that is due and drops older ones: with 0.00, 0.04 and 0.08
        // queued, 0.05 returns 0.04 and leaves 0.08. The small tolerance absorbs rounding in the
        // computed times.
        while (!state->queue.empty() && state->queue.front()->time <= seconds + 1e-6) {
            due = std::move(state->queue.front());
            state->queue.pop_front();
        }
    }
    // Taking frames made room, which a worker waiting on a full queue needs to hear.
    if (due) state->wake.notify_all();
    return due;
}

double FilmDecoder::nextFrameTime() const
{
    std::lock_guard guard(state->lock);
    if (state->seekTo || state->queue.empty()) return -1;
    return state->queue.front()->time;
}

bool FilmDecoder::atEnd() const
{
    std::lock_guard guard(state->lock);
    return !state->seekTo && state->decodedAll && state->queue.empty();
}

bool FilmDecoder::waitForFrame(double timeoutSeconds, double dueAt) const
{
    const double step = 1 / film.frameRate;
    std::unique_lock guard(state->lock);
    // Waits until the queue reaches dueAt or cannot grow: it is full or the stream has ended. At
    // 25 frames a second and dueAt 1.00, a last frame at 0.96 ends just then and is not enough;
    // the one at 1.00 is. Returns false on timeout.
    return state->wake.wait_for(guard, std::chrono::duration<double>(timeoutSeconds), [&] {
        const auto& q = state->queue;
        return !state->seekTo && (state->decodedAll || q.size() >= state->capacity ||
                                  (!q.empty() && q.back()->time + step > dueAt + 1e-6));
    });
}

void FilmDecoder::State::run()
{
    ff::Frame frame = ff::makeFrame();
    for (;;) {
        int width = 0, height = 0;
        double late = -1;
        {
            std::unique_lock guard(lock);
            wake.wait(guard, [&] {
                return stopping || seekTo || (queue.size() < capacity && !decodedAll);
            });
            if (stopping) return;
            if (seekTo) {
                const double target = *seekTo;
                seekTo.reset();
                // Seeking reads the file, so callers must not be held up by the lock. A newer seek
                // made meanwhile sets seekTo again and is served on the next pass.
                guard.unlock();
                doSeek(target);
                continue;
            }
            // Copied so that decoding and converting run without the lock.
            width = outWidth;
            height = outHeight;
            late = askedFor;
        }
        if (!decodeOne(frame.get())) {
            std::lock_guard guard(lock);
            // A seek made during the decode has already cleared the flag; setting it again would
            // stop the worker after that seek.
            if (!seekTo) decodedAll = true;
            wake.notify_all();
            continue;
        }
        const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                ? frame->best_effort_timestamp
                                : frame->pts;
        const double time =
            pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(pts - startPts) * av_q2d(timeBase);
        const double step = 1.0 / film.frameRate;
        // Frames before a seek's target, and frames whose time has passed while the decoder
        // was behind, are not converted.
        if (time + step <= std::max(dropBefore, late) + 1e-6) {
            av_frame_unref(frame.get());
            continue;
        }
        std::shared_ptr<VideoFrame> picture = convert(frame.get(), width, height);
        av_frame_unref(frame.get());
        if (!picture) continue;
        picture->time = std::max(0.0, time);
        picture->duration = step;
        picture->index = std::llround(picture->time * film.frameRate);
        // The test and the push share one lock: a seek comes either before, and the frame is
        // dropped, or after, and clears it from the queue.
        std::lock_guard guard(lock);
        if (seekTo) continue; // decoded for a position no longer wanted
        queue.push_back(std::move(picture));
        wake.notify_all();
    }
}

void FilmDecoder::State::doSeek(double seconds)
{
    AVFormatContext* fmt = input.get();
    const int64_t target =
        startPts + av_rescale_q(std::llround(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, timeBase);
    // The upper bound is the target itself, so reading resumes at or before it and run() drops the
    // frames in between. If neither call succeeds, reading goes back to the start.
    if (avformat_seek_file(fmt, streamIndex, INT64_MIN, target, target, 0) < 0 &&
        av_seek_frame(fmt, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(fmt, streamIndex, INT64_MIN, startPts, startPts, 0);
    // Discards frames held from the old position and lets a drained decoder take packets again.
    avcodec_flush_buffers(codec.get());
    inputEnded = false;
    dropBefore = seconds;
}

// Asks the decoder first and feeds it a packet when it has no frame ready, because one packet need
// not yield one frame. A read error counts as the end of the input, like a real end.
bool FilmDecoder::State::decodeOne(AVFrame* frame)
{
    ff::Packet packet = ff::makePacket();
    for (;;) {
        const int rc = avcodec_receive_frame(codec.get(), frame);
        if (rc == 0) return true;
        if (rc == AVERROR_EOF) return false;
        if (inputEnded) return false; // drained
        const int read = av_read_frame(input.get(), packet.get());
        if (read < 0) {
            inputEnded = true;
            // An empty packet starts draining; the following passes return the delayed frames
            // until the decoder reports its end.
            avcodec_send_packet(codec.get(), nullptr); // drain what the decoder holds
            continue;
        }
        if (packet->stream_index == streamIndex) {
            // A damaged packet is skipped; the decoder goes on with the next one.
            avcodec_send_packet(codec.get(), packet.get());
        }
        av_packet_unref(packet.get());
    }
}

// Width and height describe the upright picture. Returns null for a frame without a size or when
// scaling fails, and run() then moves on to the next frame.
std::shared_ptr<VideoFrame> FilmDecoder::State::convert(const AVFrame* frame, int width, int height)
{
    if (frame->width <= 0 || frame->height <= 0) return nullptr;
    const bool turned = film.rotation % 180 != 0;
    if (width <= 0 || height <= 0) {
        width = turned ? frame->height : frame->width;
        height = turned ? frame->width : frame->height;
    }
    // Scaled as stored, then turned upright.
    const int sw = turned ? height : width;
    // A film turned by 90 and wanted at 540 × 960 is scaled to 960 × 540 first.
    const int sh = turned ? width : height;
    // The call either reuses the old context or frees it, so ownership is released first to avoid
    // freeing it twice. It also covers a frame size or pixel format that changes midway.
    scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), sw, sh,
                                      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return nullptr;
    auto picture = std::make_shared<VideoFrame>();
    picture->width = width;
    picture->height = height;
    picture->stride = width * 4;
    picture->pixels.resize(static_cast<size_t>(picture->stride) * height);
    uint8_t* target = picture->pixels.data();
    // Turning cannot be done in place, so the scaler writes to a reused buffer; an upright film is
    // scaled straight into the picture.
    if (film.rotation != 0) {
        scratch.resize(static_cast<size_t>(sw) * sh * 4);
        target = scratch.data();
    }
    uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    int strides[4] = {sw * 4, 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <=
        0)
        return nullptr;
    if (film.rotation != 0) rotate(scratch.data(), sw, sh, film.rotation, picture->pixels.data());
    return picture;
}

} // namespace media
