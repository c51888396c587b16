/*
 * Builds a film from a film's picture and a mix of sounds, as a chain of worker jobs whose
 * continuations run on the main queue. composeVideo resets the state and starts two branches in
 * one dispatch group: removeAudio, and the sound branch from chooseSound through mixAudios to
 * convertMix. Once both have left the group, combineVideoAudio muxes their files, addCover follows
 * if there is a cover, and finish builds the item. Continuations carry the number of their
 * composition and check it before they change shared members, so late results of an earlier one
 * are dropped.
 */
#include "Engine/VxVideoTools.h"

#include "Common/VxTools.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxFfmpegUtils.h"
#include "Engine/VxMediaDuration.h"
#include "Storage/VxFilePathManager.h"
#include "foundation/Log.h"
#include "media/AudioComposition.h"
#include "media/AudioConverter.h"
#include "media/CommandRunner.h"
#include "media/FfmpegCommand.h"
#include "media/FileUrl.h"
#include "media/MediaProbe.h"

#include <cctype>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using media::CommandPiece;
using media::FfmpegCommand;

namespace {

// The share of a composition each step ends at: the film's sound taken out, the mix rendered,
// converted to AAC, the film combined with it (the cover, when there is one, ends at 1).
constexpr double extractedShare = 0.2;
constexpr double mixedShare = 0.7;
constexpr double convertedShare = 0.9;
constexpr double combinedShare = 0.95;

// The result's extension: letters and digits only.
std::string plainExtension(const std::optional<std::string>& format)
{
    std::string ext;
    // ".mp4" loses its dot, and "..." ends up empty and becomes "mp4". The cast is needed because
    // isalnum is undefined for negative char values.
    for (char c : format.value_or(""))
        if (std::isalnum((unsigned char)c)) ext += c;
    return ext.empty() ? "mp4" : ext;
}

std::string plainTitle(const std::optional<std::string>& title)
{
    const std::string name = plainFileName(title.value_or(""));
    return name.empty() ? "video" : name;
}

// Whether the film's own sound can go under the new one: a film without a sound track has
// none to take out. One that cannot be read is tried, so that it fails as unreadable.
bool filmHasSound(const VxFileModelPtr& film)
{
    if (!film || !film->videoFilePath) return true;
    const auto info = media::probe(media::pathOfFileUrl(*film->videoFilePath));
    return !info || info.value().firstAudio() != nullptr;
}

// Measures the file at the path, which is why the steps call it on a worker.
VxFileModelPtr itemFor(const VxFileModelPtr& film, const std::string& path)
{
    return VxFileModel::make(film ? film->title : std::nullopt, path,
                             VxAESUtils::audioDurationFromUrl(path, 1.0),
                             VxTools::fileSizeText(path), VxTools::dateText(), {}, false, false);
}

} // namespace

FfmpegCommand VxVideoTools::removeAudioCommand(const std::string& film, const std::string& output,
                                               bool encodePicture)
{
    // Both forms drop the sound with -an. This one encodes every frame anew, while the copy below
    // just rewraps the picture.
    if (encodePicture)
        return FfmpegCommand::fromTemplate("-i \"%@\" -c:v libx264 -pix_fmt yuv420p -an \"%@\"",
                                           {CommandPiece::path(film), CommandPiece::path(output)});
    return FfmpegCommand::fromTemplate("-i \"%@\" -vcodec copy -an  \"%@\"",
                                       {CommandPiece::path(film), CommandPiece::path(output)});
}

bool VxVideoTools::canCopyPicture(const std::string& codec, const std::string& format)
{
    static const std::set<std::string> inMp4 = {"h264", "hevc", "mpeg4", "av1", "vp9"};
    static const std::set<std::string> inMov = {"h264", "hevc", "mpeg4"};
    // The MP4 test comes first whatever the format, since the silent film is an .mp4 file. "vp9"
    // is copied for "mp4", but for "mov" it passes here and fails the next test; "vp8" fails at
    // once.
    if (!inMp4.count(codec)) return false;
    return format != "mov" || inMov.count(codec) > 0;
}

