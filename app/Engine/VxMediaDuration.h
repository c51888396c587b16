#pragma once

#include "Common/VxAESUtilsDuration.h"
#include "Model/VxDataSource.h"
#include "Model/VxFileModel.h"

#include <optional>
#include <string>

// Lengths of media files as the media probe reads them, and the records and texts made of
// them. The floors below measure nothing: they are handed the length, or `VxMediaDuration::of`.
namespace VxAESUtils {

// The media duration in seconds; 0 for a path that holds no readable media.
// A text that begins with "http://" is an address, anything else a local path.
float audioDurationSeconds(const std::string& pathOrUrl);
// That duration divided by the rate.
double audioDurationSeconds(const std::string& pathOrUrl, double rate);
// The list text of the duration divided by the rate.
std::string audioDurationFromUrl(const std::string& pathOrUrl, double rate);
// The editor text of the duration.
std::string audioEditDurationFromUrl(const std::string& pathOrUrl);
// The absolute address text made from the path or address (the rate is not used).
std::string audioUrl(const std::string& pathOrUrl, double rate);

} // namespace VxAESUtils

namespace VxMediaDuration {

// The length a record keeps for the media at the path or address: audioDurationSeconds at
// rate 1.
double of(const std::string& pathOrUrl);
// The item plays its whole file (the video's when it has a video path) from the start of its
// lane; an item without either path stays as it is.
void initTimeParams(VxFileModel& item);
// A complete item for an existing sound file, or nullptr when the file measures 0 seconds.
VxFileModelPtr makeFromFile(const std::string& path, const std::string& title, VxDataSource source);

// Row subtitles of library items
// duration " | " size [" | " createTime], or nothing without a file path or video address.
std::optional<std::string> durationAndSizeText(const VxFileModel& item);
// [tracks " | "] duration " | " size.
std::optional<std::string> tracksSubtitle(const VxFileModel& item);

} // namespace VxMediaDuration
