/*
 * Builds ffmpeg argument lists from templates, runs them on the calling thread and turns the exit
 * code into success or failure. The public operations make a command with the matching ...Command
 * method, some adjust it for mono sources, and most pass it to one runner that logs under the
 * operation's own prefixes. The WAV conversion runs its command directly because it reports the
 * kind of failure to the user through a shared hint callback. Media information comes from the
 * probe and needs no command.
 */
#include "Engine/VxFfmpegUtils.h"

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "media/CommandRunner.h"
#include "media/FileUrl.h"
#include "media/MediaProbe.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

using media::CommandPiece;
using media::FfmpegCommand;

// Empty until someone sets it, so it is tested before each use; calling an empty std::function
// would throw.
std::function<void(const std::string& hint)> VxFfmpegUtils::showFailureHint;

namespace {

// Log prefixes for one operation: the command itself, a program that did not start, and a run that
// ended without an exit code.
struct Lines
{
    const char* cmd;
    const char* sessionNil;
    const char* returnCodeNil;
};

// Blocks until ffmpeg ends. The checks go from not started to no exit code to the code itself, so
// the first two failures get their own log line, while a plain nonzero code returns false without
// one.
bool run(const FfmpegCommand& cmd, const Lines& lines, media::ProgramStop* stop = nullptr)
{
    fnd::log(std::string(lines.cmd) + cmd.text);
    const media::ProgramRun r = media::runFfmpeg(cmd.arguments, stop);
    if (!r.started) {
        fnd::log(std::string(lines.sessionNil) + cmd.text);
        return false;
    }
    if (!r.exitCode) {
        fnd::log(std::string(lines.returnCodeNil) + cmd.text);
        return false;
    }
    return r.succeeded();
}

// ffmpeg spreads a mono source over two channels 3 dB down; the app plays mono at full level on
// both, so a two-channel command on a mono source copies the channel instead.
FfmpegCommand withMonoAtFullLevel(FfmpegCommand cmd, const std::string& input)
{
    auto& args = cmd.arguments;
    const auto ac = std::find(args.begin(), args.end(), "-ac");
    // The command is left alone unless "-ac" is followed by exactly "2". The middle test keeps the
    // last one from reading past the end when "-ac" is the final argument.
    if (ac == args.end() || ac + 1 == args.end() || *(ac + 1) != "2") return cmd;
    const auto info = media::probe(input);
    const media::StreamInfo* audio = info ? info.value().firstAudio() : nullptr;
    if (!audio || audio->channels != 1) return cmd;
    // ffmpeg applies options to the next file named, so the filter has to stand before the output,
    // which must be the last argument: "-ar 44100 out.wav" becomes "-ar 44100 -af pan=...
    // out.wav". The commands sent through here must have no "-af" of their own, as ffmpeg would
    // use only one of the two.
    args.insert(args.end() - 1, {"-af", "pan=stereo|c0=c0|c1=c0"});
    // The text is for the log only; ffmpeg receives the arguments, so this note cannot change the
    // run.
    cmd.text += " (mono source copied to both channels)";
    return cmd;
}

const std::map<std::string, std::map<std::string, std::string>>& formatTable()
{
    // A new format needs all four inner keys, because audioFormatConvertCommand reads them with
    // at(), which throws on a missing one.
    static const std::map<std::string, std::map<std::string, std::string>> table = {
        {"mp3", {{"encode", "mp3"}, {"sample", "44100"}, {"bitrate", "192"}, {"channel", "2"}}},
    };
    return table;
}

} // namespace

bool VxFfmpegUtils::runCmd(const std::string& cmd)
{
    return runCmd(FfmpegCommand::fromText(cmd));
}

bool VxFfmpegUtils::runCmd(const FfmpegCommand& cmd, media::ProgramStop* stop)
{
    return run(
        cmd,
        {"runCmd cmd:", "runCmd session nil in runCmd:", "runCmd getReturnCode nil in runCmd:"},
        stop);
}

FfmpegCommand VxFfmpegUtils::reduceNoiseCommand(const std::string& input, const std::string& output,
                                                int highpass, int lowpass)
{
    // The pieces fill the placeholders in order. The quotes keep the filter chain, which contains
    // blanks, as one argument. With highpass 200 and lowpass 3000, mainly the sound between 200
    // and 3000 Hz is kept; swapping the two would cut nearly everything.
    return FfmpegCommand::fromTemplate(
        "-y -i %@ -af \"highpass=f=%d, lowpass=f=%d, volume=1.5\" %@",
        {CommandPiece::path(input), CommandPiece::number(highpass), CommandPiece::number(lowpass),
         CommandPiece::path(output)});
}

