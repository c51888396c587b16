/*
 * Converts, cuts, joins and mixes audio files, takes the sound or first frame out of a video,
 * builds song models and clears the caches folder. The editing methods describe their result as
 * clips on the tracks of a composition and hand it to media::exportComposition, mostly with a
 * format chosen from the output name. The two in-place operations share one helper that writes M4A
 * to a temporary file and then swaps it in. Export results arrive later through callbacks, while
 * conversion, frame grabbing and the song list are finished on return. No state is kept between
 * calls.
 */
#include "Engine/VxEditAudioTool.h"

#include "Common/VxTools.h"
#include "Engine/VxMediaDuration.h"
#include "foundation/Dispatch.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "media/AudioComposition.h"
#include "media/AudioConverter.h"
#include "media/FileUrl.h"
#include "media/MediaProbe.h"
#include "media/MusicLibrary.h"
#include "media/StillImage.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using media::AudioEncoding;
using media::AudioFileFormat;
using media::AudioFileType;
using media::ExportStatus;

namespace {

// What an export writes into a file of this name: PCM names get 16-bit PCM, MPEG-4 names
// AAC, anything else AAC in MPEG-4.
AudioFileFormat exportFormatFor(const std::string& path)
{
    auto f = media::formatForPath(path);
    // A ".mp3" name also ends up here, so an export to "x.mp3" holds AAC in MPEG-4 under that
    // name. Real MP3 output comes from convertAudioFromFile.
    if (!f || f->type == AudioFileType::Mp3) return media::m4aExport;
    // Only the encoding is replaced and the container stays, so a PCM name that maps to 32-bit
    // float is still written as the same file type with 16-bit samples.
    if (f->encoding == AudioEncoding::Float32) f->encoding = AudioEncoding::Int16;
    if (f->encoding == AudioEncoding::Alac) f->encoding = AudioEncoding::Aac;
    return *f;
}

// Gives 0 when the file cannot be probed. Callers use the result as a clip's start time or a
// ramp's length, so an unreadable file shifts or flattens those instead of stopping the export.
double audioLength(const std::string& path)
{
    auto info = media::probe(path);
    return info ? info->audioDuration : 0;
}

// Builds a track of one clip that starts at second 0 of the file and, through the length -1, runs
// to its end. The nullopt leaves out the volume ramp that mixAudios sets; `at` is the clip's
// position on the composition's timeline.
media::CompositionTrack whole(const std::string& path, double at = 0)
{
    return {{{path, 0, -1, at}}, std::nullopt};
}

} // namespace

bool VxEditAudioTool::convertAudioFromFile(const std::string& source,
                                           const std::string& destination,
                                           const std::string& format)
{
    static const std::pair<const char*, AudioFileFormat> table[] = {
        {"wav", {AudioFileType::Wav, AudioEncoding::Int16}},
        {"aiff", {AudioFileType::Aiff, AudioEncoding::Int16}},
        {"aac", {AudioFileType::Adts, AudioEncoding::Aac}},
        {"aifc", {AudioFileType::Aifc, AudioEncoding::Int16}},
        {"caf", {AudioFileType::Caf, AudioEncoding::Int16}},
        {"mp3", {AudioFileType::Mp3, AudioEncoding::Mp3}}, // LAME's default variable rate
        {"mp4", {AudioFileType::Mp4, AudioEncoding::Aac}},
        {"m4a", {AudioFileType::M4a, AudioEncoding::Aac}},
        {"m4b", {AudioFileType::M4b, AudioEncoding::Aac}},
        {"flac", {AudioFileType::Flac, AudioEncoding::Flac}},
    };
    // Stays null until a name matches, which is how an unknown format is told apart after the
    // loop.
    const AudioFileFormat* chosen = nullptr;
    for (const auto& [name, f] : table)
        if (format == name) {
            // The loop binds by reference, so this points into the static table and remains valid
            // after the loop. Binding by value would leave it dangling.
            chosen = &f;
            break;
        }
    if (!chosen) {
        fnd::log("convertAudioFromFile format not support: " + format);
        return false;
    }
    // Only the source is turned from a file URL into a path; the destination goes on as given and
    // has to be a plain path.
    const fnd::Status s =
        media::convertAudioFile(media::pathOfFileUrl(source), destination, *chosen, {44100, 2});
    if (!s) fnd::log("convertAudioFromFile failed: " + s.message());
    return bool(s);
}

