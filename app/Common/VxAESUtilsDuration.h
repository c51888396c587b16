#pragma once

#include <cstdint>
#include <string>

// Durations of media files and their clock texts. VxAESUtils is a namespace: the date and
// cipher operations of the same name live with the server client.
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
// The length the platform's simple audio player reports for the address (the rate is not used).
double audioRealDurationSeconds(const std::string& url, double rate);
// The absolute address text made from the path or address (the rate is not used).
std::string audioUrl(const std::string& pathOrUrl, double rate);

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
