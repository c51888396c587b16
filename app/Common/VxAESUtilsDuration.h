#pragma once

#include <cstdint>
#include <functional>
#include <string>

// How long the media at a path plays, in seconds (0 when it holds none). This floor links no
// media library: it is handed the measure, VxMediaDuration::of of the engine floor.
using VxMediaLength = std::function<double(const std::string& path)>;

// Clock texts of durations; the media's durations are measured on the engine floor
// (Engine/VxMediaDuration.h). VxAESUtils is a namespace: the date and cipher operations of the
// same name live with the server client.
namespace VxAESUtils {

// The whole seconds every clock text shows: the time rounded to the nearest millisecond, then
// cut, so that a play time of 0.9999999 s shows a second. 0 for what is not finite.
int64_t clockSeconds(double seconds);
// List text: 00:SS below a minute, MM:SS below an hour, HH:MM:SS from an hour on.
std::string audioDurationString(double seconds);
// Editor text: always HH:MM:SS.
std::string audioEditDurationString(double seconds);

} // namespace VxAESUtils

class VxAudioUtils
{
public:
    // The path itself when nothing exists there, else the first free path of
    // name(1).ext, name(2).ext ... in the same folder (no dot for a name without extension).
    static std::string getUnrepeatedFileName(const std::string& path);
};