void VxVideoTools::runOffMain(FfmpegCommand cmd, std::function<void(bool)> done)
{
    // The stop object is captured on the calling thread, so the command keeps the one of its own
    // composition even after composeVideo installs another. The lambda is mutable because `done`
    // is moved on to the main queue.
    fnd::globalQueue().async(
        [cmd = std::move(cmd), done = std::move(done), stop = stopProgram]() mutable {
            const bool ok = VxFfmpegUtils::runCmd(cmd, stop.get());
            fnd::mainQueue().async([done = std::move(done), ok] { done(ok); });
        });
}

FfmpegCommand VxVideoTools::combineVideoAudioCommand(const std::string& silentFilm,
                                                     const std::optional<std::string>& sound,
                                                     const std::string& output)
{
    if (!sound)
        return FfmpegCommand::fromTemplate(
            "-i \"%@\" -vcodec copy -acodec copy \"%@\"",
            {CommandPiece::path(silentFilm), CommandPiece::path(output)});
    // No -map is needed: FFmpeg picks one video and one audio stream by itself, and the picture
    // comes from the first input and the sound from the second.
    return FfmpegCommand::fromTemplate(
        "-i \"%@\" -i \"%@\" -vcodec copy -acodec copy \"%@\"",
        {CommandPiece::path(silentFilm), CommandPiece::path(*sound), CommandPiece::path(output)});
}

FfmpegCommand VxVideoTools::addCoverCommand(const std::string& film, const std::string& cover,
                                            const std::string& output)
{
    // Without the two -map options FFmpeg would choose a single video stream and lose the other.
    // The cover is addressed as v:1, the second video stream, so the film must bring exactly one
    // of its own, as the output of combineVideoAudio does.
    return FfmpegCommand::fromTemplate(
        "-i \"%@\" -i \"%@\" -map 0 -map 1 -c copy -c:v:1 png -disposition:v:1 attached_pic \"%@\"",
        {CommandPiece::path(film), CommandPiece::path(cover), CommandPiece::path(output)});
}

std::string VxVideoTools::documentPath(const std::string& prefix, const std::string& suffix)
{
    const fs::path documents = VxFilePathManager::documentsDir();
    std::string path = (documents / (prefix + VxTools::makeTimestampName() + suffix)).string();
    // Two steps in the same millisecond must not meet: the commands never overwrite.
    for (int n = 1; fs::exists(path); ++n)
        path =
            (documents / (prefix + VxTools::makeTimestampName() + "-" + std::to_string(n) + suffix))
                .string();
    // Recorded before the file exists, so that endCancelled also finds an output that was left
    // half written.
    madeFiles.push_back(path);
    return path;
}

void VxVideoTools::report(int code, const std::string& text, VxFileModelPtr item)
{
    if (reported) return;
    // Set before the callback runs, so that a cancel() made from inside it finds the composition
    // closed.
    reported = true;
    mixEngine.reset();
    if (progress) progress(code, text, std::move(item));
}

void VxVideoTools::stepDone(uint64_t run, double from, double to, double step)
{
    if (!going(run)) return;
    // Maps the step onto its part of the whole: a mix half done between 0.2 and 0.7 gives 0.2 +
    // 0.5 * 0.5 = 0.45. A value not above the one last shown is dropped, so the share never falls
    // back.
    const double fraction = from + (to - from) * std::clamp(step, 0.0, 1.0);
    if (fraction <= shownFraction) return;
    shownFraction = fraction;
    if (fractionDone) fractionDone(fraction);
}

