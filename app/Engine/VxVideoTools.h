#pragma once

#include "Model/VxFileModel.h"
#include "foundation/Dispatch.h"
#include "media/FfmpegCommand.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VxAudioGraphCtrl;

namespace media {
class ProgramStop;
}

enum class ffmpeg_Type
{
    remove_audio,
    add_cover,
    combine_video_audio,
    channel_splitting,
    reduce_noise,
};

// Puts new sound under a film: its own sound at its volume and added audio, rendered and
// converted to AAC; the film without its sound; both muxed; an optional cover attached.
// The result or one failure code comes back through `progress`, exactly once per composition:
//   200 "success" with the item; -1 "mix save failed" / "audio convert failed";
//   -2 "remove audio failed"; -3 "add cover failed"; -4 "extract audio failed";
//   -5 "combine video audio failed"; -6 "cancelled" (after cancel()).
// Every step (probing, extracting, mixing, converting, the FFmpeg lines, the first frame) runs on
// a worker; every step's outcome and the one report come back on the main queue. A film whose
// picture the result's container cannot hold as it is (VP8 or Theora in MP4, VP9 in MOV) has
// its picture encoded as H.264. A film without a sound track gets the added sound alone,
// whatever its own volume.
// Main thread only. Make it with std::make_shared: the steps keep it alive while they run.
class VxVideoTools : public std::enable_shared_from_this<VxVideoTools>
{
public:
    using Progress = std::function<void(int code, const std::string& text, VxFileModelPtr item)>;

    virtual ~VxVideoTools() = default;

    virtual void composeVideo(VxFileModelPtr film, const VxFileModelList& audios,
                              std::optional<std::string> coverPath,
                              std::optional<std::string> title, std::optional<std::string> format,
                              Progress progress);
    virtual void extractVideoAudio(VxFileModelPtr film);
    virtual void mixAudios(const VxFileModelList& audios, VxFileModelPtr extra);
    virtual void removeAudio(VxFileModelPtr film);
    virtual void combineVideoAudio();
    virtual void addCover();
    virtual void finishCombine();
    virtual void finishAddCover();
    // Ends the composition under way: its render or conversion and its FFmpeg program stop,
    // every file it made is removed, and then `progress` hears -6 "cancelled". Nothing
    // happens when no composition is under way.
    virtual void cancel();

    // The command lines of the steps.
    static media::FfmpegCommand removeAudioCommand(const std::string& film,
                                                   const std::string& output,
                                                   bool encodePicture = false);
    // Whether a picture in `codec` (the probe's codec name) goes into the silent film (MP4)
    // and into a result of `format` as a copy.
    static bool canCopyPicture(const std::string& codec, const std::string& format);
    static media::FfmpegCommand combineVideoAudioCommand(const std::string& silentFilm,
                                                         const std::optional<std::string>& sound,
                                                         const std::string& output);
    static media::FfmpegCommand addCoverCommand(const std::string& film, const std::string& cover,
                                                const std::string& output);

    std::optional<std::string> mixAudioFilePath;
    std::optional<std::string> removeAudioFilePath;
    std::optional<std::string> combineVideoAudioFilePath;
    std::optional<std::string> addCoverVideoFilePath;
    ffmpeg_Type ffmpegType = ffmpeg_Type::remove_audio;
    std::shared_ptr<fnd::DispatchGroup> group;
    VxFileModelPtr initVideoFileModel;
    VxFileModelList initAudioDataArray;
    std::optional<std::string> audioFilePathFromVideo;
    std::optional<std::string> inputTitle;
    std::optional<std::string> inputFormat;
    std::optional<std::string> coverFilePath;
    bool removeAudioRes = true;
    bool mixAudioRes = true;
    Progress progress;
    // Hears the share of the composition done so far (0 to 1, rising), on the main queue.
    std::function<void(double fraction)> fractionDone;

private:
    // Calls `progress` once per composition; later outcomes of the same one are dropped.
    void report(int code, const std::string& text, VxFileModelPtr item);
    // Documents/<name><ms><suffix>, a fresh name, kept to be removed if the composition is
    // cancelled.
    std::string documentPath(const std::string& prefix, const std::string& suffix);
    void chooseSound(bool filmHasSound);
    void convertMix(const std::string& renderedPath, VxFileModelPtr extra, uint64_t run,
                    std::shared_ptr<fnd::DispatchGroup> g);
    // Runs the command on a worker, then `done` with its outcome on the main queue.
    void runOffMain(media::FfmpegCommand cmd, std::function<void(bool)> done);
    void finish(const std::string& resultPath, bool withFrame, uint64_t run);
    // The share done, from `from` to `to` as a step goes from 0 to 1.
    void stepDone(uint64_t run, double from, double to, double step);
    // A worker step's progress: posts its share and answers false once cancelled.
    std::function<bool(double)> workerProgress(uint64_t run, double from, double to);
    // Removes every file of the cancelled composition and reports it.
    void endCancelled();
    bool current(uint64_t run) const { return run == composition && !reported; }
    // Current and not cancelled: the next step may start.
    bool going(uint64_t run) const { return current(run) && !cancelled; }

    uint64_t composition = 0;
    bool reported = true; // no composition yet
    bool extractFailed = false;
    bool cancelled = false;
    bool extracting = false;
    double shownFraction = 0;
    std::vector<std::string> madeFiles;
    std::shared_ptr<std::atomic<bool>> stopRender;
    std::shared_ptr<media::ProgramStop> stopProgram;
    std::shared_ptr<VxAudioGraphCtrl> mixEngine;
};
