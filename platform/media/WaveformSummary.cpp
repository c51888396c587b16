/*
 * Turns a sound file into levels of peaks and answers redraws from them. load() tries the registry
 * of live summaries, then the cache file, then scanFile(), and accepts a result only for the same
 * path, size and modification time. scanFile() splits the file into stretches, each decoded by its
 * own StretchScan on its own thread, and all write into one shared level-0 vector without a lock,
 * which works because stretches begin on point boundaries. Both scanFile() and fromCacheFile() end
 * in buildLevels(), so just the finest level is ever stored. After that a summary is const, and
 * peaks() merely reads it.
 */
#include "media/WaveformSummary.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "media/AudioFileReader.h"
#include "media/Ffmpeg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace media {

namespace {

// Cache file: header, the file's path, the finest level's peaks (float), then a hash of all
// that. Native byte order; the coarser levels are rebuilt on loading.
constexpr char magic[8] = {'T', 'B', 'X', 'P', 'E', 'A', 'K', 'S'};
// fromCacheFile() refuses a file with another version and the sound is decoded again, so raise
// this whenever the layout, the hash or the meaning of the peaks changes.
constexpr uint32_t formatVersion = 1;

// Written and read as raw bytes, so the order and types of the fields are the file format.
struct Header
{
    char magic[8] = {};
    uint32_t version = 0;
    // Length of the path that follows the header; no terminating zero is stored.
    uint32_t pathBytes = 0;
    uint64_t size = 0;
    int64_t modified = 0;
    int32_t channels = 0;
    int32_t rate = 0;
    int64_t frames = 0;
    // Frames per level-0 point when the file was written. Changing WaveformSummary::finestFrames
    // makes older files mismatch instead of being read at the wrong scale.
    int64_t finestFrames = 0;
};
// 8+4+4+8+8+4+4+8+8 = 56, so there is no padding, which would put indeterminate bytes into the
// file and under its hash.
static_assert(sizeof(Header) == 56);

// Up to about 100 days at 48 kHz: keeps every size below well inside 64 bits.
constexpr int64_t maxFrames = int64_t(1) << 40;

// Serves both as the cache file's name and as its checksum: a change here orphans the files
// already stored. Eight bytes are mixed at a time, the last 0 to 7 singly.
uint64_t hashOf(const uint8_t* p, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        // Copied rather than cast, since p need not be aligned for a 64-bit read.
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x100000001b3ull;
        // In a product the low bits depend on low bits alone, so the high ones are folded down
        // before the next word.
        h ^= h >> 29;
    }
    for (; n > 0; ++p, --n)
        h = (h ^ *p) * 0x100000001b3ull;
    return h;
}

// Rounds up, so a last partial point counts: 0 frames give 0 points, 256 give 1, 257 give 2.
int64_t finestPoints(int64_t frames)
{
    return (frames + WaveformSummary::finestFrames - 1) / WaveformSummary::finestFrames;
}

std::filesystem::path cacheFolder()
{
    return fnd::Paths::caches() / "Waveforms";
}

// Two paths with the same hash share a name. The path stored inside tells them apart, and the file
// then holds whichever was written last.
std::string cacheFileFor(const std::string& path)
{
    char name[32];
    // 16 digits, 6 characters of ending and the terminator make 23 bytes, within the 32.
    std::snprintf(name, sizeof name, "%016llx.peaks",
                  static_cast<unsigned long long>(
                      hashOf(reinterpret_cast<const uint8_t*>(path.data()), path.size())));
    return (cacheFolder() / name).string();
}

// Summaries still held somewhere, by absolute path.
std::mutex registryMutex;
// Weak, so an entry does not keep its summary alive. Used only under registryMutex.
std::map<std::string, std::weak_ptr<const WaveformSummary>> registry;
// One decode at a time: a file asked for twice is decoded once, and each decode already uses
// the cores.
std::mutex loadMutex;

