/*
 * Fixture for mixer tests: it prepares a database and tone files, presents a mixer and reads back
 * what the app stored. A test calls makeFiles first, then open, and from there drives the screen
 * with run, card and slider, since those two reach through the mixer that open creates. The
 * readers library, projects, folderRows and mediaFiles go to storage again at each call, so they
 * show what was really written and not what the mixer holds in memory.
 */
#pragma once

#include "Engine/VxMediaDuration.h"
#include "Separator/VxAllVolumeView.h"
#include "Separator/VxSeparatorFxView.h"
#include "Separator/VxSeparatorMixController.h"
#include "Separator/VxSeparatorPlayViewV2.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "Common/Widgets/VxTrackVolumeSlideView.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "audio/TestDevice.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

// A stems mixer presented in a navigation screen over a root, on tone stems in Documents,
// playing into a test device.
struct MixerSession
{
    // Declared first, so it is built before the other members and destroyed after them, when the
    // destructor body has already run.
    TempHome home;
    ui::test::ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<VxSeparatorMixController> mixer;
    // The mixer's output, rendered as the test pulls it.
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>();
    VxFileModelPtr song;
    VxFileModelList stems;

    // DbManager is shared by the whole process, so a new database is put in place and given its
    // tables before any screen exists; rows from an earlier session can't leak in.
    explicit MixerSession(const ui::DeviceProfile& profile = ui::DeviceProfile::notchedPhone())
        : ui(profile)
    {
        std::filesystem::create_directories(documents());
        auto& db = DbManager::shared();
        db.db = DbManager::makeDatabase();
        db.dbOperator->createTables(*db.db);
        ui.setRoot(root);
        ui.settle();
    }
    // The HUD is reached through static calls and outlives this object. Running the clock here
    // lets delayed work finish while the screens and the home still exist.
    ~MixerSession()
    {
        VxCommonHud::hideLoading();
        ui.runClock(5);
    }
    static std::filesystem::path documents() { return VxFilePathManager::documentsDir(); }

    // The song and `count` stems of `seconds` each (each tone file made once per length).
    void makeFiles(int count, double seconds = 2, VxDataSource songSource = VxDataSource::dsImport)
    {
        const auto path = documents() / "song.wav";
        EXPECT_TRUE(makeTone(path, seconds));
        song = VxMediaDuration::makeFromFile(path.string(), "Song", songSource);
        stems.clear();
        for (int i = 0; i < count; ++i) {
            const std::string name = "stem" + std::to_string(i);
            const auto stem = documents() / (name + ".wav");
            // copy_file fails on an existing target by default; overwriting lets a test call
            // makeFiles twice in one session, for example with another length.
            std::filesystem::copy_file(path, stem,
                                       std::filesystem::copy_options::overwrite_existing);
            stems.push_back(
                VxMediaDuration::makeFromFile(stem.string(), name, VxDataSource::dsImport));
        }
    }
    // Needs makeFiles first, or the mixer gets a null song and no stems. All inputs, the test
    // device included, are set before presenting, so the mixer has them when its view comes up.
    // The returned reference is owned by the mixer member and lasts until the next open replaces
    // it.
    VxSeparatorMixController& open(int64_t trackNum, VxProjectModelPtr project = nullptr)
    {
        mixer = std::make_shared<VxSeparatorMixController>();
        mixer->fileModel = song;
        mixer->trackNum = trackNum;
        mixer->projectModel = project;
        mixer->appendTrackFiles(stems);
        mixer->audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>(device);
        root->present(std::make_shared<ui::NavigationController>(mixer), true);
        ui.settle();
        run(0.6); // the mix starts by itself
        return *mixer;
    }
    void run(double seconds)
    {
        ui.settle();
        ui.runClock(seconds);
        ui.settle();
    }
    VxSeparatorPlayViewV2& card() { return *mixer->playView; }
    // An index past the last fader throws std::out_of_range and so fails the test.
    VxTrackVolumeSlideView& slider(size_t i)
    {
        return *mixer->allVolumeView->volumeSlideArray.at(i);
    }
    bool shown() { return root->presentedViewController() != nullptr; }
    // Empty when no hint is on screen: a HUD that exists but has no superview counts as gone.
    std::string hint()
    {
        auto hud = VxCommonHud::hintHud();
        return hud && hud->superview() ? hud->detailsLabel().text() : "";
    }
    // A missing or unreadable archive gives the same empty list as an empty library.
    VxFileModelList library()
    {
        return VxCacheManager::shared()
            .loadFileModels(VxCacheManager::libraryArchivePath())
            .value_or(VxFileModelList{});
    }
    std::vector<VxProjectModelPtr> projects()
    {
        return VxCacheManager::shared().loadProjects().value_or(std::vector<VxProjectModelPtr>{});
    }
    // Opens and closes the database itself. A row without a path is kept as an empty string, so
    // the size still equals the number of rows; a failed open gives no rows.
    std::vector<std::string> folderRows()
    {
        auto& db = DbManager::shared();
        std::vector<std::string> paths;
        if (!db.db->open()) return paths;
        // A row without a path is kept as an empty string, so the size still equals the number of
        // rows.
        for (auto& r : db.dbOperator->selectAllFolderModel(*db.db))
            paths.push_back(r->localFilePath.value_or(""));
        db.db->close();
        return paths;
    }
    // Media files in Documents (no archives, no database).
    static std::set<std::string> mediaFiles()
    {
        std::set<std::string> names;
        std::error_code ec;
        // With the error code, a folder that can't be opened gives an empty set instead of an
        // exception.
        for (const auto& e : std::filesystem::directory_iterator(documents(), ec)) {
            const std::string f = e.path().filename().string();
            // The names are matched anywhere, not just at the end: "a.db.wav" would be left out
            // too.
            if (e.is_regular_file() && f.find(".archive") == std::string::npos &&
                f.find(".db") == std::string::npos)
                names.insert(f);
        }
        return names;
    }
    // The window as a PNG, into $TEMBRIX_KEEP_PNG when set (to look at).
    void savePng(const std::string& name)
    {
        std::filesystem::path dir = home.path;
        if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
        EXPECT_TRUE(ui.savePng(dir / (name + ".png")));
    }
};
