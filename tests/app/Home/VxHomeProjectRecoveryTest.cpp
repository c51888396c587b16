/*
 * Checks that an autosaved project brings up a recovery alert soon after the home screen loads,
 * and what follows from each answer. Every round has its own temporary home and writes the
 * autosave before the screen is made; the harness clock is then stepped up to the alert. Recovery
 * must lead to an editor holding the saved lanes, while Discard must leave neither editor nor
 * archive.
 */
#include "Home/VxHomeViewController.h"

#include "EditAudio/VxAudioEditController.h"
#include "Engine/VxMediaDuration.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/AlertController.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// An interrupted edit: the autosave of a project with two lanes.
VxProjectModelPtr leaveAutosave()
{
    const auto path = std::filesystem::path(VxFilePathManager::documentsDir()) / "t.wav";
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(makeTone(path, 3));
    auto clip = VxMediaDuration::makeFromFile(path.string(), "t", VxDataSource::dsImport);
    auto other = clip->deepCopy();
    // A fresh id keeps the two clips distinct in the project, whatever deepCopy() does with the id
    // of the first.
    other->id = IdGenerater::shared().next();
    other->posOnTrack = 4;
    other->initPosOnTrack = 4;
    auto p = VxProjectModel::make();
    p->trackDataArray = {{clip}, {other}};
    EXPECT_TRUE(VxCacheManager::shared().saveTempProject(p));
    return p;
}

} // namespace

TEST(HomeRecovery, AnInterruptedEditIsOfferedBackOnce)
{
    // The empty string is the round without an autosave: its first character is the terminating
    // zero, so leaveAutosave() is skipped and no alert may come.
    for (const char* choice : {"Recovery", "Discard", ""}) {
        SCOPED_TRACE(choice);
        TempHome home;
        fnd::UserDefaults::standard().setBool("haveShowEditGuide", true);
        if (*choice) leaveAutosave();
        ui::test::ControllerHarness ui;
        auto homeScreen = std::make_shared<VxHomeViewController>();
        ui.setRoot(std::make_shared<ui::NavigationController>(homeScreen));
        ui.settle();
        // The offer is delayed: nothing may show after 0.2 s, but the alert must be up after 0.4
        // s.
        ui.runClock(0.2);
        EXPECT_FALSE(ui.alert());
        ui.runClock(0.2);
        ui.settle();
        if (!*choice) {
            EXPECT_FALSE(ui.alert());
            continue;
        }
        ASSERT_TRUE(ui.alert());
        EXPECT_EQ(ui.alert()->alertTitle(), "Project Recovery");
        ASSERT_TRUE(ui.tapAlertButton(choice));
        ui.settle();
        ui.runClock(0.5);
        ui.settle();
        const bool recover = std::string(choice) == "Recovery";
        // Opening the recovered project does not use up the archive; of the two answers, only
        // Discard removes it.
        EXPECT_EQ(std::filesystem::exists(VxCacheManager::tempProjectArchivePath()), recover);
        auto* nav = ui.topAs<ui::NavigationController>();
        auto* editor =
            nav ? dynamic_cast<VxAudioEditController*>(nav->viewControllers().front().get())
                : nullptr;
        ASSERT_EQ(editor != nullptr, recover);
        if (!recover) continue;
        // The project as it was: two lanes, the second clip at 4 s.
        ASSERT_EQ(editor->mixEditView->dataArray.size(), 2u);
        EXPECT_DOUBLE_EQ(*editor->mixEditView->dataArray[1][0]->posOnTrack, 4);
    }
}
