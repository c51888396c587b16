/*
 * Plays a range of frames from a sample source by passing them through a ring from a reading side
 * to the render side. scheduleSegment() positions the source, prefills a new Stream and only then
 * publishes it in active. After that service() tops up the ring while firstActiveFrame() and
 * render() place the frames on the timeline and free their space. The source has one read
 * position, so reads and seeks happen under sourceLock. Once the range is through, the render side
 * sets finished and a later service() call runs the completion.
 */
#include "audio/nodes/FilePlayerNode.h"

#include "audio/Engine.h"
#include "audio/device/Underruns.h"

#include <algorithm>

namespace audio {

namespace {
constexpr int64_t kRingFrames = 1 << 16;
// Read while scheduling, before the start time: enough to bridge to the feeder, small enough
// that scheduling many players stays well inside the start lead.
constexpr int64_t kPrefillFrames = 8192;
// Per player and feeder pass, so that every ring gets its turn soon.
constexpr int64_t kTopUpFrames = 16384;
} // namespace

// State of one scheduled range. total, written and consumed count frames from the start of the
// range and never wrap; a frame's ring slot is its count modulo cap. written - consumed is what
// the ring holds and must stay between 0 and cap.
struct FilePlayerNode::Stream
{
    int channels = 1;
    int64_t cap = 1;
    std::vector<float> ring; // planar, channels x cap
    std::atomic<int64_t> total{0};
    std::atomic<int64_t> written{0};
    std::atomic<int64_t> consumed{0};
    int64_t startTime = -1; // player timeline; -1: when first rendered while playing
    int64_t begin = -1;     // render thread: resolved start
    int64_t nextFileFrame = 0;
    std::vector<float> scratch;
    std::atomic<bool> finished{false};
    bool completionDelivered = false;
    Completion completion;

