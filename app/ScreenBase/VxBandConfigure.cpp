/*
 * Prepares the two cache folders that ringtone projects are made from and in, and remembers their
 * paths; failures are logged, not thrown.
 */
#include "ScreenBase/VxBandConfigure.h"

#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"

const std::shared_ptr<VxBandConfigure>& VxBandConfigure::sharedVxBandConfigure()
{
    return fnd::sharedInstance<VxBandConfigure>();
}

VxBandConfigure::VxBandConfigure()
{
    auto caches = fnd::Paths::caches();
    auto folder = caches / "bandfolder";
    // A folder that is already there is used as it is; the bundled template is copied again only
    // once the cached copy has gone.
    if (!fnd::FileManager::exists(folder)) {
        auto resource = fnd::Bundle::main().resourcesPath() / "bandfolder.band";
        auto copied = fnd::FileManager::isDirectory(resource)
                          ? fnd::FileManager::copyItem(resource, folder)
                          : fnd::Status::failure("no resource bandfolder.band");
        if (!copied) fnd::log("VxBandConfigure: " + copied.message());
    }
    // Tests the folder rather than the result of the copy, so one left by an earlier run counts
    // too.
    if (fnd::FileManager::exists(folder)) templatePath = folder.string();

    auto directory = caches / "bandfolderDirectory";
    if (!fnd::FileManager::exists(directory)) {
        if (auto s = fnd::FileManager::createDirectories(directory); !s)
            fnd::log("VxBandConfigure: " + s.message());
    }
    directoryPath = directory.string();
}
