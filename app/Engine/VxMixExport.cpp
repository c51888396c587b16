/*
 * Renders the editor's tracks to a file, brings it into the chosen format and registers it in the
 * library. A caller goes through render, then convert or convertOrKeep, then addToLibrary; the
 * functions share no state, so the returned path is the link between them. The format has to be
 * the same in the first two steps, because render picks its container by it and convertOrKeep
 * hands the file straight back for "m4a" without looking at it.
 */
#include "Engine/VxMixExport.h"

#include "Common/VxTools.h"
#include "Engine/VxAudioTools.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxMediaDuration.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "media/AudioConverter.h"

namespace {

void removeQuietly(const std::string& path)
{
    if (path.empty() || fnd::FileManager::isMissing(path)) return;
    if (auto s = fnd::FileManager::removeItem(path); !s) fnd::log("deleteFile failed: " + path);
}

// MP3 at a constant 192 kb/s, as the ffmpeg conversion writes it, from our own encoder.
bool encode(const std::string& rendered, const std::string& target, const std::string& format)
{
    // The comparison is exact, so the format has to arrive in lower case, as convertOrKeep passes
    // it.
    if (format != "mp3") return VxAudioTools::convertAudio(rendered, target, format, false);
    const media::AudioFileFormat mp3{media::AudioFileType::Mp3, media::AudioEncoding::Mp3, 192};
    const fnd::Status s = media::convertAudioFile(rendered, target, mp3, {44100, 2});
    if (!s) fnd::log("mp3 export: " + s.message());
    return bool(s);
}

std::string freePath(const std::string& name, const std::string& ext)
{
    return uniqueDocumentPath(name, "x." + ext);
}

} // namespace

std::optional<std::string> VxMixExport::plainExportName(const std::string& typed)
{
    std::string plain = plainFileName(typed);
    if (plain.empty()) return std::nullopt;
    return plain;
}

std::optional<std::string> VxMixExport::render(VxAudioGraphCtrl& engine, const VxTrackList& tracks,
                                               const std::string& name,
                                               const std::function<void(double)>& progress,
                                               const std::string& format)
{
    VxTools::createDirectory();
    const std::string kind = VxTools::lowercased(format);
    const std::string path = freePath(name, kind == "mp3" || kind == "aac" ? "caf" : "m4a");
    // The flags live on this stack frame, so mixSave has to make its last progress call before it
    // returns.
    bool done = false, failed = false;
    engine.mixSave(
        path, tracks,
        [&](double v) {
            if (v < 0) failed = true;
            if (v == 1) done = true;
            if (progress) progress(v);
        },
        false, false);
    // A run that ended at 0.99 counts as failed, and so does one that reported 1 but left no file.
    if (done && !failed && !fnd::FileManager::isMissing(path)) return path;
    removeQuietly(path);
    return std::nullopt;
}

std::optional<std::string> VxMixExport::convert(const std::string& rendered,
                                                const std::string& name, const std::string& format)
{
    auto result = convertOrKeep(rendered, name, format);
    if (result.converted) return result.path;
    // After a failure the path is still the render, which convertOrKeep has kept.
    removeQuietly(result.path);
    return std::nullopt;
}

VxMixExport::Converted VxMixExport::convertOrKeep(const std::string& rendered,
                                                  const std::string& name,
                                                  const std::string& format)
{
    const std::string f = VxTools::lowercased(format);
    if (f == "m4a") return {rendered, true};
    // Every format, MP3 too, is encoded once, straight from the lossless render.
    const std::string target = freePath(name, f);
    // The target is looked for as well, because the render is deleted next and would be the last
    // copy.
    const bool converted = encode(rendered, target, f) && !fnd::FileManager::isMissing(target);
    if (converted) {
        removeQuietly(rendered);
        return {target, true};
    }
    fnd::log("export conversion to " + f + " failed");
    removeQuietly(target);
    return {rendered, false};
}

VxFileModelPtr VxMixExport::addToLibrary(const std::string& title, const std::string& path,
                                         VxDataSource source, int64_t trackNum)
{
    auto item = VxFileModel::make(title, path, std::string(), std::string(), VxTools::dateText(),
                                  {}, false, false);
    item->dataSource = source;
    item->trackNum = trackNum;
    // The times are set first, so that the archive entry and the folder row are both made from the
    // complete item.
    VxMediaDuration::initTimeParams(*item);
    // Under a free index: saveItem would replace an item of the same one, and two exports in
    // one second must not.
    if (!VxCacheManager::shared().addItem(item, VxCacheManager::libraryArchivePath()))
        return nullptr;
    // The archive decides the outcome: without a folder row the item is still returned.
    if (!DbManager::shared().insertFileModel(*item)) fnd::log("export: no folder row for " + path);
    return item;
}
