#include "media/WaveformSummary.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "media/AudioFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace media {

namespace {

// Cache file: header, the file's path, the finest level's peaks (float), then a hash of all
// that. Native byte order; the coarser levels are rebuilt on loading.
constexpr char magic[8] = {'T', 'B', 'X', 'P', 'E', 'A', 'K', 'S'};
constexpr uint32_t formatVersion = 1;

struct Header
{
    char magic[8] = {};
    uint32_t version = 0;
    uint32_t pathBytes = 0;
    uint64_t size = 0;
    int64_t modified = 0;
    int32_t channels = 0;
    int32_t rate = 0;
    int64_t frames = 0;
    int64_t finestFrames = 0;
};
static_assert(sizeof(Header) == 56);

// Up to about 100 days at 48 kHz: keeps every size below well inside 64 bits.
constexpr int64_t maxFrames = int64_t(1) << 40;

uint64_t hashOf(const uint8_t* p, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; n > 0; ++p, --n)
        h = (h ^ *p) * 0x100000001b3ull;
    return h;
}

int64_t finestPoints(int64_t frames)
{
    return (frames + WaveformSummary::finestFrames - 1) / WaveformSummary::finestFrames;
}

std::filesystem::path cacheFolder()
{
    return fnd::Paths::caches() / "Waveforms";
}

std::string cacheFileFor(const std::string& path)
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.peaks",
                  static_cast<unsigned long long>(
                      hashOf(reinterpret_cast<const uint8_t*>(path.data()), path.size())));
    return (cacheFolder() / name).string();
}

// Summaries still held somewhere, by absolute path.
std::mutex registryMutex;
std::map<std::string, std::weak_ptr<const WaveformSummary>> registry;
// One decode at a time: a file asked for twice is decoded once, and each decode already uses
// the cores.
std::mutex loadMutex;

// Fills level-0 points [firstPoint, lastPoint) from the reader, which stands at the first of
// their frames.
fnd::Status scan(AudioFileReader& r, std::vector<float>& finest, int64_t firstPoint,
                 int64_t lastPoint)
{
    constexpr int64_t bin = WaveformSummary::finestFrames;
    const int ch = r.channels();
    const int64_t begin = firstPoint * bin;
    const int64_t end = std::min(lastPoint * bin, r.frames());
    constexpr int64_t block = 64 * bin;
    std::vector<float> buffer(size_t(block) * size_t(ch));
    for (int64_t at = begin; at < end;) {
        const int64_t n = r.read(buffer.data(), std::min(block, end - at));
        if (n == 0) break;
        for (int64_t i = 0; i < n;) {
            const int64_t point = (at + i) / bin;
            const int64_t stop = std::min(n, (point + 1) * bin - at);
            float peak = finest[size_t(point)];
            const float* e = buffer.data() + stop * ch;
            for (const float* s = buffer.data() + i * ch; s < e; ++s)
                peak = std::max(peak, std::fabs(*s)); // NaN is passed over
            finest[size_t(point)] = std::min(peak, 1.0f);
            i = stop;
        }
        at += n;
    }
    if (!r.error().empty()) return fnd::Status::failure(r.error());
    return fnd::Status::success();
}

} // namespace

fnd::Result<std::shared_ptr<const WaveformSummary>> WaveformSummary::load(const std::string& path)
{
    using R = fnd::Result<std::shared_ptr<const WaveformSummary>>;
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    struct stat st = {};
    if (ec || ::stat(absolute.c_str(), &st) != 0)
        return R::failure("cannot read " + path + ": " + std::strerror(ec ? ec.value() : errno));
    if (!S_ISREG(st.st_mode)) return R::failure("cannot read " + path + ": not a file");
    const Identity id{absolute, uint64_t(st.st_size),
                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};

    auto registered = [&]() -> std::shared_ptr<const WaveformSummary> {
        std::lock_guard lock(registryMutex);
        auto it = registry.find(absolute);
        if (it == registry.end()) return nullptr;
        auto s = it->second.lock();
        return s && s->identity == id ? s : nullptr;
    };
    if (auto s = registered()) return s;
    const std::string cacheFile = cacheFileFor(absolute);
    std::shared_ptr<const WaveformSummary> summary = fromCacheFile(cacheFile, id);
    if (!summary) {
        std::lock_guard serial(loadMutex);
        // Another load may have stored it meanwhile.
        if (auto s = registered()) return s;
        summary = fromCacheFile(cacheFile, id);
        if (!summary) {
            auto scanned = scanFile(id);
            if (!scanned) return R::failure(scanned.message());
            summary = *scanned;
            fnd::Status s = fnd::FileManager::createDirectories(cacheFolder());
            if (s)
                s = fnd::FileManager::writeFileAtomically(cacheFile, summary->cacheBytes(),
                                                          fnd::FileManager::Flush::BySystem);
            if (!s) fnd::log("waveform of " + path + " not kept: " + s.message());
        }
    }

    std::lock_guard lock(registryMutex);
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    registry[absolute] = summary;
    return summary;
}

