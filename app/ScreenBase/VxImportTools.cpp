/*
 * Takes picked outside files into the app in stages. copyIntoDocuments writes a copy under a free
 * name, fileSelectorModel makes a model of a file that holds sound, and importIntoLibrary archives
 * copies of such models, adds their folder rows and then tells the screens by notification. Copy
 * errors come back as a failed Result and a soundless file as nullptr, so the caller decides what
 * to show, for instance through showHint.
 */
#include "ScreenBase/VxImportTools.h"

#include "Common/SystemUtils.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Engine/VxMediaDuration.h"
#include "ScreenBase/ShellState.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/Utf8.h"
#include "media/MediaProbe.h"

#include <ctime>
#include <filesystem>

namespace VxImportTools {

namespace {

// Gives the text after the last dot, without the dot: "a.tar.gz" yields "gz". A name with no dot,
// or with nothing after it, yields an empty string, which copyIntoDocuments refuses.
std::string extensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return {};
    return plainFileName(fnd::cutUtf8(fnd::validUtf8(name.substr(dot + 1)), 16));
}

} // namespace

std::string plainBaseName(const std::string& outsideName)
{
    const std::string name = std::filesystem::path(outsideName).filename().string();
    // Without a dot, rfind returns npos and substr keeps the whole name.
    const size_t dot = name.rfind('.');
    std::string base = plainFileName(fnd::cutUtf8(fnd::validUtf8(name.substr(0, dot)), 200));
    // The cast matters where char is signed: bytes of non-ASCII letters would be negative, fall
    // below 0x20 and all turn into underscores.
    for (char& c : base)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    return base.empty() ? std::string("audio") : base;
}

fnd::Result<std::string> copyIntoDocuments(const std::string& source)
{
    const std::string name = std::filesystem::path(source).filename().string();
    const std::string ext = extensionOf(name);
    if (ext.empty()) return fnd::Result<std::string>::failure("the file has no extension");
    // The whole file is held in memory until the copy is written.
    auto data = fnd::FileManager::readRegularFile(source);
    if (!data) return fnd::Result<std::string>::failure(data.message());
    VxTools::createDirectory();
    const std::string destination = uniqueDocumentPath(plainBaseName(name), "x." + ext);
    if (auto s = fnd::FileManager::writeFileAtomically(destination, *data); !s)
        return fnd::Result<std::string>::failure(s.message());
    return destination;
}

bool hasSound(const std::string& path)
{
    auto info = media::probe(path);
    // Either length is enough, so a file whose audio duration reads 0 still passes when its
    // overall duration is above 0.
    return info && info->firstAudio() && (info->audioDuration > 0 || info->duration > 0);
}

bool hasVideo(const std::string& path)
{
    auto info = media::probe(path);
    return info && info->firstVideo();
}

VxFileModelPtr fileSelectorModel(const std::string& path, const std::string& title)
{
    if (!hasSound(path)) return nullptr;
    return VxMediaDuration::makeFromFile(path, title, VxDataSource::FileSelector);
}

void importIntoLibrary(const VxFileModelList& files)
{
    // An empty list also leaves the tabs and the import count alone.
    if (files.empty()) return;
    const std::string archive = VxCacheManager::libraryArchivePath();
    for (const auto& file : files) {
        if (!file || !file->filePath) continue;
        // The changes below go to a copy, so the caller's model keeps its own title, source and
        // index.
        auto item = file->deepCopy();
        item->title = plainBaseName(*file->filePath);
        if (file->title && !file->title->empty()) item->title = file->title;
        item->dataSource = VxDataSource::dsImport;
        // Files handled within the same second get the same value here; addItem settles the final
        // index.
        item->index = static_cast<int64_t>(std::time(nullptr));
        item->createTime = VxTools::dateText();
        VxCacheManager::shared().addItem(item, archive); // under the next free index
        // A missing row is only logged: the item has already gone to the archive, and the
        // remaining files still follow.
        if (!DbManager::shared().insertFileModel(*item))
            fnd::log("import: no folder row for " + *item->filePath);
    }
    // Posted after the loop, so one reload covers the whole batch.
    auto& center = fnd::NotificationCenter::defaultCenter();
    center.post("VxReloadLibraryNotification");
    center.post(ShellState::changeMainTabNotification, {},
                fnd::Value::Dictionary{{"selectedIndex", fnd::Value(int64_t(1))}});
    center.post("VxChangeLibraryTabIndexNotification", {},
                fnd::Value::Dictionary{{"tabIndex", fnd::Value(int64_t(0))}});
    auto& defaults = fnd::UserDefaults::standard();
    // Counts calls, not files: importing five files at once adds 1. It is stored before the post
    // below, so an observer reading it finds this import included.
    defaults.setInteger("allImportTimes", SystemUtils::allImportTimes() + 1);
    center.post("ShowAdViewNotification");
}

void showHint(const std::string& text)
{
    VxCommonHud::hideLoading();
    VxCommonHud::showFailedHint(localizedString(text), {});
}

} // namespace VxImportTools
