#include "Engine/VxVideoTools.h"

#include "Common/VxTools.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxFfmpegUtils.h"
#include "Storage/VxFilePathManager.h"
#include "foundation/Log.h"
#include "media/FfmpegCommand.h"
#include "media/FileUrl.h"
#include "media/MediaProbe.h"

#include <cctype>
#include <filesystem>
#include <set>

// The list text of a file's duration (defined with the duration helpers).
namespace VxAESUtils {
std::string audioDurationFromUrl(const std::string& pathOrUrl, double rate);
}

namespace fs = std::filesystem;
using media::CommandPiece;
using media::FfmpegCommand;

namespace {

// The result's extension: letters and digits only.
std::string plainExtension(const std::optional<std::string>& format)
{
    std::string ext;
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
    if (!inMp4.count(codec)) return false;
    return format != "mov" || inMov.count(codec) > 0;
}

void VxVideoTools::runOffMain(FfmpegCommand cmd, std::function<void(bool)> done)
{
    fnd::globalQueue().async([cmd = std::move(cmd), done = std::move(done)]() mutable {
        const bool ok = VxFfmpegUtils::runCmd(cmd);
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
    return FfmpegCommand::fromTemplate(
        "-i \"%@\" -i \"%@\" -vcodec copy -acodec copy \"%@\"",
        {CommandPiece::path(silentFilm), CommandPiece::path(*sound), CommandPiece::path(output)});
}

FfmpegCommand VxVideoTools::addCoverCommand(const std::string& film, const std::string& cover,
                                            const std::string& output)
{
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
    return path;
}

void VxVideoTools::report(int code, const std::string& text, VxFileModelPtr item)
{
    if (reported) return;
    reported = true;
    if (progress) progress(code, text, std::move(item));
}

void VxVideoTools::composeVideo(VxFileModelPtr film, const VxFileModelList& audios,
                                std::optional<std::string> coverPath,
                                std::optional<std::string> title, std::optional<std::string> format,
                                Progress progressCallback)
{
    mixAudioFilePath.reset();
    removeAudioFilePath.reset();
    combineVideoAudioFilePath.reset();
    addCoverVideoFilePath.reset();
    ffmpegType = ffmpeg_Type::remove_audio;
    audioFilePathFromVideo.reset();
    removeAudioRes = true;
    mixAudioRes = true;
    extractFailed = false;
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
    const double filmVolume = initVideoFileModel && initVideoFileModel->volumeEffectItem
                                  ? initVideoFileModel->volumeEffectItem->volume
                                  : 0;
    if (filmVolume > 0 && filmHasSound(initVideoFileModel))
        extractVideoAudio(initVideoFileModel);
    else if (!initAudioDataArray.empty())
        mixAudios(initAudioDataArray, nullptr);
    else
        mixAudioRes = true;

    removeAudio(initVideoFileModel);

    const uint64_t run = composition;
    std::weak_ptr<VxVideoTools> weak = weak_from_this();
    group->notify(fnd::mainQueue(), [weak, run] {
        auto self = weak.lock();
        if (!self || !self->current(run)) return;
        if (self->removeAudioRes && self->mixAudioRes)
            self->combineVideoAudio();
        else if (self->extractFailed)
            self->report(-4, "extract audio failed", nullptr);
    });
}

void VxVideoTools::extractVideoAudio(VxFileModelPtr film)
{
    auto g = group;
    g->enter();
    const std::string path = documentPath("va", ".wav");
    const uint64_t run = composition;
    auto self = shared_from_this();
    const std::string video = film && film->videoFilePath ? *film->videoFilePath : std::string();
    VxEditAudioTool::fetchVideoBackgroundAudioWithVideoUrl(
        video, path,
        [self, g, film, run](const std::string& newPath) {
            if (self->current(run)) {
                self->audioFilePathFromVideo = newPath;
                auto item = itemFor(film, newPath);
                item->initTimeParams();
                self->mixAudios(self->initAudioDataArray, item);
            }
            g->leave();
        },
        [self, g, run] {
            // The film's sound could not be taken out: the composition ends once the removal
            // is done too, so that an unreadable film reports its failed removal first.
            if (self->current(run)) {
                self->mixAudioRes = false;
                self->extractFailed = true;
            }
            g->leave();
        });
}

void VxVideoTools::mixAudios(const VxFileModelList& audios, VxFileModelPtr extra)
{
    auto g = group;
    g->enter();
    VxAudioGraphCtrl engine;
    // The levels set on the page are the levels heard.
    engine.volumeStages = VxVolumeStages::PlayerOnly;
    const std::string rendered = documentPath("ma_", ".m4a");
    const uint64_t run = composition;

    VxTrackList tracks;
    if (extra) tracks.push_back({extra});
    for (const VxFileModelPtr& item : audios)
        tracks.push_back({item});

    auto self = shared_from_this();
    auto ended = std::make_shared<bool>(false);
    engine.mixSave(
        rendered, tracks,
        [self, g, rendered, extra, run, ended](double value) {
            if (*ended) return;
            if (value < 0) {
                *ended = true;
                if (self->current(run)) {
                    self->mixAudioRes = false;
                    self->report(-1, "mix save failed", nullptr);
                }
                g->leave();
                return;
            }
            fnd::log("mixSaveAndBand progressValue = " + std::to_string(value));
            if (value < 1) return;
            *ended = true;
            fnd::mainQueue().asyncAfter(0.1, [self, g, rendered, extra, run] {
                if (self->current(run))
                    self->convertMix(rendered, extra, run, g);
                else
                    g->leave();
            });
        },
        false, false);
    if (!*ended) {
        *ended = true;
        // The render gave no outcome: count it as failed rather than waiting for ever.
        if (current(run)) {
            mixAudioRes = false;
            report(-1, "mix save failed", nullptr);
        }
        g->leave();
    }
}

void VxVideoTools::convertMix(const std::string& renderedPath, VxFileModelPtr extra, uint64_t run,
                              std::shared_ptr<fnd::DispatchGroup> g)
{
    const std::string aac = documentPath("a_", ".aac");
    auto self = shared_from_this();
    fnd::globalQueue().async([self, renderedPath, extra, run, g, aac] {
        const bool converted = VxFfmpegUtils::audioFormatConvert(renderedPath, aac, "aac") ||
                               VxEditAudioTool::convertAudioFromFile(renderedPath, aac, "aac");
        fnd::mainQueue().async([self, renderedPath, extra, run, g, aac, converted] {
            if (self->current(run)) {
                if (!converted) {
                    fnd::log("mixAudio convert failed");
                    self->mixAudioRes = false;
                    self->report(-1, "audio convert failed", nullptr);
                } else {
                    fnd::log("mixAudio convert ok");
                    std::error_code ec;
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
        removeAudioRes = false;
        report(-2, "remove audio failed", nullptr);
        g->leave();
        return;
    }
    const uint64_t run = composition;
    auto self = shared_from_this();
    const std::string output = *removeAudioFilePath;
    const std::string format = inputFormat.value_or("");
    fnd::globalQueue().async([self, g, run, video, output, format] {
        const auto info = media::probe(video);
        const media::StreamInfo* picture = info ? info.value().firstVideo() : nullptr;
        // An unknown picture is copied: the command then says whether it can be read.
        const bool encode = picture && !canCopyPicture(picture->codecName, format);
        const bool ok = VxFfmpegUtils::runCmd(removeAudioCommand(video, output, encode));
        fnd::mainQueue().async([self, g, run, ok] {
            if (self->current(run)) {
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
    runOffMain(combineVideoAudioCommand(*removeAudioFilePath, mixAudioFilePath,
                                        *combineVideoAudioFilePath),
               [self, run](bool ok) {
                   if (!self->current(run)) return;
                   if (!ok) return self->report(-5, "combine video audio failed", nullptr);
                   fnd::log("ffmpeg executeCallback combine_video_audio");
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
    runOffMain(addCoverCommand(*combineVideoAudioFilePath, *coverFilePath, *addCoverVideoFilePath),
               [self, run](bool ok) {
                   if (!self->current(run)) return;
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
    auto self = shared_from_this();
    fnd::mainQueue().asyncAfter(0.2, [self, resultPath, withFrame, run] {
        if (!self->current(run)) return;
        auto item = itemFor(self->initVideoFileModel, resultPath);
        item->videoFilePath = resultPath;
        item->filePath = self->mixAudioFilePath;
        item->title = self->inputTitle;
        if (withFrame && !item->image) {
            item->image = VxEditAudioTool::getScreenShotImageFromVideoPath(resultPath);
            if (!item->image) fnd::log("setVideoModelImage image is null");
        }
        std::error_code ec;
        const bool removed =
            self->removeAudioFilePath && fs::remove(*self->removeAudioFilePath, ec);
        if (!withFrame && removed && self->combineVideoAudioFilePath)
            fs::remove(*self->combineVideoAudioFilePath, ec);
        self->report(200, "success", item);
    });
}
