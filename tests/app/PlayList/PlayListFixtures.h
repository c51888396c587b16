#pragma once

#include "Common/SystemUtils.h"
#include "Model/VxFileModel.h"
#include "ScreenBase/VxHomePlayView.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Clock.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace playlisttest {

// 2024-01-01 12:00:00 UTC where the virtual clock starts, and on with it.
inline constexpr double kNoon = 1704110400.0;

// A fresh home whose wall clock follows the virtual clock, with the shared play state and the
// sleep timer reset; both are put back afterwards.
struct Home
{
    TempHome home;
    Home()
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        fnd::setWallClock([] { return kNoon + fnd::now() - fnd::VirtualClock::defaultStart; });
        *SystemUtils::shared().homePlayControlModel = VxPlayControlModel{};
        SystemUtils::shared().systemSetting->stopAfterPlayMinutes = 10;
    }
    ~Home()
    {
        fnd::setWallClock(nullptr);
        *SystemUtils::shared().homePlayControlModel = VxPlayControlModel{};
        SystemUtils::shared().systemSetting->stopAfterPlayMinutes = 10;
    }
};

inline std::string documents(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

// An item with its own short sound file in Documents (none written when `withFile` is false).
inline VxFileModelPtr song(const std::string& title, int64_t index,
                           std::optional<double> end = 60.0,
                           VxDataSource source = VxDataSource::dsImport, bool withFile = true)
{
    const std::string path = documents(title + ".wav");
    if (withFile) audiotest::writeSoundFile(path, std::vector<float>(4410 * 2, 0.1f));
    auto item = VxFileModel::make(title, path, "00:01", "1 KB", "", {}, false, false);
    item->index = index;
    item->endTime = end;
    item->startTime = 0.0;
    item->dataSource = source;
    return item;
}

inline void storeLibrary(const VxFileModelList& items)
{
    VxCacheManager::shared().saveFileModelArray(items, VxCacheManager::libraryArchivePath());
}

// Every "VxLibraryPlayStatusNotification" as "play 2", "stop 2", "stop -" (no index).
struct PlayStatusLog
{
    std::shared_ptr<int> owner = std::make_shared<int>();
    std::vector<std::string> lines;
    PlayStatusLog()
    {
        fnd::NotificationCenter::defaultCenter().addObserver(
            VxHomePlayView::libraryPlayStatusNotification, owner,
            [this](const fnd::Notification& n) {
                auto action = n.userInfo.at("action").asString().value_or("?");
                auto index = n.userInfo.at("index").asInteger();
                lines.push_back(action + " " + (index ? std::to_string(*index) : "-"));
            });
    }
};

} // namespace playlisttest