double WaveformSummary::duration() const
{
    return rate > 0 ? double(frameCount) / rate : 0;
}

std::vector<float> WaveformSummary::peaks(double startSeconds, double endSeconds, int points) const
{
    if (points <= 0) return {};
    std::vector<float> out(size_t(points), 0.0f);
    if (!std::isfinite(startSeconds) || !std::isfinite(endSeconds) ||
        !(endSeconds > startSeconds) || frameCount == 0)
        return out;
    const double first = startSeconds * rate;
    const double length = (endSeconds - startSeconds) * rate;
    const double stretch = length / points;

    // A stretch a hair short of a level's points (from rounding seconds) still takes it.
    int level = 0;
    while (level + 1 < levels() && double(framesPerPoint(level + 1)) <= stretch * (1 + 1e-9))
        ++level;
    const std::vector<float>& bins = levelPeaks[size_t(level)];
    const int64_t binFrames = framesPerPoint(level);
    const int64_t count = int64_t(bins.size());
    const double total = double(frameCount);

    for (int p = 0; p < points; ++p) {
        const double a = first + length * p / points;
        const double b = first + length * (p + 1) / points;
        if (b <= 0 || a >= total) continue;
        const int64_t f0 = std::llround(std::clamp(a, 0.0, total));
        const int64_t f1 = std::llround(std::clamp(b, 0.0, total));
        const int64_t i0 = std::min(f0 / binFrames, count - 1);
        const int64_t i1 = std::clamp((f1 + binFrames - 1) / binFrames, i0 + 1, count);
        out[size_t(p)] = *std::max_element(bins.begin() + i0, bins.begin() + i1);
    }
    return out;
}

fnd::Result<std::shared_ptr<WaveformSummary>> WaveformSummary::scanFile(const Identity& id)
{
    using R = fnd::Result<std::shared_ptr<WaveformSummary>>;
    auto opened = AudioFileReader::open(id.path);
    if (!opened) return R::failure(opened.message());
    std::unique_ptr<AudioFileReader> reader = std::move(*opened);
    auto s = std::shared_ptr<WaveformSummary>(new WaveformSummary);
    s->identity = id;
    s->channelCount = reader->channels();
    s->rate = reader->sampleRate();
    s->frameCount = reader->frames();
    const int64_t points = finestPoints(s->frameCount);
    std::vector<float> finest(size_t(points), 0.0f);

    // Stretches of at least a minute each, on up to eight threads; the first one on this
    // thread with the reader already open.
    const int64_t minute = int64_t(s->rate) * 60;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int64_t parts =
        std::clamp<int64_t>(s->frameCount / std::max<int64_t>(1, minute), 1,
                            std::max<int64_t>(1, std::min<int64_t>({8, cores, points})));
    std::vector<fnd::Status> results(size_t(parts), fnd::Status::success());
    std::vector<std::thread> threads;
    for (int64_t p = 1; p < parts; ++p)
        threads.emplace_back([&, p] {
            const int64_t first = p * points / parts;
            auto r = AudioFileReader::open(id.path, {}, s->frameCount);
            fnd::Status& result = results[size_t(p)];
            if (!r) result = r.status();
            if (result) result = (*r)->seek(first * finestFrames);
            if (result) result = scan(**r, finest, first, (p + 1) * points / parts);
        });
    results[0] = scan(*reader, finest, 0, points / parts);
    for (std::thread& t : threads)
        t.join();
    for (const fnd::Status& r : results)
        if (!r) return R::failure(r.message());

    s->levelPeaks.push_back(std::move(finest));
    s->buildLevels();
    return s;
}

