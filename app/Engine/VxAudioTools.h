#pragma once

#include <string>

class VxAudioTools
{
public:
    // With `ffmpegFirst`, tries the ffmpeg conversion with the lower-cased format first; else,
    // or when that fails, the table converter with the format as given.
    static bool convertAudio(const std::string& source, const std::string& destination,
                             const std::string& format, bool ffmpegFirst);
};
