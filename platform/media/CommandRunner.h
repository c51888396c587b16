#pragma once

#include "foundation/Result.h"

#include <string>
#include <vector>

namespace media {

// Runs a program with an argument vector (never through a shell) and waits for it. Standard
// input is closed; standard output and error are appended to `logPath` (discarded when empty).
// Gives the exit code; a program that cannot be started, or ends by a signal, is a failure.
// Safe from any thread.
fnd::Result<int> runProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& logPath);

// Where the ffmpeg program's messages go: Library/Caches/ffmpeg.log in the app's home.
std::string ffmpegLogPath();

// Runs the ffmpeg program with `arguments` (without the program name); its messages go to
// ffmpegLogPath(). The program is "ffmpeg" from PATH.
fnd::Result<int> runFfmpeg(const std::vector<std::string>& arguments);

} // namespace media
