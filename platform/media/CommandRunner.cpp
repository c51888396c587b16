/*
 * Starts an external program, waits for it on the calling thread and reports how it ended. A
 * ProgramStop shared with another thread knows the child's id between adopt() and release(), so
 * that stop() can kill it meanwhile. runFfmpeg() builds on this, adding input limits to the
 * arguments and logging to the caches folder.
 */
#include "media/CommandRunner.h"

#include "media/Ffmpeg.h"

#include "foundation/Paths.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace media {

void ProgramStop::stop()
{
    std::lock_guard guard(lock);
    requested = true;
    // 0 means no child; kill() with 0 would signal the whole process group.
    if (running > 0) kill(running, SIGKILL);
}

bool ProgramStop::stopped() const
{
    std::lock_guard guard(lock);
    return requested;
}

void ProgramStop::adopt(pid_t pid)
{
    std::lock_guard guard(lock);
    running = pid;
    // A stop() that came before the child existed takes effect here.
    if (requested) kill(pid, SIGKILL);
}

void ProgramStop::release()
{
    std::lock_guard guard(lock);
    running = 0;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& logPath, ProgramStop* stop)
{
    ProgramRun run;
    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(program);
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The pointers lead into `args`, so they are taken only once it is complete; a growing vector
    // could move the strings.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const char* log = logPath.empty() ? "/dev/null" : logPath.c_str();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log, O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // Actions run in the order added, so stderr follows stdout into the log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp() returns the error number itself.
    if (rc != 0) {
        run.message = "cannot start " + program + ": " + std::strerror(rc);
        return run;
    }
    run.started = true;

    if (stop) {
        stop->adopt(pid);
        // Wait without reaping, so that a stop never reaches another process given the same id.
        siginfo_t info{};
        while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        // Has to come before waitpid(), which frees the id for reuse.
        stop->release();
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            run.message = "lost track of " + program + ": " + std::strerror(errno);
            return run;
        }
    }
    // A nonzero exit code sets no message; only an abnormal end does.
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.message = program + " ended by signal " + std::to_string(WTERMSIG(status));
    else
        run.message = program + " ended abnormally";
    return run;
}

std::string ffmpegLogPath()
{
    return (fnd::Paths::caches() / "ffmpeg.log").string();
}

// ffmpeg applies input options to the next "-i", so the limits go right before each one. {"-i",
// "a.wav"} becomes -protocol_whitelist file -format_whitelist (the list) -i a.wav. An "-f" ahead
// of an input drops the format list for that input only.
std::vector<std::string> withInputWhitelists(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args;
    args.reserve(arguments.size() + 8);
    bool formatNamed = false; // the input's demuxer is named by "-f", not chosen by the file
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "-f") formatNamed = true;
        if (a == "-i") {
            args.insert(args.end(), {"-protocol_whitelist", "file"});
            if (!formatNamed) args.insert(args.end(), {"-format_whitelist", ff::kInputFormats});
            formatNamed = false;
            args.push_back(a);
            // Copied together with "-i", so a file named "-f" is not taken for the option.
            if (i + 1 < arguments.size()) args.push_back(arguments[++i]);
            continue;
        }
        args.push_back(a);
    }
    return args;
}

ProgramRun runFfmpeg(const std::vector<std::string>& arguments, ProgramStop* stop)
{
    std::vector<std::string> args = {"-nostdin", "-hide_banner"};
    const auto limited = withInputWhitelists(arguments);
    args.insert(args.end(), limited.begin(), limited.end());
    return runProgram("ffmpeg", args, ffmpegLogPath(), stop);
}

} // namespace media
