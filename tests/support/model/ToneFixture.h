#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Writes a sine tone of the given length with the ffmpeg program; the format follows the
// extension. True when the file was made.
inline bool makeTone(const std::filesystem::path& path, double seconds)
{
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                "\"sine=frequency=440:sample_rate=44100:duration=" +
                                std::to_string(seconds) + "\" -ac 1 \"" + path.string() + "\"";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}
