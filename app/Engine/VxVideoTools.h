#pragma once

#include "Model/VxFileModel.h"
#include "foundation/Dispatch.h"
#include "media/FfmpegCommand.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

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
//   -5 "combine video audio failed".
// The FFmpeg lines and the AAC conversion run on a worker; every step's outcome and the one
// report come back on the main queue. A film whose picture the result's container cannot hold
// as it is (VP8 or Theora in MP4, VP9 in MOV) has its picture encoded as H.264. A film without
// a sound track gets the added sound alone, whatever its own volume.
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

private:
    // Calls `progress` once per composition; later outcomes of the same one are dropped.
    void report(int code, const std::string& text, VxFileModelPtr item);
    // Documents/<name><ms><suffix>, a fresh name.
    static std::string documentPath(const std::string& prefix, const std::string& suffix);
    void convertMix(const std::string& renderedPath, VxFileModelPtr extra, uint64_t run,
                    std::shared_ptr<fnd::DispatchGroup> g);
    // Runs the command on a worker, then `done` with its outcome on the main queue.
    void runOffMain(media::FfmpegCommand cmd, std::function<void(bool)> done);
    void finish(const std::string& resultPath, bool withFrame, uint64_t run);
    bool current(uint64_t run) const { return run == composition && !reported; }

    uint64_t composition = 0;
    bool reported = false;
    bool extractFailed = false;
};
