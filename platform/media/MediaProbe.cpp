/*
 * Opens a media file through FFmpeg and copies its container facts, streams and tags into a
 * ProbeInfo that holds no pointer into the open input. The streams are listed in container order,
 * then the tags are merged, and last the sound's length is counted. The two lookups on ProbeInfo
 * return pointers into its own list, so they hold only while that ProbeInfo lives and the list is
 * unchanged.
 */
#include "media/MediaProbe.h"

#include "media/Ffmpeg.h"

#include "foundation/Utf8.h"

namespace media {

const StreamInfo* ProbeInfo::firstAudio() const
{
    for (const StreamInfo& s : streams)
        if (s.kind == StreamInfo::Kind::Audio) return &s;
    return nullptr;
}

const StreamInfo* ProbeInfo::firstVideo() const
{
    for (const StreamInfo& s : streams)
        if (s.kind == StreamInfo::Kind::Video && !s.attachedPicture) return &s;
    return nullptr;
}

fnd::Result<ProbeInfo> probe(const std::string& path)
{
    std::string error;
    ff::Input fmt = ff::openInput(path, error);
    if (!fmt) return fnd::Result<ProbeInfo>::failure(error);
    ProbeInfo info;
    // Counted in AV_TIME_BASE units, a million a second, so 2500000 becomes 2.5; an unknown
    // duration stays 0.
    if (fmt->duration != AV_NOPTS_VALUE) info.duration = double(fmt->duration) / AV_TIME_BASE;
    info.formatName = fmt->iformat->name ? fmt->iformat->name : "";
    info.formatLongName = fmt->iformat->long_name ? fmt->iformat->long_name : "";
    info.size = fmt->pb ? avio_size(fmt->pb) : 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        const AVCodecParameters* par = st->codecpar;
        StreamInfo s;
        s.codecName = avcodec_get_name(par->codec_id);
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            s.kind = StreamInfo::Kind::Audio;
            s.sampleRate = par->sample_rate;
            s.channels = par->ch_layout.nb_channels;
        } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            s.kind = StreamInfo::Kind::Video;
            s.width = par->width;
            s.height = par->height;
            s.attachedPicture = st->disposition & AV_DISPOSITION_ATTACHED_PIC;
        }
        info.streams.push_back(s);
    }
    // emplace keeps a key that is already there, so the order of the calls decides: the file's own
    // title wins over the audio stream's.
    auto addTags = [&](const AVDictionary* dict) {
        const AVDictionaryEntry* e = nullptr;
        while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)))
            info.tags.emplace(fnd::utf8OrLatin1(e->key), fnd::utf8OrLatin1(e->value));
    };
    addTags(fmt->metadata);
    const int audio = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A negative index means there is no audio stream, and audioDuration stays 0.
    if (audio >= 0) {
        const AVStream* st = fmt->streams[audio];
        addTags(st->metadata);
        if (st->codecpar->sample_rate > 0)
            info.audioDuration =
                double(ff::exactSampleCount(path, fmt.get(), st)) / st->codecpar->sample_rate;
    }
    return info;
}

} // namespace media