std::function<bool(double)> VxVideoTools::workerProgress(uint64_t run, double from, double to)
{
    std::weak_ptr<VxVideoTools> weak = weak_from_this();
    // Shared, because a std::function can be copied and the copies must compare with the same last
    // percent.
    auto shown = std::make_shared<int>(-1);
    return [weak, run, from, to, shown, stop = stopRender](double step) {
        // On the worker nothing but the atomic flag and the percent is touched; the members are
        // reached on the main queue, through the weak pointer.
        if (stop->load()) return false;
        // Whole percents thin out the posts: 0.421 and 0.428 both give 42 and post once. The
        // starting -1 lets 0 through.
        const int percent = static_cast<int>(step * 100);
        if (percent != *shown) {
            *shown = percent;
            fnd::mainQueue().async([weak, run, from, to, step] {
                if (auto self = weak.lock()) self->stepDone(run, from, to, step);
            });
        }
        return true;
    };
}

void VxVideoTools::cancel()
{
    // Before the first composition `reported` is true, so the stop objects, still null then, are
    // not reached.
    if (reported || cancelled) return;
    fnd::log("compose video: cancelled");
    cancelled = true;
    // This just raises the stop signals. The files go in endCancelled, after the running step has
    // come back and no longer writes to them.
    stopRender->store(true);
    stopProgram->stop();
}

void VxVideoTools::endCancelled()
{
    // With an error code, remove does not throw on a failure, and a file that a step has already
    // deleted is passed over.
    std::error_code ec;
    for (const std::string& path : madeFiles)
        fs::remove(path, ec);
    madeFiles.clear();
    report(-6, "cancelled", nullptr);
}

void VxVideoTools::composeVideo(VxFileModelPtr film, const VxFileModelList& audios,
                                std::optional<std::string> coverPath,
                                std::optional<std::string> title, std::optional<std::string> format,
                                Progress progressCallback)
{
    // A composition still under way stops; its outcome is dropped.
    cancel();
    mixAudioFilePath.reset();
    removeAudioFilePath.reset();
    combineVideoAudioFilePath.reset();
    addCoverVideoFilePath.reset();
    ffmpegType = ffmpeg_Type::remove_audio;
    audioFilePathFromVideo.reset();
    removeAudioRes = true;
    mixAudioRes = true;
    extractFailed = false;
    extracting = false;
    cancelled = false;
    shownFraction = 0;
    madeFiles.clear();
    // New stop objects instead of cleared ones: workers of the earlier composition still hold the
    // old pair and must go on seeing it stopped.
    stopRender = std::make_shared<std::atomic<bool>>(false);
    stopProgram = std::make_shared<media::ProgramStop>();
    // From here on a step that was started as run 1 fails current() while run 2 is under way.
    ++composition;
    reported = false;

    progress = std::move(progressCallback);
    initVideoFileModel = std::move(film);
    initAudioDataArray = audios;
    coverFilePath =
        coverPath ? std::optional<std::string>(media::pathOfFileUrl(*coverPath)) : std::nullopt;
    inputTitle = std::move(title);
    inputFormat = std::move(format);

    group = std::make_shared<fnd::DispatchGroup>();
    // A film without a volume item counts as 0, so its own sound is left out, as if it were turned
    // down completely.
    const double filmVolume = initVideoFileModel && initVideoFileModel->volumeEffectItem
                                  ? initVideoFileModel->volumeEffectItem->volume
                                  : 0;
    const uint64_t run = composition;
    auto self = shared_from_this();
    if (filmVolume > 0) {
        // Whether the film has a sound to take out is read on a worker.
        auto g = group;
        g->enter();
        fnd::globalQueue().async([self, g, run, film = initVideoFileModel] {
            const bool hasSound = filmHasSound(film);
            fnd::mainQueue().async([self, g, run, hasSound] {
                // chooseSound enters the group for its own work before this block leaves it. The
                // other way round the group could run empty and the muxing would start without the
                // sound.
                if (self->going(run)) self->chooseSound(hasSound);
                g->leave();
            });
        });
    } else {
        chooseSound(false);
    }

    // Runs beside the sound branch and enters the group before notify is set. For a film without a
    // video path it reports -2 within this call, before composeVideo returns.
    removeAudio(initVideoFileModel);

    // This object owns the group and the group holds the block, so a strong pointer would tie them
    // in a cycle until the block has run.
    std::weak_ptr<VxVideoTools> weak = weak_from_this();
    group->notify(fnd::mainQueue(), [weak, run] {
        auto self = weak.lock();
        if (!self || !self->current(run)) return;
        // Cancellation is asked first, because a stopped step can leave the result flags either
        // way. Failures -1 and -2 were reported at once and end at the test above; a failed
        // extraction waits for this point.
        if (self->cancelled)
            self->endCancelled();
        else if (self->removeAudioRes && self->mixAudioRes)
            self->combineVideoAudio();
        else if (self->extractFailed)
            self->report(-4, "extract audio failed", nullptr);
    });
}

