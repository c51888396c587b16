/*
 * Puts an editor on screen in a temporary home and drives it by the harness clock. The constructor
 * prepares the defaults, the documents folder and the root screen; open or openProject then
 * presents a new editor over that root, and run alternates settling the UI with advancing time.
 * Other helpers make tone files in the documents folder and read back the hint, the stored files
 * or a picture of the window. Nothing may use editor before one of the two open calls, as it is
 * null until then.
 */
#pragma once

#include "EditAudio/VxAudioEditController.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Engine/VxMediaDuration.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

// An editor presented over a root screen as the home screen presents it, the guide already
// seen, with helpers for its files and overlays.
struct EditorSession
{
    // Declared first, so it is built before the harness and the controllers and outlives them on
    // destruction.
    TempHome home;
    ui::test::ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<VxAudioEditController> editor;

    EditorSession()
    {
        // Has to be set before an editor is presented, or the guide could come up over it.
        fnd::UserDefaults::standard().setBool("haveShowEditGuide", true);
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        ui.setRoot(root);
        ui.settle();
    }
    ~EditorSession()
    {
        // Runs while the harness and the editor still exist, since members are destroyed only
        // after this body; the 5 s let pending timed work finish.
        VxCommonHud::hideLoading();
        ui.runClock(5);
    }
    static std::filesystem::path documents() { return VxFilePathManager::documentsDir(); }
    VxFileModelPtr tone(const std::string& name, double seconds,
                        VxDataSource source = VxDataSource::FileSelector)
    {
        const auto path = documents() / name;
        // A failed write is reported but does not stop the helper.
        EXPECT_TRUE(makeTone(path, seconds));
        return VxMediaDuration::makeFromFile(path.string(), name, source);
    }
    // A new editor holding the file on lane 1, or nothing.
    VxAudioEditController& open(const VxFileModelPtr& file = nullptr)
    {
        editor = std::make_shared<VxAudioEditController>();
        root->present(std::make_shared<ui::NavigationController>(editor), true);
        ui.settle();
        // The file is handed over only once the editor has been presented and the UI has settled.
        if (file) editor->openWithFile(file);
        run(0.5);
        return *editor;
    }
    VxAudioEditController& openProject(const VxProjectModelPtr& project)
    {
        editor = std::make_shared<VxAudioEditController>();
        root->present(std::make_shared<ui::NavigationController>(editor), true);
        ui.settle();
        editor->openWithProject(project);
        run(0.5);
        return *editor;
    }
    void run(double seconds)
    {
        ui.settle();
        ui.runClock(seconds);
        ui.settle();
    }
    bool editorShown() { return root->presentedViewController() != nullptr; }
    std::string hint()
    {
        auto hud = VxCommonHud::hintHud();
        // A hud that has left its superview counts as no hint, so old text is not reported.
        return hud && hud->superview() ? hud->detailsLabel().text() : "";
    }
    // The window as a PNG, into $TEMBRIX_KEEP_PNG when set (to look at).
    void savePng(const std::string& name)
    {
        std::filesystem::path dir = home.path;
        if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
        EXPECT_TRUE(ui.savePng(dir / (name + ".png")));
    }
    static std::set<std::string> documentFiles()
    {
        std::set<std::string> names;
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives an empty set instead of an
        // exception.
        for (const auto& e : std::filesystem::directory_iterator(documents(), ec))
            if (e.is_regular_file()) names.insert(e.path().filename().string());
        return names;
    }
};
