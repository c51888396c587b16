#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace media {

// How a program run ended.
struct ProgramRun
{
    bool started = false;        // false: the program could not be started (see message)
    std::optional<int> exitCode; // none when it ended by a signal
    std::string message;         // why it did not start or did not exit

    bool succeeded() const { return exitCode == 0; }
};

class ProgramStop;

// Runs a program with an argument vector (never through a shell) and waits for it. Standard
// input is closed; standard output and error are appended to `logPath` (discarded when empty).
// A `stop` may end it early. Safe from any thread.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& logPath, ProgramStop* stop = nullptr);

// Ends the programs run under it: stop() kills the one running now and every one started
// later, which then ends by a signal. Safe from any thread.
class ProgramStop
{
public:
    void stop();
    bool stopped() const;

private:
    friend ProgramRun runProgram(const std::string&, const std::vector<std::string>&,
                                 const std::string&, ProgramStop*);
    // The running program's process, until it has ended.
    void adopt(pid_t pid);
    void release();

    mutable std::mutex lock;
    pid_t running = 0;
    bool requested = false;
};

// Where the ffmpeg program's messages go: Library/Caches/ffmpeg.log in the app's home.
std::string ffmpegLogPath();

// The arguments with every input ("-i") limited to the file protocol and, unless "-f" names its
// demuxer, to the demuxers of audio and video containers, as the media readers are.
std::vector<std::string> withInputWhitelists(const std::vector<std::string>& arguments);

// Runs the ffmpeg program with `arguments` (without the program name) limited by
// withInputWhitelists; its messages go to ffmpegLogPath(). The program is "ffmpeg" from PATH.
ProgramRun runFfmpeg(const std::vector<std::string>& arguments, ProgramStop* stop = nullptr);

} // namespace media