void VxEditAudioTool::fetchVideoBackgroundAudioWithVideoUrl(
    const std::string& videoUrl, const std::string& newFile,
    std::function<void(const std::string&)> completion, std::function<void()> failed)
{
    std::error_code ec;
    // Clears an earlier result before any work starts, so after a failed probe no old file is left
    // that could be taken for the new one. The error code keeps a missing file from throwing.
    fs::remove(newFile, ec);
    const std::string video = media::pathOfFileUrl(videoUrl);
    fnd::log("videoUrlPath == " + video);
    // Probing reads the file, so it is moved off the calling thread. The strings and callbacks are
    // captured by value because the caller's references may be gone by the time the block runs.
    fnd::globalQueue().async(
        [video, newFile, completion = std::move(completion), failed = std::move(failed)] {
            auto info = media::probe(video);
            if (!info || !info->firstAudio()) {
                // The leading digit tells the failures apart in the log: 2 when the probe fails, 3
                // when the video has no audio track, and 1 below when the export itself fails.
                fnd::log(std::string(info ? "3" : "2") + "提取失败原因：2");
                // This block is on a background queue, so the failure is posted to the main queue
                // by hand to match where the export's own callbacks run.
                fnd::mainQueue().async([failed] {
                    if (failed) failed();
                });
                return;
            }
            media::AudioComposition c;
            c.tracks.push_back(whole(video));
            media::exportComposition(
                c, newFile, exportFormatFor(newFile),
                [newFile, completion, failed](ExportStatus status, const std::string& error) {
                    if (status == ExportStatus::Completed) {
                        if (completion) completion(newFile);
                        return;
                    }
                    fnd::log("1提取失败原因：" + error);
                    if (failed) failed();
                });
        });
}

std::shared_ptr<VxImage> VxEditAudioTool::getScreenShotImageFromVideoPath(const std::string& path)
{
    // Decoding the frame and encoding it can each fail, and either one ends in nullptr, so callers
    // need a single null check.
    auto frame = media::firstVideoFrame(media::pathOfFileUrl(path));
    if (!frame) return nullptr;
    auto png = media::encodePng(*frame);
    if (!png) return nullptr;
    return VxImage::withData(std::move(*png));
}

void VxEditAudioTool::cutAudio(const std::string& source, double fromTime, double toTime,
                               const std::string& outputPath, std::function<void()> success)
{
    // Fractions are dropped from both ends before the length is worked out: 2.9 to 7.8 becomes 2
    // to 7, a clip of 5 seconds starting at second 2.
    const double from = std::trunc(fromTime);
    const double to = std::trunc(toTime);
    media::AudioComposition c;
    // The clamp turns a reversed range into length 0. Without it, 5 to 4 would give -1, the value
    // that elsewhere here asks for the whole file.
    c.tracks.push_back(
        {{{media::pathOfFileUrl(source), from, std::max(0.0, to - from), 0}}, std::nullopt});
    media::exportComposition(
        c, outputPath, exportFormatFor(outputPath),
        [success = std::move(success)](ExportStatus status, const std::string&) {
            // There is no failure callback, so a caller hears nothing when the export does not
            // complete.
            if (status != ExportStatus::Completed) return;
            fnd::log("导出成功");
            if (success) success();
        });
}

