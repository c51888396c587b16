#pragma once

#include "foundation/Singleton.h"

#include <memory>
#include <string>

// Where the ringtone projects are made: a copy of the template project in the caches folder and
// the folder that holds the named projects. Made once; both folders are prepared then.
class VxBandConfigure
{
public:
    static const std::shared_ptr<VxBandConfigure>& sharedVxBandConfigure();

    // Caches/bandfolder: the copy of the resource "bandfolder.band" (empty when it could not
    // be copied).
    const std::string& bandfolder() const { return templatePath; }
    // Caches/bandfolderDirectory.
    const std::string& bandfolderDirectory() const { return directoryPath; }

    // Prepares both folders under the current caches folder (the shared instance does it once).
    VxBandConfigure();

private:
    std::string templatePath;
    std::string directoryPath;
};
