#pragma once

// Media files made at test time with the ffmpeg program (lavfi sources).

#include <cstdio>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fixtures {

// Runs ffmpeg with the arguments; true when it exits with 0.
inline bool ffmpeg(std::vector<std::string> args)
{
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A sine tone; `codec` are the output options ({"-c:a", "libmp3lame"}), empty for the default
// of the file name's extension.
inline bool tone(const std::string& path, double seconds, int rate = 44100, int channels = 2,
                 std::vector<std::string> codec = {}, double frequency = 440)
{
    std::vector<std::string> args = {"-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=" + std::to_string(frequency) +
                                         ":sample_rate=" + std::to_string(rate) +
                                         ":duration=" + std::to_string(seconds),
                                     "-ac",
                                     std::to_string(channels)};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(path);
    return ffmpeg(args);
}

// A small H.264 test picture video, with a sine sound track unless `withSound` is false.
// `rotation` (degrees) is stored as the display matrix, as phones do for portrait films.
inline bool video(const std::string& path, double seconds = 2, bool withSound = true,
                  int rotation = 0, int width = 320, int height = 240)
{
    const std::string d = std::to_string(seconds);
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     "testsrc=size=" + std::to_string(width) + "x" +
                                         std::to_string(height) + ":rate=25:duration=" + d};
    if (withSound) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=duration=" + d});
    args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    if (withSound) args.insert(args.end(), {"-c:a", "aac"});
    if (rotation == 0) {
        args.push_back(path);
        return ffmpeg(args);
    }
    // The rotation tag becomes a display matrix only when the streams are copied.
    const std::string plain = path + ".plain.mp4";
    args.push_back(plain);
    const bool ok = ffmpeg(args) && ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0",
                                            "rotate=" + std::to_string(rotation), path});
    std::remove(plain.c_str());
    return ok;
}

// What ffprobe (the program, independent of our reader) says of a file: the format name, then
// per stream "codec_type,codec_name,sample_rate,channels", one line each.
inline std::string ffprobe(const std::string& path)
{
    std::vector<std::string> args = {
        "ffprobe",
        "-v",
        "error",
        "-show_entries",
        "format=format_name:stream=codec_type,codec_name,sample_rate,channels",
        "-of",
        "csv=p=0",
        path};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const bool started =
        posix_spawnp(&pid, "ffprobe", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while (started && (n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    if (started)
        while (waitpid(pid, &status, 0) < 0) {
        }
    return text;
}

// An MPEG-1 Layer III stream read frame by frame from its headers: the first frame's bytes
// (where LAME puts its "Xing" or "Info" tag) and the bit rate in kb/s of every frame after it.
// Stops at the first bytes that are no such frame.
struct Mp3Frames
{
    std::string first;
    std::vector<int> kilobits;
};
inline Mp3Frames mp3Frames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b{std::istreambuf_iterator<char>(in), {}};
    static const int kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    Mp3Frames frames;
    for (size_t at = 0; at + 4 <= b.size();) {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(b[at + i]); };
        // Sync, MPEG-1, Layer III.
        if (byte(0) != 0xff || (byte(1) & 0xfe) != 0xfa) break;
        const int rate = kbps[byte(2) >> 4], hz = rates[(byte(2) >> 2) & 3];
        if (!rate || !hz) break;
        const size_t size = size_t(144 * rate * 1000 / hz + ((byte(2) >> 1) & 1));
        if (at == 0)
            frames.first = b.substr(0, size);
        else
            frames.kilobits.push_back(rate);
        at += size;
    }
    return frames;
}

} // namespace fixtures