void VxEditAudioTool::addAudio(const std::string& a, const std::string& b,
                               const std::string& outputPath, std::function<void()> failed,
                               std::function<void()> success)
{
    // The parameters are swapped on purpose of the order played: b comes first and a follows it.
    const std::string first = media::pathOfFileUrl(b);
    const std::string second = media::pathOfFileUrl(a);
    media::AudioComposition c;
    // Both clips sit on one track, and the second starts where the first ends: with b 12.5 seconds
    // long, a begins at 12.5. If b cannot be probed, the offset is 0.
    c.tracks.push_back({{{first, 0, -1, 0}, {second, 0, -1, audioLength(first)}}, std::nullopt});
    media::exportComposition(c, outputPath, exportFormatFor(outputPath),
                             [outputPath, failed = std::move(failed), success = std::move(success)](
                                 ExportStatus status, const std::string&) {
                                 if (status == ExportStatus::Completed) {
                                     if (success) success();
                                     fnd::log("导出成功，路径是：" + outputPath);
                                 } else {
                                     if (failed) failed();
                                     fnd::log("导出失败");
                                 }
                             });
}

void VxEditAudioTool::mixAudios(const std::string& a, const std::string& b,
                                const std::string& outputPath, std::function<void()> success,
                                std::function<void()> failed)
{
    const std::string pa = media::pathOfFileUrl(a);
    const std::string pb = media::pathOfFileUrl(b);
    media::AudioComposition c;
    // Separate tracks make the files sound together, where addAudio puts its clips one after the
    // other on a single track. Each ramp is timed by its own file, so with 10 and 30 seconds the
    // first reaches full volume at 10 and the second at 30.
    c.tracks.push_back({{{pa, 0, -1, 0}}, media::VolumeRamp{0.05, 1.0, 0, audioLength(pa)}});
    c.tracks.push_back({{{pb, 0, -1, 0}}, media::VolumeRamp{0.1, 1.0, 0, audioLength(pb)}});
    // This probe serves the log line only; a missing track is logged as "(null)" and the export
    // still goes ahead.
    auto info = media::probe(pb);
    const media::StreamInfo* track = info ? info->firstAudio() : nullptr;
    fnd::log(track ? "audio track of " + pb + ": " + track->codecName + ", " +
                         std::to_string(track->sampleRate) + " Hz, " +
                         std::to_string(track->channels) + " channels"
                   : "(null)");
    media::exportComposition(c, outputPath, exportFormatFor(outputPath),
                             [success = std::move(success),
                              failed = std::move(failed)](ExportStatus status, const std::string&) {
                                 fnd::log("exportSession.status == " + std::to_string(int(status)));
                                 if (status == ExportStatus::Completed) {
                                     if (success) success();
                                     fnd::log("音频拼接成功");
                                 } else {
                                     fnd::log("音频拼接失败");
                                     if (failed) failed();
                                 }
                             });
}

namespace {

// The re-export of both in-place operations. The new file is moved into place before the
// source goes, so a failed move loses nothing.
void reexportInPlace(const std::string& source, const std::string& temporary,
                     std::function<void(const std::string&)> complete,
                     std::function<void(const std::string&)> failed)
{
    media::AudioComposition c;
    c.tracks.push_back(whole(source));
    media::exportComposition(
        c, temporary, media::m4aExport,
        [source, temporary, complete = std::move(complete),
         failed = std::move(failed)](ExportStatus status, const std::string&) {
            if (status != ExportStatus::Completed) {
                // An export failure passes an empty text, while a failed move below passes the
                // system's message, so the callback's argument can be empty.
                if (failed) failed("");
                return;
            }
            // Four characters are cut for a dot and a three-letter extension: "/a/song.mp3"
            // becomes "/a/song.m4a". A source already named "/a/song.m4a" gives its own path back.
            const std::string target =
                (source.size() >= 4 ? source.substr(0, source.size() - 4) : std::string()) + ".m4a";
            std::error_code ec;
            // A rename does not copy between file systems, so the temporary file has to be on the
            // same one as the source. When it fails, both the source and the temporary file stay
            // where they are.
            fs::rename(temporary, target, ec);
            if (ec) {
                fnd::log("convertM4aAudioFilePath cannot move " + temporary + " to " + target +
                         ": " + ec.message());
                if (failed) failed(ec.message());
                return;
            }
            // When the source was already ".m4a", the rename has replaced it and both paths name
            // the new file; removing the source then would delete the result. Comparing the files
            // rather than the texts also covers two spellings of one path.
            if (!fs::equivalent(source, target, ec)) fs::remove(source, ec);
            if (complete) complete(target);
        });
}

} // namespace