// The largest of `peak` and the magnitudes of n samples `stride` apart; NaN is passed over.
float peakOf(const float* s, int64_t n, int64_t stride, float peak)
{
    // Interleaved samples take this plain loop. std::max returns its first argument when the
    // comparison is false, as it is with NaN, so `peak` must stay first.
    if (stride != 1) {
        for (int64_t i = 0; i < n; ++i)
            peak = std::max(peak, std::fabs(s[i * stride]));
        return peak;
    }
    int64_t i = 0;
#ifdef __SSE2__
    // maxps(|x|, m) keeps m where x is NaN, as std::max(m, |x|) does.
    const __m128 sign = _mm_set1_ps(-0.0f);
    // Two running maxima, so that the two halves of each turn do not wait for one another. Both
    // start from `peak`, so the result cannot fall below it.
    __m128 a = _mm_set1_ps(peak), b = a;
    for (; i + 8 <= n; i += 8) {
        a = _mm_max_ps(_mm_andnot_ps(sign, _mm_loadu_ps(s + i)), a);
        b = _mm_max_ps(_mm_andnot_ps(sign, _mm_loadu_ps(s + i + 4)), b);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_max_ps(a, b));
    for (float v : lanes)
        peak = std::max(peak, v);
#endif
    // The up to 7 samples left over, or all of them without SSE2.
    for (; i < n; ++i)
        peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

// A packet a seek can land on.
struct Landing
{
    int64_t pos = -1; // none
    // The packet's dts, in the stream's time base.
    int64_t timestamp = 0;
};

// Fills the level-0 points of frames [begin, end) of a file, straight from its decoder's
// frames: its own float samples where it gives float, others converted to planar float. Lands
// and counts frames as AudioFileReader does, so the samples are the ones it reads.
class StretchScan
{
public:
    // Holds `finest` by reference: it must outlive the scan and already have a point for each
    // frame that run() is asked for.
    StretchScan(std::string path, std::vector<float>& finest)
        : path(std::move(path)), finest(finest)
    {
    }
    // The layout is a plain C struct that may own an allocated channel map.
    ~StretchScan() { av_channel_layout_uninit(&swrLayout); }

    // Must succeed before landings() or run() is called, as both use the stream and decoder set
    // here.
    fnd::Status open()
    {
        std::string error;
        fmt = ff::openInput(path, error);
        if (!fmt) return fnd::Status::failure(error);
        index = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0) return fnd::Status::failure("no audio stream in " + path);
        stream = fmt->streams[index];
        // Lets the demuxer drop packets of other streams, such as cover art. The loops still check
        // stream_index.
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            if (int(i) != index) fmt->streams[i]->discard = AVDISCARD_ALL;
        dec = ff::openDecoder(stream, error);
        if (!dec) return fnd::Status::failure(error + " (" + path + ")");
        rate = stream->codecpar->sample_rate;
        if (rate <= 0) return fnd::Status::failure("no sample format in " + path);
        // Some streams do not start at time 0. Subtracting this from a time stamp makes frame 0
        // the stream's start.
        startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        return fnd::Status::success();
    }

    // For an MP3, whose demuxer seeks by reading every packet from the first one on: where
    // the seek to each of `begins` (increasing) lands, found in one pass instead of one per
    // stretch. None for other files. On an opened scan, which it leaves read through.
    std::vector<Landing> landings(const std::vector<int64_t>& begins)
    {
        std::vector<Landing> out(begins.size());
        if (std::strcmp(fmt->iformat->name, "mp3") != 0) return out;
        size_t next = 0;
        while (next < begins.size() && av_read_frame(fmt.get(), packet.get()) >= 0) {
            if (packet->stream_index == index && packet->dts != AV_NOPTS_VALUE) {
                // A packet past the target closes that entry, leaving the last packet at or before
                // it as the landing. With targets 100 and 250 and packets at 0, 90, 180 and 270,
                // the first gets 90 and the second 180. A target before the first packet keeps pos
                // -1, and run() then seeks without help.
                while (next < begins.size() && packet->dts > seekTime(begins[next]))
                    ++next;
                if (next < begins.size() && packet->pos >= 0)
                    out[next] = {packet->pos, packet->dts};
            }
            av_packet_unref(packet.get());
        }
        return out;
    }

    // On an opened scan: fills the points of frames [begin, end), its seek starting at
    // `landing` when there is one.
    fnd::Status run(int64_t begin, int64_t end, Landing landing)
    {
        // The entry's time is never after seekTime(begin), so the backward seek below may choose
        // it.
        if (landing.pos >= 0)
            av_add_index_entry(stream, landing.pos, landing.timestamp, 0, 0, AVINDEX_KEYFRAME);
        const int64_t ts = seekTime(begin);
        // The upper limit is ts itself, so the seek may land early but not late. With begin 0
        // nothing is sought and reading goes on from where the file stands, so the scan must be
        // freshly opened, not one that landings() has read through.
        bool syncToPts =
            begin > 0 && avformat_seek_file(fmt.get(), index, INT64_MIN, ts, ts, 0) >= 0;
        if (begin > 0 && !syncToPts && !restart()) return cannot("seek in");
        int64_t pos = 0;
        bool demuxEnded = false;
        while (pos < end) {
            // Takes frames out until the decoder asks for input, and only then reads another
            // packet.
            int rc = avcodec_receive_frame(dec.get(), frame.get());
            if (rc == AVERROR(EAGAIN)) {
                if (demuxEnded) break;
                rc = av_read_frame(fmt.get(), packet.get());
                if (rc < 0) {
                    demuxEnded = true;
                    // A null packet starts draining, so the decoder hands out the frames it still
                    // holds before AVERROR_EOF.
                    avcodec_send_packet(dec.get(), nullptr);
                    continue;
                }
                // A damaged packet is skipped, as players do.
                if (packet->stream_index == index) avcodec_send_packet(dec.get(), packet.get());
                av_packet_unref(packet.get());
                continue;
            }
            // Ending before `end` is no error: the points not reached keep their 0.
            if (rc == AVERROR_EOF) break;
            if (rc < 0)
                return fnd::Status::failure("cannot decode " + path + ": " + ff::errorText(rc));
            // Only the first frame after a seek is placed by its time stamp. Later ones are placed
            // by counting samples, so rounding in the time stamps cannot open gaps or overlaps.
            if (syncToPts) {
                if (frame->pts == AV_NOPTS_VALUE) {
                    // No time stamps: from the first sample on, counting.
                    av_frame_unref(frame.get());
                    if (!restart()) return cannot("seek in");
                    // Packets may already have run out while the time stamp was awaited. The file
                    // is now read from the top, so that end no longer holds.
                    syncToPts = demuxEnded = false;
                    pos = 0;
                    continue;
                }
                // From stream time to frames: with time base 1/1000, start 0 and 48 kHz, a pts of
                // 1500 becomes frame 72000.
                pos = av_rescale_q(frame->pts - startTime, stream->time_base, AVRational{1, rate});
                syncToPts = false;
            }
            const int64_t n = frame->nb_samples;
            // Cuts away what lies outside [begin, end). With begin 1024000, pos 1023500 and n
            // 1024, the first sample taken is 500. A frame wholly before begin gives first = last
            // = n and is skipped, though it still advances pos.
            const int64_t first = std::clamp<int64_t>(begin - pos, 0, n);
            const int64_t last = std::clamp<int64_t>(end - pos, 0, n);
            if (last > first)
                if (fnd::Status s = take(pos, first, last); !s) return s;
            pos += n;
            av_frame_unref(frame.get());
        }
        return fnd::Status::success();
    }

private:
    // Half a second early, so the decoder is primed at `begin`.
    int64_t seekTime(int64_t begin) const
    {
        // At 48 kHz, begin 960000 becomes frame 936000, or 19500 in a time base of 1/1000, to
        // which the stream's start is added.
        return startTime + av_rescale_q(begin - rate / 2, AVRational{1, rate}, stream->time_base);
    }

    fnd::Status cannot(const std::string& what)
    {
        return fnd::Status::failure("cannot " + what + " " + path);
    }

    // Goes back to the file's start, by time or, where the format cannot do that, by byte
    // position. The caller must set pos to 0 itself.
    bool restart()
    {
        if (avformat_seek_file(fmt.get(), -1, INT64_MIN, 0, INT64_MAX, 0) < 0 &&
            av_seek_frame(fmt.get(), -1, 0, AVSEEK_FLAG_BYTE) < 0)
            return false;
        // Drops what the decoder holds from the old position. A drained decoder also takes no
        // packets until it is flushed.
        avcodec_flush_buffers(dec.get());
        return true;
    }

    // Samples [first, last) of the frame, whose first sample is the file's frame `pos`.
    fnd::Status take(int64_t pos, int64_t first, int64_t last)
    {
        const AVFrame* f = frame.get();
        const int channels = f->ch_layout.nb_channels;
        // Guards the fixed arrays of plane pointers here and in convert(), which relies on this
        // check.
        if (channels <= 0 || channels > maxChannels)
            return fnd::Status::failure("bad channel count in " + path);
        const float* planes[maxChannels];
        int64_t stride = 1;
        if (f->format == AV_SAMPLE_FMT_FLTP) {
            for (int c = 0; c < channels; ++c)
                planes[c] = reinterpret_cast<const float*>(f->extended_data[c]);
        } else if (f->format == AV_SAMPLE_FMT_FLT) {
            // Interleaved: channel c starts at sample c and steps by the channel count, so stereo
            // reads 0, 2, 4 and 1, 3, 5.
            for (int c = 0; c < channels; ++c)
                planes[c] = reinterpret_cast<const float*>(f->extended_data[0]) + c;
            stride = channels;
        } else {
            if (fnd::Status s = convert(); !s) return s;
            for (int c = 0; c < channels; ++c)
                planes[c] = converted.data() + size_t(c) * size_t(f->nb_samples);
        }
        constexpr int64_t bin = WaveformSummary::finestFrames;
        // Walks the frame point by point. With pos 1000 and first 0, samples 0 to 23 go to point 3
        // (frames 768 to 1023), 24 to 279 to point 4, and so on. As first is at least begin - pos,
        // the index is not negative even if pos is.
        for (int64_t i = first; i < last;) {
            const int64_t point = (pos + i) / bin;
            const int64_t stop = std::min(last, (point + 1) * bin - pos);
            // Starts from the stored value, because a point's 256 frames may be spread over
            // several decoded frames.
            float peak = finest[size_t(point)];
            for (int c = 0; c < channels; ++c)
                peak = peakOf(planes[c] + i * stride, stop - i, stride, peak);
            // Float samples can exceed full scale. The cap keeps the 0..1 range, without which
            // fromCacheFile() would refuse the stored peaks.
            finest[size_t(point)] = std::min(peak, 1.0f);
            i = stop;
        }
        return fnd::Status::success();
    }

    // The whole frame as planar float, into `converted`.
    fnd::Status convert()
    {
        const AVFrame* f = frame.get();
        int rc = 0;
        // Makes a new converter when the sample format or layout differs from the one it was built
        // for, since both may change within a file.
        if (!swr || f->format != swrFormat ||
            av_channel_layout_compare(&f->ch_layout, &swrLayout) != 0) {
            av_channel_layout_uninit(&swrLayout);
            // A frame may give a channel count without saying which speakers they are; the default
            // layout for that count then stands in.
            if (f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_copy(&swrLayout, &f->ch_layout);
            else
                av_channel_layout_default(&swrLayout, f->ch_layout.nb_channels);
            SwrContext* raw = nullptr;
            // Output settings come before input ones. Layout and rate are the same on both sides,
            // so only the sample format changes and as many samples come out as go in.
            rc = swr_alloc_set_opts2(&raw, &swrLayout, AV_SAMPLE_FMT_FLTP, rate, &swrLayout,
                                     AVSampleFormat(f->format), rate, 0, nullptr);
            // Takes ownership before swr_init(), so a failed converter is freed too.
            swr.reset(raw);
            if (rc >= 0) rc = swr_init(raw);
            swrFormat = rc >= 0 ? f->format : -1;
        }
        if (rc >= 0) {
            // One plane after another, nb_samples each: two channels of 1024 need 2048 floats, the
            // second starting at 1024. take() finds the planes by the same sum.
            converted.resize(size_t(f->nb_samples) * size_t(f->ch_layout.nb_channels));
            uint8_t* out[maxChannels];
            for (int c = 0; c < f->ch_layout.nb_channels; ++c)
                out[c] = reinterpret_cast<uint8_t*>(converted.data() + size_t(c) * f->nb_samples);
            rc = swr_convert(swr.get(), out, f->nb_samples,
                             const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        }
        if (rc < 0)
            return fnd::Status::failure("cannot convert the samples of " + path + ": " +
                                        ff::errorText(rc));
        return fnd::Status::success();
    }

    static constexpr int maxChannels = 64;
    std::string path;
    std::vector<float>& finest;
    ff::Input fmt;
    int index = -1;
    AVStream* stream = nullptr;
    ff::Codec dec;
    ff::Frame frame = ff::makeFrame();
    ff::Packet packet = ff::makePacket();
    int rate = 0;
    int64_t startTime = 0;
    ff::Resampler swr;
    // Input format `swr` was built for; -1 when there is none fit for use.
    int swrFormat = -1;
    AVChannelLayout swrLayout{};
    std::vector<float> converted;
};

} // namespace

fnd::Result<std::shared_ptr<const WaveformSummary>> WaveformSummary::load(const std::string& path)
{
    using R = fnd::Result<std::shared_ptr<const WaveformSummary>>;
    std::error_code ec;
    // Normalized as text, so "a/../b.wav" and "b.wav" share one entry. Symbolic links are not
    // resolved, so a link and its target are kept separately.
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    struct stat st = {};
    if (ec || ::stat(absolute.c_str(), &st) != 0)
        return R::failure("cannot read " + path + ": " + std::strerror(ec ? ec.value() : errno));
    if (!S_ISREG(st.st_mode)) return R::failure("cannot read " + path + ": not a file");
    // Taken once, before any reading, and used for the registry and the cache file alike. A file
    // changed later gets another identity on the next call and no longer matches.
    const Identity id{absolute, uint64_t(st.st_size),
                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};

    // An entry whose summary has died or belongs to another state of the file counts as absent;
    // the end of load() overwrites it.
    auto registered = [&]() -> std::shared_ptr<const WaveformSummary> {
        std::lock_guard lock(registryMutex);
        auto it = registry.find(absolute);
        if (it == registry.end()) return nullptr;
        auto s = it->second.lock();
        return s && s->identity == id ? s : nullptr;
    };
    if (auto s = registered()) return s;
    const std::string cacheFile = cacheFileFor(absolute);
    // Tried without loadMutex, so a file already in the cache need not wait for a long decode of
    // another.
    std::shared_ptr<const WaveformSummary> summary = fromCacheFile(cacheFile, id);
    if (!summary) {
        std::lock_guard serial(loadMutex);
        // Another load may have stored it meanwhile.
        if (auto s = registered()) return s;
        // Needed besides the registry check: the other load releases loadMutex before it registers
        // its summary, so the cache file may be there first.
        summary = fromCacheFile(cacheFile, id);
        if (!summary) {
            auto scanned = scanFile(id);
            if (!scanned) return R::failure(scanned.message());
            summary = *scanned;
            fnd::Status s = fnd::FileManager::createDirectories(cacheFolder());
            if (s)
                s = fnd::FileManager::writeFileAtomically(cacheFile, summary->cacheBytes(),
                                                          fnd::FileManager::Flush::BySystem);
            // Failing to store costs only a new decode later, so the summary is still returned.
            if (!s) fnd::log("waveform of " + path + " not kept: " + s.message());
        }
    }

    std::lock_guard lock(registryMutex);
    // Sweeps out entries whose summaries have gone, so the map does not grow with each file ever
    // opened.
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
    // The result still has `points` entries, all 0. Without frames there are no bins either, and
    // the index limits below would have no valid value.
    if (!std::isfinite(startSeconds) || !std::isfinite(endSeconds) ||
        !(endSeconds > startSeconds) || frameCount == 0)
        return out;
    const double first = startSeconds * rate;
    const double length = (endSeconds - startSeconds) * rate;
    // Frames per output point, which picks the level. At 48 kHz, 20 s over 1000 points is 960
    // frames, so level 1 (512) is used, as level 2 (1024) would be too coarse.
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
        // Both edges come from p rather than a running sum, so errors do not add up over a wide
        // view.
        const double a = first + length * p / points;
        const double b = first + length * (p + 1) / points;
        if (b <= 0 || a >= total) continue;
        const int64_t f0 = std::llround(std::clamp(a, 0.0, total));
        const int64_t f1 = std::llround(std::clamp(b, 0.0, total));
        // A start rounded up to the file's end would index one past the last bin: of 512 frames,
        // 512 / 256 = 2 is cut to 1.
        const int64_t i0 = std::min(f0 / binFrames, count - 1);
        // The end rounds up and at least one bin is taken, so max_element never gets an empty
        // range. Frames 300 to 600 at level 0 use bins 1 and 2, and so also see frames 256 to 767.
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
    // The constructor is private, which rules out std::make_shared.
    auto s = std::shared_ptr<WaveformSummary>(new WaveformSummary);
    s->identity = id;
    s->channelCount = (*opened)->channels();
    s->rate = (*opened)->sampleRate();
    s->frameCount = (*opened)->frames();
    // Only these figures were needed, so the reader is let go before the scans open the file
    // themselves.
    opened->reset();
    const int64_t points = finestPoints(s->frameCount);
    std::vector<float> finest(size_t(points), 0.0f);

    // Stretches of at least a minute each, on up to eight threads, each with its own decoder.
    const int64_t minute = int64_t(s->rate) * 60;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The inner max keeps the upper limit at 1 or more even for a file without points, as
    // std::clamp requires. At five and a half minutes on four cores, 5 is cut to 4 parts; 150
    // seconds make 2.
    const int64_t parts =
        std::clamp<int64_t>(s->frameCount / std::max<int64_t>(1, minute), 1,
                            std::max<int64_t>(1, std::min<int64_t>({8, cores, points})));
    // Divides in points and only then multiplies to frames, so no two threads write the same
    // point. 33751 points in 3 parts start at points 0, 11250 and 22500, the second being frame
    // 2880000.
    auto firstFrame = [&](int64_t p) { return p * points / parts * finestFrames; };
    std::vector<int64_t> begins;
    for (int64_t p = 1; p < parts; ++p)
        begins.push_back(firstFrame(p));
    std::vector<Landing> landings(begins.size());
    if (!begins.empty()) {
        // Used up by finding the landings; each part, the first included, opens a scan of its own.
        StretchScan first(id.path, finest);
        if (fnd::Status opened = first.open(); !opened) return R::failure(opened.message());
        landings = first.landings(begins);
    }
    // Sized before the threads start, so each part can write its own element without a lock.
    std::vector<fnd::Status> results(size_t(parts), fnd::Status::success());
    auto scanPart = [&](int64_t p) {
        // The last part's end is rounded up to a whole point and may lie past the file's last
        // frame.
        const int64_t last = std::min(firstFrame(p + 1), s->frameCount);
        StretchScan scan(id.path, finest);
        fnd::Status& result = results[size_t(p)];
        result = scan.open();
        if (result)
            result = scan.run(firstFrame(p), last, p > 0 ? landings[size_t(p - 1)] : Landing{});
    };
    std::vector<std::thread> threads;
    for (int64_t p = 1; p < parts; ++p)
        threads.emplace_back(scanPart, p);
    // The calling thread does the first part, so there is one thread fewer than parts.
    scanPart(0);
    // All must be joined before the results are read, `finest` is moved or a failure returns, as
    // the threads hold references to these locals.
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
    // Halves until one point is left: 5, 3, 2, 1. An odd last point is carried up alone. An empty
    // level 0 stays the only level.
    while (levelPeaks.back().size() > 1) {
        const std::vector<float>& below = levelPeaks.back();
        std::vector<float> level((below.size() + 1) / 2);
        for (size_t i = 0; i < level.size(); ++i)
            level[i] =
                2 * i + 1 < below.size() ? std::max(below[2 * i], below[2 * i + 1]) : below[2 * i];
        // May reallocate the outer vector and leave `below` dangling, so it comes last in the
        // turn.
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
    // Covers the header, path and peaks but not itself, so it is computed before the vector grows
    // to take it.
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
    // Besides finding stale files, this bounds the sums below: at most 2^40 frames make 2^32
    // points, or 2^34 bytes.
    if (std::memcmp(h.magic, magic, sizeof magic) != 0 || h.version != formatVersion ||
        h.pathBytes != id.path.size() || h.size != id.size || h.modified != id.modified ||
        h.channels < 1 || h.channels > 1024 || h.rate < 1 || h.frames < 0 || h.frames > maxFrames ||
        h.finestFrames != finestFrames)
        return nullptr;

    // Nothing past the size these fields give is read.
    const size_t points = size_t(finestPoints(h.frames));
    const size_t expected = sizeof h + h.pathBytes + points * sizeof(float) + sizeof(uint64_t);
    std::error_code ec;
    // Compared before allocating, so a damaged frame count cannot ask for a huge buffer.
    if (std::filesystem::file_size(file, ec) != expected || ec) return nullptr;
    std::vector<uint8_t> bytes(expected);
    std::memcpy(bytes.data(), &h, sizeof h);
    if (!in.read(reinterpret_cast<char*>(bytes.data() + sizeof h),
                 std::streamsize(expected - sizeof h)))
        return nullptr;
    uint64_t hash = 0;
    std::memcpy(&hash, bytes.data() + expected - sizeof hash, sizeof hash);
    if (hash != hashOf(bytes.data(), expected - sizeof hash)) return nullptr;
    // Catches another path of the same length whose hash gave the same file name.
    if (std::memcmp(bytes.data() + sizeof h, id.path.data(), h.pathBytes) != 0) return nullptr;

    std::vector<float> finest(points);
    if (points > 0)
        std::memcpy(finest.data(), bytes.data() + sizeof h + h.pathBytes, points * sizeof(float));
    // NaN fails both comparisons and is refused as well.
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