void VxVideoTools::chooseSound(bool filmHasSound)
{
    // The added audios are not forgotten here: extractVideoAudio passes them to mixAudios together
    // with the film's sound. In the last case mixAudioFilePath stays empty and the film is muxed
    // without sound.
    if (filmHasSound)
        extractVideoAudio(initVideoFileModel);
    else if (!initAudioDataArray.empty())
        mixAudios(initAudioDataArray, nullptr);
    else
        mixAudioRes = true;
}

void VxVideoTools::extractVideoAudio(VxFileModelPtr film)
{
    auto g = group;
    g->enter();
    extracting = true;
    const std::string path = documentPath("va", ".wav");
    const uint64_t run = composition;
    auto self = shared_from_this();
    const std::string video =
        media::pathOfFileUrl(film && film->videoFilePath ? *film->videoFilePath : std::string());
    fnd::log("videoUrlPath == " + video);
    auto stepProgress = workerProgress(run, 0, extractedShare);
    fnd::globalQueue().async([self, g, film, run, video, path, stepProgress] {
        const auto info = media::probe(video);
        // Starts as a failure, so that a film without a readable sound track ends like a failed
        // render.
        fnd::Status extracted = fnd::Status::failure("no sound track");
        if (!info || !info->firstAudio()) {
            fnd::log(std::string(info ? "3" : "2") + "提取失败原因：2");
        } else {
            media::AudioComposition c;
            c.tracks.push_back({{{video, 0, -1, 0}}, std::nullopt});
            extracted = media::renderComposition(
                c, path, {media::AudioFileType::Wav, media::AudioEncoding::Int16}, stepProgress);
            if (!extracted) fnd::log("1提取失败原因：" + extracted.message());
        }
        auto item = extracted ? itemFor(film, path) : nullptr;
        fnd::mainQueue().async([self, g, run, path, item, ok = bool(extracted)] {
            if (self->going(run)) {
                if (ok) {
                    self->audioFilePathFromVideo = path;
                    // The new item needs its play range before it goes into the mix as a track.
                    VxMediaDuration::initTimeParams(*item);
                    self->mixAudios(self->initAudioDataArray, item);
                } else {
                    // The film's sound could not be taken out: the composition ends once the
                    // removal is done too, so that an unreadable film reports its failed
                    // removal first.
                    self->mixAudioRes = false;
                    self->extractFailed = true;
                }
            }
            g->leave();
        });
    });
}

void VxVideoTools::mixAudios(const VxFileModelList& audios, VxFileModelPtr extra)
{
    auto g = group;
    g->enter();
    mixEngine = std::make_shared<VxAudioGraphCtrl>();
    // The levels set on the page are the levels heard.
    mixEngine->volumeStages = VxVolumeStages::PlayerOnly;
    const std::string rendered = documentPath("ma_", ".m4a");
    const uint64_t run = composition;
    // Without an extraction the mix also covers the first share: half done, it shows 0.35 instead
    // of 0.45.
    const double from = extracting ? extractedShare : 0;

    VxTrackList tracks;
    if (extra) tracks.push_back({extra});
    for (const VxFileModelPtr& item : audios)
        tracks.push_back({item});

    auto self = shared_from_this();
    mixEngine->mixSaveOnWorker(
        rendered, tracks,
        [self, g, rendered, extra, run, from](double value) {
            // The group has to be left once for the enter above: here after a failure, otherwise
            // after the delay below or at the end of convertMix. The engine must therefore send a
            // single final value.
            if (value < 0) {
                if (self->current(run)) {
                    self->mixEngine.reset();
                    self->mixAudioRes = false;
                    // For a cancelled composition the -1 is held back, so that the group's block
                    // can remove the files and report -6.
                    if (!self->cancelled) self->report(-1, "mix save failed", nullptr);
                }
                g->leave();
                return;
            }
            fnd::log("mixSaveAndBand progressValue = " + std::to_string(value));
            self->stepDone(run, from, mixedShare, value);
            if (value < 1) return;
            if (self->current(run)) self->mixEngine.reset();
            fnd::mainQueue().asyncAfter(0.1, [self, g, rendered, extra, run] {
                // Asked again, because a cancel() or a new composition can come during the delay.
                if (self->going(run))
                    self->convertMix(rendered, extra, run, g);
                else
                    g->leave();
            });
        },
        false, false, stopRender);
}