bool VxFfmpegUtils::reduceNoise(const std::string& inputUrl, const std::string& outputUrl,
                                int highpass, int lowpass)
{
    return run(reduceNoiseCommand(media::pathOfFileUrl(inputUrl), media::pathOfFileUrl(outputUrl),
                                  highpass, lowpass),
               {"reduceNoise cmd:", "reduceNoise session nil in reduceNoise:",
                "reduceNoise getReturnCode nil in reduceNoise:"});
}

std::optional<FfmpegCommand> VxFfmpegUtils::audioFormatConvertCommand(const std::string& input,
                                                                      const std::string& output,
                                                                      const std::string& format)
{
    const auto entry = formatTable().find(format);
    // An unknown format is found out here, before any program runs, and audioFormatConvert turns
    // it into a logged false.
    if (entry == formatTable().end()) return std::nullopt;
    const auto& s = entry->second;
    // The "k" is joined to the bitrate piece, so "192" reaches ffmpeg as "-ab 192k".
    return FfmpegCommand::fromTemplate(
        "-y -i %@ -c:a %@ -ar %@ -ab %@k -ac %@ %@",
        {CommandPiece::path(input), CommandPiece::text(s.at("encode")),
         CommandPiece::text(s.at("sample")), CommandPiece::text(s.at("bitrate")),
         CommandPiece::text(s.at("channel")), CommandPiece::path(output)});
}

bool VxFfmpegUtils::audioFormatConvert(const std::string& input, const std::string& output,
                                       const std::string& format)
{
    const auto cmd = audioFormatConvertCommand(input, output, format);
    if (!cmd) {
        fnd::log("audioFormatConvert format not support:" + format);
        return false;
    }
    return run(withMonoAtFullLevel(*cmd, input),
               {"audioFormatConvert cmd:", "session nil in audioFormatConvert:",
                "getReturnCode nil in audioFormatConvert:"});
}

FfmpegCommand VxFfmpegUtils::convertMusicToWaveFileCommand(const std::string& input,
                                                           const std::string& output)
{
    // Unlike the other templates this one has no "-y", so callers have to choose an output path
    // that is not yet taken.
    return FfmpegCommand::fromTemplate("-i %@ -acodec pcm_s16le -ac 2 -ar 44100 %@",
                                       {CommandPiece::path(input), CommandPiece::path(output)});
}

void VxFfmpegUtils::convertMusicToWaveFile(
    const std::string& input, const std::string& output,
    const std::function<void(bool, const std::string&)>& completion)
{
    const FfmpegCommand cmd =
        withMonoAtFullLevel(convertMusicToWaveFileCommand(input, output), input);
    // Calls the program directly instead of through run(), whose bool could not tell the three
    // failures apart for the hint.
    const media::ProgramRun r = media::runFfmpeg(cmd.arguments);
    if (r.succeeded()) {
        if (completion) completion(true, "ok");
        return;
    }
    std::string hint;
    if (!r.started) {
        fnd::log("runCmd session nil in convertMusicToWaveFile:" + cmd.text);
        hint = "FFmpegKit.execute session is nil";
    } else if (!r.exitCode) {
        fnd::log("runCmd getReturnCode nil in convertMusicToWaveFile:" + cmd.text);
        hint = "FFmpegKit.execute returnCode is nil";
    } else {
        hint = "FFmpegKit.execute returnCode is false";
    }
    fnd::log(hint);
    // Runs on the calling thread, and the hint belongs to the main thread, so the caller's thread
    // matters here.
    if (showFailureHint) showFailureHint(hint);
}

std::optional<VxMediaInformation> VxFfmpegUtils::getMediaInfo(const std::string& path)
{
    const double started = fnd::now();
    auto probed = media::probe(path);
    fnd::log("getMediaInfo probe time: " + std::to_string(fnd::now() - started) + " s");
    fnd::log("getMediaInfo path: " + path);
    if (!probed) {
        fnd::log("getMediaInfo duration: (none)");
        fnd::log("getMediaInfo format: (none)");
        fnd::log("getMediaInfo longFormat: (none)");
        return std::nullopt;
    }
    char seconds[64];
    // "%f" writes six decimals, so 3 seconds becomes "3.000000".
    std::snprintf(seconds, sizeof seconds, "%f", probed->duration);
    VxMediaInformation info;
    info.duration = seconds;
    info.format = probed->formatName;
    info.longFormat = probed->formatLongName;
    info.size = std::to_string(probed->size);
    // The fields are optional, but all of them were set just above, so they can be dereferenced
    // here.
    fnd::log("getMediaInfo duration: " + *info.duration);
    fnd::log("getMediaInfo format: " + *info.format);
    fnd::log("getMediaInfo longFormat: " + *info.longFormat);
    return info;
}