    float* chan(int c) { return ring.data() + static_cast<size_t>(c) * cap; }
};

// Needs a non-null source with a valid format, which make() checks first. The node takes on the
// source's own format, so frame counts here are file frames.
FilePlayerNode::FilePlayerNode(std::shared_ptr<SampleSource> src) : source(std::move(src))
{
    sourceFrames = source->frames();
    setFormat(source->format());
}

FilePlayerNode::~FilePlayerNode() = default;

fnd::Result<std::shared_ptr<FilePlayerNode>> FilePlayerNode::open(const std::string& path)
{
    auto src = openFileSource(path);
    if (!src) return fnd::Result<std::shared_ptr<FilePlayerNode>>::failure(src.message());
    return make(std::move(src.value()));
}

std::shared_ptr<FilePlayerNode> FilePlayerNode::make(std::shared_ptr<SampleSource> src)
{
    if (!src || !src->format().valid()) return nullptr;
    return std::shared_ptr<FilePlayerNode>(new FilePlayerNode(std::move(src)));
}

// The caller holds sourceLock. A pass stops at the ring's wrap, so one call may take several: with
// cap 65536, written 70000 and consumed 10000, slot 4464 is next and 5536 frames are free.
void FilePlayerNode::fill(Stream& s, int64_t limit)
{
    const int ch = s.channels;
    for (int64_t done = 0; done < limit;) {
        int64_t w = s.written.load(std::memory_order_relaxed);
        int64_t total = s.total.load(std::memory_order_relaxed);
        // The acquire pairs with render()'s release of consumed, so a slot is overwritten only
        // after its old frame has been copied out.
        int64_t space = s.cap - (w - s.consumed.load(std::memory_order_acquire));
        const int64_t at = w % s.cap;
        // Straight into the ring where the source can: up to its wrap, in one large read.
        int64_t n = std::min({space, total - w, s.cap - at, limit - done});
        if (n <= 0) return;
        float* dst[kMaxChannels];
        for (int c = 0; c < ch; ++c)
            dst[c] = s.chan(c) + at;
        int64_t got = source->readPlanar(dst, n);
        // A negative count means no planar read was made; the frames then come interleaved through
        // scratch, which holds kMaxFrames, and are spread over the channels.
        if (got < 0) {
            n = std::min<int64_t>(n, kMaxFrames);
            got = source->read(s.scratch.data(), n);
            for (int c = 0; c < ch && got > 0; ++c) {
                const float* in = s.scratch.data() + c;
                for (int64_t i = 0; i < got; ++i)
                    dst[c][i] = in[i * ch];
            }
        }
        if (got <= 0) {
            s.total.store(w, std::memory_order_release); // the file ended early
            return;
        }
        s.nextFileFrame += got;
        // Released after the samples are in place, so a render thread that sees the new count also
        // sees the frames.
        s.written.store(w + got, std::memory_order_release);
        done += got;
    }
}

fnd::Status FilePlayerNode::scheduleSegment(int64_t startFrame, int64_t frameCount,
                                            std::optional<AudioTime> when, Completion done)
{
    // In a file of 1000 frames, start 900 with count 500 becomes 100 frames.
    startFrame = std::clamp<int64_t>(startFrame, 0, sourceFrames);
    frameCount = std::clamp<int64_t>(frameCount, 0, sourceFrames - startFrame);
    auto s = std::make_shared<Stream>();
    s->channels = format().channels;
    s->total.store(frameCount);
    // A given time is raised to at least 0, so it cannot be mistaken for the -1 that means "when
    // first rendered".
    s->startTime = when ? std::max<int64_t>(0, when->sampleTimeAt(format().sampleRate)) : -1;
    s->completion = std::move(done);
    s->nextFileFrame = startFrame;
    s->scratch.resize(static_cast<size_t>(kMaxFrames) * s->channels);

    // Held until the new stream has replaced the old one; otherwise the feeder could read from the
    // new position into the old stream's ring.
    std::lock_guard lock(sourceLock);
    if (fnd::Status st = source->seek(startFrame); !st && frameCount > 0)
        return fnd::Status::failure("player: " + st.message());
    if (reversed) {
        // The whole range in memory, last frame first.
        s->cap = std::max<int64_t>(1, frameCount);
        s->ring.assign(static_cast<size_t>(s->cap) * s->channels, 0.0f);
        std::vector<float> forward(static_cast<size_t>(frameCount) * s->channels);
        int64_t got = 0;
        while (got < frameCount) {
            int64_t n = source->read(forward.data() + got * s->channels, frameCount - got);
            if (n <= 0) break;
            got += n;
        }
        // Indexed from got, not frameCount, so a short read leaves no gap at the front: three
        // frames 0, 1, 2 land in slots 2, 1, 0. With written equal to total, later fill() calls
        // find nothing to do.
        for (int64_t i = 0; i < got; ++i)
            for (int c = 0; c < s->channels; ++c)
                s->chan(c)[got - 1 - i] = forward[i * s->channels + c];
        s->total.store(got);
        s->written.store(got);
    } else {
        // At least 1 even for an empty range, since slots are found modulo cap.
        s->cap = std::max<int64_t>(1, std::min(frameCount, kRingFrames));
        s->ring.assign(static_cast<size_t>(s->cap) * s->channels, 0.0f);
        fill(*s, kPrefillFrames);
    }
    // Published only once prefilled, and before the old stream is retired, so that new blocks no
    // longer pick up the old pointer.
    active.store(s.get(), std::memory_order_seq_cst);
    std::shared_ptr<Stream> old = std::move(current);
    current = std::move(s);
    if (old) retire(std::move(old));
    return fnd::Status::success();
}

// Drops the scheduled range as well, so play() alone does not resume it; a new segment has to be
// scheduled.
void FilePlayerNode::stop()
{
    playing.store(false);
    std::lock_guard lock(sourceLock);
    active.store(nullptr, std::memory_order_seq_cst);
    if (current) retire(std::move(current));
}

std::optional<AudioTime> FilePlayerNode::lastRenderTime() const
{
    if (!engine()) return std::nullopt;
    std::optional<AudioTime> t = engine()->renderTime();
    if (!t) return std::nullopt;
    // The time is converted before the rate is overwritten, because the conversion needs the rate
    // the time was counted in.
    t->sampleTime = t->sampleTimeAt(format().sampleRate);
    t->sampleRate = format().sampleRate;
    return t;
}

void FilePlayerNode::service(bool offline)
{
    Completion done;
    {
        std::lock_guard lock(sourceLock);
        Stream* s = current.get();
        if (!s) return;
        // Manual rendering reads as it renders, in large pieces.
        if (!offline) fill(*s, kTopUpFrames);
        if (s->finished.load(std::memory_order_acquire) && !s->completionDelivered) {
            s->completionDelivered = true;
            done = s->completion;
        }
    }
    // Called with the lock released, since the completion may itself call scheduleSegment() or
    // stop(), which take the same non-recursive mutex.
    if (done) done();
}

int64_t FilePlayerNode::firstActiveFrame(int64_t time, int)
{
    Stream* s = active.load(std::memory_order_acquire);
    if (!s || !playing.load(std::memory_order_relaxed)) return kNever;
    // A start left open is fixed at the first time asked about. render() does the same, so
    // whichever runs first settles it for both.
    if (s->begin < 0) s->begin = s->startTime >= 0 ? s->startTime : time;
    if (time - s->begin >= s->total.load(std::memory_order_acquire)) {
        s->finished.store(true, std::memory_order_release);
        return kNever;
    }
    const int64_t begin = s->begin;
    return std::max(begin, time);
}

const AudioBuffer& FilePlayerNode::render(const RenderContext& ctx, int64_t time, int frames,
                                          AudioBuffer& out)
{
    Stream* s = active.load(std::memory_order_acquire);
    if (!s || !playing.load(std::memory_order_relaxed)) {
        out.clear();
        return out;
    }
    if (s->begin < 0) s->begin = s->startTime >= 0 ? s->startTime : time;
    // For begin 1000, a 512-frame block at time 768 has offset 232 and segFrame 0; the next block,
    // at 1280, has offset 0 and segFrame 280.
    const int64_t offset = std::max<int64_t>(0, s->begin - time);
    if (offset >= frames) {
        out.clear();
        return out;
    }
    const int64_t segFrame = time + offset - s->begin;
    const float v = vol.load(std::memory_order_relaxed);
    const float v0 = volRamp.begin(v);
    // Frames are copied at the block's end gain, or plainly and then ramped.
    const float copyGain = v0 == v ? v : 1.0f;
    int64_t c = s->consumed.load(std::memory_order_relaxed);
    int64_t done = 0; // frames of the block in `out` from offset on
    if (ctx.offline) {
        // Manual rendering: the calling thread reads itself. Once the ring is drained, frames
        // go straight from the source into the block.
        std::lock_guard lock(sourceLock);
        const int64_t want = std::min<int64_t>(frames - offset, s->total.load() - segFrame);
        // Reading past the ring is right only when it is empty and playback is on schedule, for
        // then the source's next frame is the one due now.
        if (want > 0 && c == segFrame && s->written.load() == c) {
            float* dst[kMaxChannels];
            for (int ch = 0; ch < s->channels; ++ch)
                dst[ch] = out.channel(ch) + offset;
            const int64_t got = source->readPlanar(dst, want);
            if (got >= 0) {
                if (got < want) s->total.store(c + got); // the file ended early
                for (int ch = 0; ch < s->channels; ++ch)
                    GainRamp::apply(out.channel(ch), static_cast<int>(offset),
                                    static_cast<int>(got), frames, v0, v);
                s->nextFileFrame += got;
                c += got;
                // Both counters move although the ring was bypassed, which keeps it empty and lets
                // the next block read directly too.
                s->written.store(c);
                done = got;
            }
        }
        if (done == 0 && s->written.load() - c < frames) fill(*s);
    }
    const int64_t total = s->total.load(std::memory_order_acquire);
    const int64_t want = std::min<int64_t>(frames - offset, total - segFrame);
    const int64_t written = s->written.load(std::memory_order_acquire);
    if (done == 0 && segFrame > c) c = std::min(segFrame, written); // drop what an underrun skipped
    // If the ring has not caught up with the timeline, the block stays silent rather than playing
    // late frames: with segFrame 2048 and written 1500, c stops at 1500, and a later block resumes
    // at its own position.
    if (done == 0 && want > 0 && c == segFrame) {
        const int64_t n = std::min(want, written - c);
        const int64_t at = c % s->cap;
        // The copy splits at the wrap: from slot 65000 of 65536, 1024 frames are 536 to the end
        // and 488 from slot 0.
        const int64_t first = std::min(n, s->cap - at);
        for (int ch = 0; ch < s->channels; ++ch) {
            const float* ring = s->chan(ch);
            float* d = out.channel(ch) + offset;
            for (int64_t i = 0; i < first; ++i)
                d[i] = ring[at + i] * copyGain;
            for (int64_t i = first; i < n; ++i)
                d[i] = ring[i - first] * copyGain;
            if (v0 != v)
                GainRamp::apply(out.channel(ch), static_cast<int>(offset), static_cast<int>(n),
                                frames, v0, v);
        }
        c += n;
        done = n;
    }
    // Silence before the start and after what could be played.
    out.clear(0, static_cast<int>(offset));
    const int64_t end = offset + std::max<int64_t>(done, 0);
    out.clear(static_cast<int>(end), frames - static_cast<int>(end));
    if (want > 0 && c < segFrame + want && !ctx.offline) countStreamUnderrun();
    s->consumed.store(c, std::memory_order_release);
    // The second test ends the range by the timeline, so the completion still comes when an
    // underrun swallowed the last frames.
    if (c >= total || segFrame + want >= total) s->finished.store(true, std::memory_order_release);
    return out;
}

} // namespace audio