void VxVideoTools::convertMix(const std::string& renderedPath, VxFileModelPtr extra, uint64_t run,
                              std::shared_ptr<fnd::DispatchGroup> g)
{
    const std::string aac = documentPath("a_", ".aac");
    auto self = shared_from_this();
    auto stepProgress = workerProgress(run, mixedShare, convertedShare);
    fnd::globalQueue().async([self, renderedPath, extra, run, g, aac, stepProgress] {
        const fnd::Status s = media::convertAudioFile(
            renderedPath, aac, {media::AudioFileType::Adts, media::AudioEncoding::Aac}, {44100, 2},
            stepProgress);
        if (!s) fnd::log("convertAudioFromFile failed: " + s.message());
        fnd::mainQueue().async([self, renderedPath, extra, run, g, aac, converted = bool(s)] {
            if (self->going(run)) {
                if (!converted) {
                    fnd::log("mixAudio convert failed");
                    self->mixAudioRes = false;
                    self->report(-1, "audio convert failed", nullptr);
                } else {
                    fnd::log("mixAudio convert ok");
                    std::error_code ec;
                    // The render and the sound taken from the film are used up once the AAC file
                    // exists. The files of the added audios are left alone.
                    if (fs::remove(renderedPath, ec) && extra && extra->filePath)
                        fs::remove(*extra->filePath, ec);
                    self->mixAudioFilePath = aac;
                    self->mixAudioRes = true;
                }
            }
            g->leave();
        });
    });
}

void VxVideoTools::removeAudio(VxFileModelPtr film)
{
    auto g = group;
    g->enter();
    ffmpegType = ffmpeg_Type::remove_audio;
    removeAudioFilePath = documentPath("rv_", ".mp4");
    const std::string video = film && film->videoFilePath ? *film->videoFilePath : std::string();
    if (video.empty()) {
        // Cleared along with the report, so that neither test in the group's block can start the
        // muxing.
        removeAudioRes = false;
        report(-2, "remove audio failed", nullptr);
        g->leave();
        return;
    }
    const uint64_t run = composition;
    auto self = shared_from_this();
    const std::string output = *removeAudioFilePath;
    const std::string format = inputFormat.value_or("");
    fnd::globalQueue().async([self, g, run, video, output, format, stop = stopProgram] {
        const auto info = media::probe(video);
        // `picture` points into `info`, which therefore has to stay alive until the codec has been
        // read.
        const media::StreamInfo* picture = info ? info.value().firstVideo() : nullptr;
        // An unknown picture is copied: the command then says whether it can be read.
        const bool encode = picture && !canCopyPicture(picture->codecName, format);
        const bool ok =
            VxFfmpegUtils::runCmd(removeAudioCommand(video, output, encode), stop.get());
        fnd::mainQueue().async([self, g, run, ok] {
            if (self->going(run)) {
                if (ok) {
                    fnd::log("ffmpeg executeCallback remove_audio");
                } else {
                    self->removeAudioRes = false;
                    self->report(-2, "remove audio failed", nullptr);
                }
            }
            g->leave();
        });
    });
}

