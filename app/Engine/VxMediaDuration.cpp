/*
 * Measures how long media files last and turns the result into the texts and time fields of file
 * models. Every length comes from one probing helper that answers 0 for anything unreadable, and
 * the public functions add a playback rate, formatting or a model around it. The subtitle
 * functions share a helper that joins duration and size, and pass on an empty optional when the
 * model names no source.
 */
#include "Engine/VxMediaDuration.h"

#include "Common/VxTools.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "media/FileUrl.h"
#include "media/MediaProbe.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool isAddress(const std::string& text)
{
    return text.rfind("http://", 0) == 0;
}

// The length of the media at the path or address; 0 when it holds no readable media.
double measure(const std::string& pathOrUrl)
{
    if (pathOrUrl.empty()) return 0;
    auto info = media::probe(pathOrUrl);
    if (!info) return 0;
    // The audio track's length wins over the container's: 9.8 seconds of sound in a 10-second
    // video gives 9.8. A file without audio falls back to the container's length.
    const double d = info->audioDuration > 0 ? info->audioDuration : info->duration;
    // Infinite, NaN and negative lengths all become 0, so callers have one value to test for.
    return std::isfinite(d) && d > 0 ? d : 0;
}

std::string tracksText()
{
    return fnd::Bundle::main().localizedString("Tracks");
}

// duration " | " size of the item's file path, else of its video address; nothing without either.
std::optional<std::string> durationAndSize(const VxFileModel& item)
{
    // A file path that is set wins even when it is empty; the video address is used only when
    // there is no file path at all.
    const std::optional<std::string> source = item.filePath ? item.filePath : item.videoUrl;
    if (!source) return std::nullopt;
    return VxAESUtils::audioDurationFromUrl(*source, 1.0) + " | " + VxTools::fileSizeText(*source);
}

} // namespace

namespace VxAESUtils {

float audioDurationSeconds(const std::string& pathOrUrl)
{
    return static_cast<float>(measure(pathOrUrl));
}

double audioDurationSeconds(const std::string& pathOrUrl, double rate)
{
    // The rate is a playback speed: 90 seconds at 1.5 gives 60. It must not be 0.
    return double(audioDurationSeconds(pathOrUrl)) / rate;
}

std::string audioDurationFromUrl(const std::string& pathOrUrl, double rate)
{
    return audioDurationString(static_cast<float>(audioDurationSeconds(pathOrUrl, rate)));
}

std::string audioEditDurationFromUrl(const std::string& pathOrUrl)
{
    return audioEditDurationString(audioDurationSeconds(pathOrUrl));
}

std::string audioUrl(const std::string& pathOrUrl, double /*rate*/)
{
    if (isAddress(pathOrUrl)) return pathOrUrl;
    std::error_code ec;
    // A relative path is resolved against the current directory; if that fails, the path goes into
    // the URL as given.
    fs::path absolute = fs::absolute(pathOrUrl, ec);
    return media::fileUrl(ec ? pathOrUrl : absolute.string());
}

} // namespace VxAESUtils

namespace VxMediaDuration {

double of(const std::string& pathOrUrl)
{
    return VxAESUtils::audioDurationSeconds(pathOrUrl, 1.0);
}

void initTimeParams(VxFileModel& item)
{
    const bool hasVideo = item.videoFilePath && !item.videoFilePath->empty();
    if (!hasVideo && !item.filePath) {
        fnd::log("ℹ️initTimeParams filePath is nil");
        return;
    }
    // The check above guarantees that filePath is set whenever there is no video path, so both
    // dereferences hold.
    item.initTimeParams(of(hasVideo ? *item.videoFilePath : *item.filePath));
}

VxFileModelPtr makeFromFile(const std::string& path, const std::string& title, VxDataSource source)
{
    const double d = of(path);
    // An exact comparison is enough, since measure() returns a literal 0 for unreadable media and
    // the division by rate 1.0 keeps it.
    if (d == 0) return nullptr;
    auto item =
        VxFileModel::make(title, path, VxAESUtils::audioDurationString(d),
                          VxTools::fileSizeText(path), VxTools::dateText(), {}, false, false);
    // The path is stored as the video path too, which is the one initTimeParams(item) tries first.
    item->videoFilePath = path;
    item->initTimeParams(d);
    item->dataSource = source;
    return item;
}

std::optional<std::string> durationAndSizeText(const VxFileModel& item)
{
    auto text = durationAndSize(item);
    if (text && item.createTime && !item.createTime->empty()) *text += " | " + *item.createTime;
    return text;
}

std::optional<std::string> tracksSubtitle(const VxFileModel& item)
{
    std::optional<std::string> tracks;
    // Number and word are joined without a blank, so the localized word must bring its own. A
    // single track gets no count.
    if (item.trackNum >= 2) tracks = std::to_string(item.trackNum) + tracksText();
    const auto text = durationAndSize(item);
    if (!text) return tracks;
    return tracks ? *tracks + " | " + *text : *text;
}

} // namespace VxMediaDuration