void WaveformSummary::buildLevels()
{
    while (levelPeaks.back().size() > 1) {
        const std::vector<float>& below = levelPeaks.back();
        std::vector<float> level((below.size() + 1) / 2);
        for (size_t i = 0; i < level.size(); ++i)
            level[i] =
                2 * i + 1 < below.size() ? std::max(below[2 * i], below[2 * i + 1]) : below[2 * i];
        levelPeaks.push_back(std::move(level));
    }
}

std::vector<uint8_t> WaveformSummary::cacheBytes() const
{
    Header h;
    std::memcpy(h.magic, magic, sizeof magic);
    h.version = formatVersion;
    h.pathBytes = uint32_t(identity.path.size());
    h.size = identity.size;
    h.modified = identity.modified;
    h.channels = channelCount;
    h.rate = rate;
    h.frames = frameCount;
    h.finestFrames = finestFrames;
    const std::vector<float>& finest = levelPeaks.front();
    std::vector<uint8_t> bytes(sizeof h + h.pathBytes + finest.size() * sizeof(float));
    uint8_t* p = bytes.data();
    std::memcpy(p, &h, sizeof h);
    std::memcpy(p + sizeof h, identity.path.data(), h.pathBytes);
    if (!finest.empty())
        std::memcpy(p + sizeof h + h.pathBytes, finest.data(), finest.size() * sizeof(float));
    const uint64_t hash = hashOf(bytes.data(), bytes.size());
    bytes.resize(bytes.size() + sizeof hash);
    std::memcpy(bytes.data() + bytes.size() - sizeof hash, &hash, sizeof hash);
    return bytes;
}

std::shared_ptr<WaveformSummary> WaveformSummary::fromCacheFile(const std::string& file,
                                                                const Identity& id)
{
    std::ifstream in(file, std::ios::binary);
    Header h;
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return nullptr;
    if (std::memcmp(h.magic, magic, sizeof magic) != 0 || h.version != formatVersion ||
        h.pathBytes != id.path.size() || h.size != id.size || h.modified != id.modified ||
        h.channels < 1 || h.channels > 1024 || h.rate < 1 || h.frames < 0 || h.frames > maxFrames ||
        h.finestFrames != finestFrames)
        return nullptr;

    // Nothing past the size these fields give is read.
    const size_t points = size_t(finestPoints(h.frames));
    const size_t expected = sizeof h + h.pathBytes + points * sizeof(float) + sizeof(uint64_t);
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) != expected || ec) return nullptr;
    std::vector<uint8_t> bytes(expected);
    std::memcpy(bytes.data(), &h, sizeof h);
    if (!in.read(reinterpret_cast<char*>(bytes.data() + sizeof h),
                 std::streamsize(expected - sizeof h)))
        return nullptr;
    uint64_t hash = 0;
    std::memcpy(&hash, bytes.data() + expected - sizeof hash, sizeof hash);
    if (hash != hashOf(bytes.data(), expected - sizeof hash)) return nullptr;
    if (std::memcmp(bytes.data() + sizeof h, id.path.data(), h.pathBytes) != 0) return nullptr;

    std::vector<float> finest(points);
    if (points > 0)
        std::memcpy(finest.data(), bytes.data() + sizeof h + h.pathBytes, points * sizeof(float));
    if (!std::all_of(finest.begin(), finest.end(), [](float v) { return v >= 0 && v <= 1; }))
        return nullptr;
    auto s = std::shared_ptr<WaveformSummary>(new WaveformSummary);
    s->identity = id;
    s->channelCount = h.channels;
    s->rate = h.rate;
    s->frameCount = h.frames;
    s->levelPeaks.push_back(std::move(finest));
    s->buildLevels();
    return s;
}

} // namespace media
