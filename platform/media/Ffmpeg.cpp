#include "media/Ffmpeg.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

namespace media::ff {

void OutputDeleter::operator()(AVFormatContext* c) const
{
    if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
    avformat_free_context(c);
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void quietLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

Input openInput(const std::string& path, std::string& error)
{
    quietLog();
    // Only this one file (or address) is read: no other protocol, and no demuxer that opens
    // the files a playlist or a list inside it names.
    const bool address = path.rfind("http://", 0) == 0;
    // A local file is opened without blocking and read only when it is a regular file: a FIFO,
    // socket or device would hang the reader. FFmpeg then reads that very file through the
    // descriptor, whatever the name points at by then.
    int fd = -1;
    if (!address) {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = "cannot open " + path + ": " + (fd < 0 ? std::strerror(errno) : "not a regular file");
            if (fd >= 0) ::close(fd);
            return nullptr;
        }
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", address ? "http,tcp" : "file", 0);
    av_dict_set(&options, "format_whitelist", kInputFormats, 0);
    const std::string url = address ? path : "file:/proc/self/fd/" + std::to_string(fd);
    AVFormatContext* raw = nullptr;
    const int rc = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (fd >= 0) ::close(fd);
    if (rc < 0) {
        error = "cannot open " + path + ": " + errorText(rc);
        return nullptr;
    }
    Input input(raw);
    if (int rc = avformat_find_stream_info(raw, nullptr); rc < 0) {
        error = "cannot read streams of " + path + ": " + errorText(rc);
        return nullptr;
    }
    return input;
}

Codec openDecoder(const AVStream* stream, std::string& error, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
        return nullptr;
    }
    Codec ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        error = "out of memory";
        return nullptr;
    }
    int rc = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = std::max(0, threads);
    if (rc >= 0) rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) {
        error = std::string("cannot open decoder ") + codec->name + ": " + errorText(rc);
        return nullptr;
    }
    return ctx;
}

AVChannelLayout layoutOf(const AVCodecParameters* par)
{
    AVChannelLayout layout{};
    if (par->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && par->ch_layout.nb_channels > 0)
        av_channel_layout_copy(&layout, &par->ch_layout);
    else
        av_channel_layout_default(&layout, std::max(1, par->ch_layout.nb_channels));
    return layout;
}

int64_t exactSampleCount(const std::string& path, const AVFormatContext* fmt,
                         const AVStream* stream)
{
    const int rate = stream->codecpar->sample_rate;
    if (rate <= 0) return 0;
    const AVCodecID id = stream->codecpar->codec_id;
    // MPEG audio keeps its encoder delay and padding inside the stream's count, and durations
    // estimated from the bit rate are guesses: both are counted packet by packet.
    const bool mpegAudio = id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP1;
    const bool estimated = fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (!mpegAudio && !estimated && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});

    // Counted once per file version: a long file takes a while to read through, and the
    // waveform, the measuring and the players all open it.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const auto modified = std::filesystem::last_write_time(path, ec);
    using Key = std::tuple<std::string, uintmax_t, int64_t, int>;
    const Key key{path, size, modified.time_since_epoch().count(), stream->index};
    static std::mutex lock;
    static std::map<Key, int64_t> counted;
    if (!ec) {
        std::lock_guard<std::mutex> hold(lock);
        if (auto it = counted.find(key); it != counted.end()) return it->second;
    }

    // A second reader of its own, so the caller's read position stays where it is.
    std::string error;
    Input scan = openInput(path, error);
    if (!scan || stream->index >= int(scan->nb_streams)) return 0;
    Packet packet = makePacket();
    int64_t total = 0;
    int64_t skipped = 0;
    while (av_read_frame(scan.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream->index) {
            total += packet->duration;
            size_t size = 0;
            const uint8_t* skip =
                av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip && size >= 8) skipped += int64_t(AV_RL32(skip)) + AV_RL32(skip + 4);
        }
        av_packet_unref(packet.get());
    }
    const int64_t count =
        std::max<int64_t>(0, av_rescale_q(total, stream->time_base, AVRational{1, rate}) - skipped);
    if (!ec) {
        std::lock_guard<std::mutex> hold(lock);
        counted[key] = count;
    }
    return count;
}

} // namespace media::ff
