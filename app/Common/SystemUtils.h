#pragma once

#include "Model/EditPageProperty.h"
#include "Model/SystemSettingModel.h"
#include "Model/VxDeviceInfo.h"
#include "Model/VxPlayControlModel.h"

#include <memory>

// The process-wide holder of the user's settings, the editor's layout sizes, the home player's
// play state and the device description, with readers of the usage counters.
// Created once, from any thread; otherwise main thread only.
class SystemUtils
{
public:
    static SystemUtils& shared();

    // Reads the settings archive and picks the layout preset from its track height.
    SystemUtils();
    virtual ~SystemUtils() = default;

    // Stores the track height, writes the settings archive and applies the matching preset.
    virtual void updateTrackHeight(Track_Height height);

    // Counters of the standard user defaults; 0 or false when nothing is stored.
    static int64_t openAppTimes();
    static int64_t openEditPageTimes();
    static int64_t allImportTimes();
    static bool haveShowEditGuide();
    // Seconds since 1970 of the first read, stored then and kept.
    static double appInstallTime();

    SystemSettingModelPtr systemSetting;
    std::shared_ptr<EditPageProperty> editPageProperty;
    std::shared_ptr<VxPlayControlModel> homePlayControlModel;
    std::shared_ptr<VxDeviceInfo> deviceInfo;

private:
    void applyTrackHeight();
};