void VxEditAudioTool::convertM4aAudioFilePath(const std::string& source,
                                              const std::string& outputFilePath,
                                              std::function<void(const std::string&)> complete,
                                              std::function<void(const std::string&)> failed)
{
    // The output path given here is only the temporary one; the callback receives the final path
    // beside the source.
    reexportInPlace(media::pathOfFileUrl(source), outputFilePath, std::move(complete),
                    std::move(failed));
}

void VxEditAudioTool::compressAudioFilePath(const std::string& source,
                                            const std::string& outputFilePath)
{
    // Does the same export and replacement as convertM4aAudioFilePath. With both callbacks null
    // the outcome is not reported, which is why the helper tests them before calling.
    reexportInPlace(media::pathOfFileUrl(source), outputFilePath, nullptr, nullptr);
}

VxFileModelList VxEditAudioTool::fetchItunesMusics()
{
    VxFileModelList list;
    // Each song is resolved in turn, artwork included, so the time this call blocks grows with the
    // size of the library.
    for (const media::MusicItem& item : media::querySongs())
        list.push_back(resolverMediaItem(item));
    return list;
}

VxFileModelPtr VxEditAudioTool::resolverMediaItem(const media::MusicItem& item)
{
    auto model = VxFileModel::make();
    model->title = item.title;
    model->filePath = item.assetUrl;
    const int64_t total = VxAESUtils::clockSeconds(item.playbackDuration);
    // Minutes are not split into hours: 245 seconds gives "4:05" and 3725 gives "62:05". The zero
    // is added only for seconds below 10.
    const int64_t minutes = total / 60;
    const int64_t seconds = total % 60;
    model->duration =
        std::to_string(minutes) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
    if (item.hasArtwork) {
        // Artwork is optional at every step: if reading or encoding it fails, the model simply
        // keeps no image and is still returned.
        if (auto art = media::attachedPicture(item.path)) {
            if (auto png = media::encodePng(media::scaledToFit(*art, 50, 50)))
                model->image = VxImage::withData(std::move(*png));
        }
    }
    fnd::log("title = " + item.title + ", artist = " + item.artist.value_or("未知歌手") +
             ", duration = " + *model->duration +
             ", image = " + (model->image ? "50x50 artwork" : "(null)"));
    return model;
}

bool VxEditAudioTool::isToday(double secondsSince1970)
{
    // Rounding down matters before 1970, where a plain cast would move -0.5 up to 0 and so into
    // the next second, which can be another day.
    const std::time_t when = std::time_t(std::floor(secondsSince1970));
    const std::time_t now = std::time(nullptr);
    std::tm a{}, b{};
    localtime_r(&when, &a);
    localtime_r(&now, &b);
    // All three fields are needed, since the same day number recurs in other months and years.
    // Both times are broken down in local time, so the day changes at local midnight.
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

fnd::Status VxEditAudioTool::cleanCache()
{
    const fs::path caches = fnd::Paths::caches();
    std::error_code ec;
    if (!fs::is_directory(caches, ec)) {
        fnd::log("pathError: 需要传入正确的文件夹路径");
        return fnd::Status::failure("pathError: 需要传入正确的文件夹路径");
    }
    // Only the contents go and the folder itself stays. Each removal has its own ignored error, so
    // one entry that cannot be deleted does not stop the others.
    for (const auto& entry : fs::directory_iterator(caches, ec)) {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
    return fnd::Status::success();
}

std::string VxEditAudioTool::audioDurationString(double seconds)
{
    // The namespace has to be written out; the bare name would find this method and call it again
    // without end.
    return VxAESUtils::audioDurationString(seconds);
}

std::string VxEditAudioTool::audioDurationFromUrl(const std::string& pathOrUrl)
{
    return audioDurationString(VxAESUtils::audioDurationSeconds(pathOrUrl));
}
