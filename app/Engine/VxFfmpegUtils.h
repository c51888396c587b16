#pragma once

#include "media/FfmpegCommand.h"

#include <functional>
#include <optional>
#include <string>

namespace media {
class ProgramStop;
}

// What the media probe reports of a file's container, as texts.
struct VxMediaInformation
{
    std::optional<std::string> duration;   // seconds, "3.000000"
    std::optional<std::string> format;     // "mov,mp4,m4a,3gp,3g2,mj2"
    std::optional<std::string> longFormat; // "QuickTime / MOV"
    std::optional<std::string> size;       // bytes
};

// FFmpeg command lines: built from the app's templates, run with the ffmpeg program on the
// calling thread; the return code decides success.
class VxFfmpegUtils
{
public:
    // A complete command text (arguments split at blanks, quotes grouping).
    static bool runCmd(const std::string& cmd);
    // A command built from a template with its pieces (paths stay one argument each); a `stop`
    // may end it early, which fails it.
    static bool runCmd(const media::FfmpegCommand& cmd, media::ProgramStop* stop = nullptr);

    // High-pass and low-pass filters and 1.5 times the volume. The URLs may be file:// texts
    // or plain paths.
    static bool reduceNoise(const std::string& inputUrl, const std::string& outputUrl, int highpass,
                            int lowpass);
    // Only "mp3" is known (44,100 Hz, 192 kbit/s, 2 channels); overwrites the output.
    static bool audioFormatConvert(const std::string& input, const std::string& output,
                                   const std::string& format);
    // 16-bit PCM WAV, 2 channels, 44,100 Hz; an existing output fails. The completion runs at
    // once with true and "ok" on success only; a failure shows the failure hint instead.
    static void
    convertMusicToWaveFile(const std::string& input, const std::string& output,
                           const std::function<void(bool, const std::string&)>& completion);
    static std::optional<VxMediaInformation> getMediaInfo(const std::string& path);

    // The command lines, as run.
    static media::FfmpegCommand reduceNoiseCommand(const std::string& input,
                                                   const std::string& output, int highpass,
                                                   int lowpass);
    static std::optional<media::FfmpegCommand> audioFormatConvertCommand(const std::string& input,
                                                                         const std::string& output,
                                                                         const std::string& format);
    static media::FfmpegCommand convertMusicToWaveFileCommand(const std::string& input,
                                                              const std::string& output);

    // Shows the text to the user; the app delegate sets it at launch (hides the progress
    // overlay and shows a tips hint), tests put an observer in its place. Main thread only.
    static std::function<void(const std::string& hint)> showFailureHint;
};
