#pragma once

#include <optional>
#include <string>

class VxAudioTools
{
public:
    // With `ffmpegFirst`, tries the ffmpeg conversion with the lower-cased format first; else,
    // or when that fails, the table converter with the format as given.
    static bool convertAudio(const std::string& source, const std::string& destination,
                             const std::string& format, bool ffmpegFirst);
    // Converts the file into a free name "<base>.<format>" (or "<base>(n).<format>") in
    // Documents, trying both converters; the new path, or nothing when both fail.
    static std::optional<std::string> convertToFreeFile(const std::string& source,
                                                        const std::string& format);
};
