/*
 * Mixes audio files placed on a time line into one 44,100 Hz stereo file. renderComposition first
 * opens the sources and turns seconds into frame ranges, then walks the time line in blocks,
 * adding up the segments that overlap each block before clamping and writing it. Readers deliver
 * the output's rate and channels, so source and time line frames match one to one.
 * exportComposition runs the same render on a background queue and reports on the main queue.
 */
#include "media/AudioComposition.h"

#include "foundation/Dispatch.h"
#include "media/AudioFileReader.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace media {

namespace {

constexpr int rate = 44100;
constexpr int channels = 2;
constexpr int64_t block = 8192;

// Negative times count as 0 and others round to the nearest frame: 0.5 s gives 22050.
int64_t toFrames(double seconds)
{
    return int64_t(std::llround(std::max(0.0, seconds) * rate));
}

// Covers the frames from `begin` up to but not including `end`. `positioned` records that the
// reader has had its one seek; later blocks follow on from there.
struct PlacedSegment
{
    std::unique_ptr<AudioFileReader> reader;
    int64_t begin = 0; // frames on the time line
    int64_t end = 0;
    int64_t sourceStart = 0;
    bool positioned = false;
};

struct PlacedTrack
{
    std::vector<PlacedSegment> segments;
    std::optional<VolumeRamp> ramp;

    // A ramp from 1 to 0 starting at 2 s and lasting 4 s gives 1 - 1 * (3 - 2) / 4 = 0.75 at 3 s.
    // A duration of zero or less is a step at `start`, which also keeps it out of the division.
    float gainAt(int64_t frame) const
    {
        if (!ramp) return 1;
        const double t = double(frame) / rate;
        if (t < ramp->start) return float(ramp->from);
        if (ramp->duration <= 0 || t >= ramp->start + ramp->duration) return float(ramp->to);
        return float(ramp->from + (ramp->to - ramp->from) * (t - ramp->start) / ramp->duration);
    }
};

} // namespace

fnd::Status renderComposition(const AudioComposition& composition, const std::string& path,
                              AudioFileFormat format, const std::function<bool(double)>& progress)
{
    // The sources are opened before the writer is created, so an unreadable one fails before any
    // output is begun.
    std::vector<PlacedTrack> tracks;
    int64_t length = 0;
    for (const CompositionTrack& t : composition.tracks) {
        PlacedTrack placed;
        placed.ramp = t.ramp;
        for (const CompositionSegment& s : t.segments) {
            auto reader = AudioFileReader::open(s.source, {rate, channels});
            if (!reader) return reader.status();
            PlacedSegment p;
            // A start past the end of the file is pulled back to its end, which leaves no frames.
            p.sourceStart = std::min(toFrames(s.sourceStart), (*reader)->frames());
            const int64_t available = (*reader)->frames() - p.sourceStart;
            const int64_t frames =
                s.duration < 0 ? available : std::min(available, toFrames(s.duration));
            p.begin = toFrames(s.at);
            p.end = p.begin + frames;
            p.reader = std::move(*reader);
            // An empty segment is not kept for mixing, but its place still counts here: one at 5 s
            // makes the result at least 5 s long.
            length = std::max(length, p.end);
            if (frames > 0) placed.segments.push_back(std::move(p));
        }
        tracks.push_back(std::move(placed));
    }
    if (length == 0) return fnd::Status::failure("nothing to export into " + path);

    auto writer = AudioFileWriter::create(path, rate, channels, format);
    if (!writer) return writer.status();
    std::vector<float> mix(size_t(block) * channels);
    std::vector<float> part(size_t(block) * channels);
    for (int64_t at = 0; at < length; at += block) {
        const int64_t n = std::min(block, length - at);
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (PlacedTrack& track : tracks) {
            for (PlacedSegment& s : track.segments) {
                // The overlap of block and segment. In the block 8192 to 16384, a segment
                // beginning at frame 10000 is read for up to 6384 frames and mixed in from offset
                // 1808.
                const int64_t from = std::max(at, s.begin);
                const int64_t to = std::min(at + n, s.end);
                if (from >= to) continue;
                if (!s.positioned) {
                    if (auto st = s.reader->seek(s.sourceStart + (from - s.begin)); !st) return st;
                    s.positioned = true;
                }
                // A short read leaves the rest of the range without this segment's sound. The
                // count alone does not show a failure, so error() is asked as well.
                const int64_t got = s.reader->read(part.data(), to - from);
                if (!s.reader->error().empty()) return fnd::Status::failure(s.reader->error());
                for (int64_t i = 0; i < got; ++i) {
                    // The gain follows the position on the time line, so a ramp runs on across the
                    // track's segments.
                    const float g = track.gainAt(from + i);
                    for (int c = 0; c < channels; ++c)
                        mix[size_t(from - at + i) * channels + c] +=
                            g * part[size_t(i) * channels + c];
                }
            }
        }
        // Clamped once the tracks are summed, so loud parts can still cancel out: 0.8 + 0.7
        // becomes 1, while 0.8 + 0.7 - 0.6 stays at 0.9.
        for (size_t i = 0; i < size_t(n) * channels; ++i)
            mix[i] = std::clamp(mix[i], -1.0f, 1.0f);
        if (auto s = (*writer)->write(mix.data(), n); !s) return s;
        if (progress && !progress(double(at + n) / double(length)))
            return fnd::Status::failure("stopped: " + path);
    }
    return (*writer)->finish();
}

void exportComposition(AudioComposition composition, std::string path, AudioFileFormat format,
                       std::function<void(ExportStatus, const std::string& error)> completion)
{
    // `mutable` lets the inner block take `completion` by move. The arguments are owned by the
    // block, so the caller's may go away at once.
    fnd::globalQueue().async([composition = std::move(composition), path = std::move(path), format,
                              completion = std::move(completion)]() mutable {
        const fnd::Status s = renderComposition(composition, path, format);
        fnd::mainQueue().async([s, completion = std::move(completion)] {
            if (completion)
                completion(s ? ExportStatus::Completed : ExportStatus::Failed, s.message());
        });
    });
}

} // namespace media
