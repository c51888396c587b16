/*
 * Boils an audio file down to one peak per channel and point, and keeps recent results in a cache
 * shared between threads. On a miss, read() opens the file once for its format, splits the points
 * among threads that each scan() their stretch with a reader of their own, and caches the joined
 * result. The cache mutex is held for the lookup and the insertion but not for the scan, so two
 * threads that miss at once both scan.
 */
#include "media/WaveformReader.h"

#include "media/AudioFileReader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <mutex>
#include <thread>

namespace media {

namespace {

struct CacheEntry
{
    std::string path;
    int points = 0;
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    std::shared_ptr<const Waveform> waveform;
};

constexpr size_t cacheLimit = 32;
std::mutex cacheMutex;
std::list<CacheEntry> cache; // most recent first

// Fills points [firstPoint, lastPoint) of the waveform from its own reader.
fnd::Status scan(const std::string& path, int64_t fileFrames, Waveform& w, int64_t firstPoint,
                 int64_t lastPoint)
{
    auto opened = AudioFileReader::open(path, {}, fileFrames);
    if (!opened) return opened.status();
    AudioFileReader& r = **opened;
    const int64_t points = int64_t(w.points());
    // Rounds down, so the points share the frames without gap or overlap: 1000000 frames in 3
    // points start at 0, 333333 and 666666, and p = 3 gives the end.
    auto pointStart = [&](int64_t p) { return p * w.frames / points; };
    const int64_t begin = pointStart(firstPoint);
    const int64_t end = pointStart(lastPoint);
    if (begin > 0)
        if (auto s = r.seek(begin); !s) return s;
    const int ch = w.channels;
    constexpr int64_t block = 16384;
    std::vector<float> buffer(size_t(block) * ch);
    int64_t at = begin;
    int64_t point = firstPoint;
    int64_t pointEnd = pointStart(point + 1);
    while (at < end) {
        const int64_t n = r.read(buffer.data(), std::min(block, end - at));
        if (n == 0) break;
        for (int64_t i = 0; i < n;) {
            // Points can be empty when there are more of them than frames. With 4 frames in 8
            // points the starts are 0, 0, 1, 1 and so on, so frame 0 lands in point 1 and point 0
            // keeps its 0. The stretch's last point is never left, as the next one belongs to
            // another thread.
            while (at + i >= pointEnd && point + 1 < lastPoint)
                pointEnd = pointStart(++point + 1);
            const int64_t stop = std::min(n, pointEnd - at);
            for (int c = 0; c < ch; ++c) {
                // Starts from the stored value, since a point may run on over several blocks.
                float peak = w.peaks[c][size_t(point)];
                for (int64_t k = i; k < stop; ++k)
                    peak = std::max(peak, std::fabs(buffer[size_t(k * ch + c)]));
                w.peaks[c][size_t(point)] = std::min(peak, 1.0f);
            }
            i = std::max(stop, i + 1);
        }
        at += n;
    }
    if (!r.error().empty()) return fnd::Status::failure(r.error());
    return fnd::Status::success();
}

} // namespace

fnd::Result<std::shared_ptr<const Waveform>> WaveformReader::read(const std::string& path,
                                                                  int points)
{
    using R = fnd::Result<std::shared_ptr<const Waveform>>;
    if (points <= 0) return R::failure("a waveform needs at least one point");
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return R::failure("cannot read " + path + ": " + ec.message());
    const auto modified = std::filesystem::last_write_time(path, ec);
    {
        std::lock_guard lock(cacheMutex);
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (it->path == path && it->points == points && it->size == size &&
                it->modified == modified) {
                cache.splice(cache.begin(), cache, it);
                return cache.front().waveform;
            }
    }

    auto opened = AudioFileReader::open(path);
    if (!opened) return R::failure(opened.message());
    auto w = std::make_shared<Waveform>();
    w->channels = (*opened)->channels();
    w->sampleRate = (*opened)->sampleRate();
    w->frames = (*opened)->frames();
    w->peaks.assign(size_t(w->channels), std::vector<float>(size_t(points), 0.0f));
    opened->reset();

    // Stretches of at least a minute each, on up to eight threads.
    const int64_t minute = int64_t(w->sampleRate) * 60;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // 3.5 minutes give 3 parts if there are cores enough, and 30 seconds give 1. With 800 points,
    // 3 parts take points 0 to 265, 266 to 532 and 533 to 799.
    const int64_t parts = std::clamp<int64_t>(w->frames / std::max<int64_t>(1, minute), 1,
                                              std::min<int64_t>({8, cores, points}));
    std::vector<fnd::Status> results(size_t(parts), fnd::Status::success());
    std::vector<std::thread> threads;
    for (int64_t p = 0; p < parts; ++p) {
        const int64_t first = p * points / parts;
        const int64_t last = (p + 1) * points / parts;
        auto job = [&, p, first, last] {
            // Each job writes only its own result and its own points, so no lock is needed.
            results[size_t(p)] = scan(path, w->frames, *w, first, last);
        };
        if (p + 1 == parts)
            job();
        else
            threads.emplace_back(job);
    }
    // The jobs refer to locals of this function, so they are joined before the results are looked
    // at or anything is returned.
    for (std::thread& t : threads)
        t.join();
    for (const fnd::Status& s : results)
        if (!s) return R::failure(s.message());

    std::lock_guard lock(cacheMutex);
    // Size and time were read before the scan, so a file that changed in either since then no
    // longer matches this entry and is scanned again.
    cache.push_front({path, points, size, modified, w});
    if (cache.size() > cacheLimit) cache.pop_back();
    return std::shared_ptr<const Waveform>(w);
}

void WaveformReader::clearCache()
{
    std::lock_guard lock(cacheMutex);
    // Waveforms already handed out live on through their shared pointers.
    cache.clear();
}

} // namespace media