void VxVideoTools::combineVideoAudio()
{
    ffmpegType = ffmpeg_Type::combine_video_audio;
    combineVideoAudioFilePath =
        documentPath(plainTitle(inputTitle) + "_", "." + plainExtension(inputFormat));
    const uint64_t run = composition;
    auto self = shared_from_this();
    // Needs both branches finished: the silent film's path is dereferenced, while an empty sound
    // path selects the command with one input.
    runOffMain(combineVideoAudioCommand(*removeAudioFilePath, mixAudioFilePath,
                                        *combineVideoAudioFilePath),
               [self, run](bool ok) {
                   if (!self->current(run)) return;
                   if (self->cancelled) return self->endCancelled();
                   if (!ok) return self->report(-5, "combine video audio failed", nullptr);
                   fnd::log("ffmpeg executeCallback combine_video_audio");
                   // The FFmpeg run gives no fractions, so the share jumps to 0.95 when it ends.
                   self->stepDone(run, 0, combinedShare, 1);
                   // fractionDone runs inside stepDone and may have called cancel(), so the flag
                   // is read again before another program starts.
                   if (self->cancelled) return self->endCancelled();
                   if (self->coverFilePath) {
                       self->ffmpegType = ffmpeg_Type::add_cover;
                       self->addCover();
                   } else {
                       self->finishCombine();
                   }
               });
}

void VxVideoTools::addCover()
{
    ffmpegType = ffmpeg_Type::add_cover;
    addCoverVideoFilePath =
        documentPath(plainTitle(inputTitle) + "_", "." + plainExtension(inputFormat));
    const uint64_t run = composition;
    auto self = shared_from_this();
    // The cover goes into a second file, as FFmpeg cannot write to the film it is reading; finish
    // deletes the first.
    runOffMain(addCoverCommand(*combineVideoAudioFilePath, *coverFilePath, *addCoverVideoFilePath),
               [self, run](bool ok) {
                   if (!self->current(run)) return;
                   if (self->cancelled) return self->endCancelled();
                   if (!ok) return self->report(-3, "add cover failed", nullptr);
                   fnd::log("ffmpeg executeCallback add_cover");
                   self->finishAddCover();
               });
}

void VxVideoTools::finishCombine()
{
    finish(*combineVideoAudioFilePath, true, composition);
}

void VxVideoTools::finishAddCover()
{
    finish(*addCoverVideoFilePath, false, composition);
}

void VxVideoTools::finish(const std::string& resultPath, bool withFrame, uint64_t run)
{
    // The paths are copied into the job on the main thread, since a new composition resets the
    // members while the worker runs.
    auto self = shared_from_this();
    // The item, its first frame and the removal of the steps' files on a worker.
    fnd::globalQueue().async([self, resultPath, withFrame, run, film = initVideoFileModel,
                              title = inputTitle, sound = mixAudioFilePath,
                              silent = removeAudioFilePath, combined = combineVideoAudioFilePath] {
        auto item = itemFor(film, resultPath);
        item->videoFilePath = resultPath;
        // The AAC mix stays on disk as the item's sound file; it is empty when the film was muxed
        // without sound.
        item->filePath = sound;
        item->title = title;
        if (withFrame && !item->image) {
            item->image = VxEditAudioTool::getScreenShotImageFromVideoPath(resultPath);
            if (!item->image) fnd::log("setVideoModelImage image is null");
        }
        std::error_code ec;
        const bool removed = silent && fs::remove(*silent, ec);
        // Without a frame request a cover was added, so the combined film is a mere step.
        // Otherwise it is the result itself and has to stay.
        if (!withFrame && removed && combined) fs::remove(*combined, ec);
        fnd::mainQueue().asyncAfter(0.2, [self, run, item] {
            if (!self->current(run)) return;
            // A cancel() that arrives this late still wins: endCancelled deletes the finished film
            // too, since its path was recorded like the others.
            if (self->cancelled) return self->endCancelled();
            self->stepDone(run, 0, 1, 1);
            self->report(200, "success", item);
        });
    });
}
