/*
 * Checks the ways into the effects tools from the editor: a lane's button, the project action, the
 * feature bar and the top bar. The fixture loads a project of two tracks, and each test opens a
 * tool, then looks at which tracks or clips it was given. Where a scene is chosen, the temporary
 * project is read back from the cache, which shows that the choice was stored and not merely
 * displayed.
 */
#include "EditAudio/VxAudioEditController.h"
#include "Engine/VxMediaDuration.h"
#include "ScreenBase/VxFxSettingView.h"

#include "Storage/VxCacheManager.h"

#include "foundation/Paths.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

using ui::test::ControllerHarness;

namespace {

struct Editor : ::testing::Test
{
    TempHome home;
    ControllerHarness ui{ui::DeviceProfile::notchedPhone()};
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<VxAudioEditController> editor = std::make_shared<VxAudioEditController>();

    // Done here and not in a constructor so that a failed ASSERT ends the setup and the test body
    // is skipped.
    void SetUp() override
    {
        ui.setRoot(root);
        ui.settle();
        const auto path = fnd::Paths::documents() / "tone.wav";
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(makeTone(path, 6));
        auto project = VxProjectModel::make();
        auto clip = [&](double pos) {
            auto c =
                VxMediaDuration::makeFromFile(path.string(), "tone", VxDataSource::FileSelector);
            c->id = IdGenerater::shared().next();
            c->posOnTrack = c->initPosOnTrack = pos;
            return c;
        };
        // The tone lasts 6 s, so the first track's clips lie end to end, 0 to 6 and 6 to 12, and
        // the second track's clip overlaps both.
        project->trackDataArray = {{clip(0), clip(6)}, {clip(1)}};
        root->present(std::make_shared<ui::NavigationController>(editor), true);
        editor->openWithProject(project);
        ui.runClock(0.4);
        ui.settle();
    }

    VxAudioEditView& canvas() { return *editor->mixEditView; }
    std::shared_ptr<VxFxSettingView> dialog() { return canvas().fxSettingView; }
    // Flattens the saved project track by track: {11, 11, 5} means 11 on both clips of the first
    // track and 5 on the second track's only clip. Nothing saved gives an empty list.
    std::vector<int64_t> savedScenes()
    {
        std::vector<int64_t> out;
        auto saved = VxCacheManager::shared().loadTempProject();
        if (saved)
            for (auto& t : saved->trackDataArray)
                for (auto& c : t) out.push_back(c->scene);
        return out;
    }
};

} // namespace

TEST_F(Editor, LaneEffectsButtonOpensTheDialogForThatLaneAndConfirmIsSaved)
{
    auto* button = canvas().rightToolbarViewArray.at(1)->buttonForType(TrackToolbarType::fx);
    ASSERT_TRUE(button);
    ui.tap(*button);
    ui.settle();
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(dialog()->isHidden());
    EXPECT_EQ(dialog()->superview(), &editor->view());
    EXPECT_EQ(dialog()->currentTrackIndex, 1);
    ASSERT_EQ(dialog()->dataArray.size(), 1u);
    EXPECT_EQ(dialog()->dataArray[0].size(), 1u);

    // The button at index 6 sets scene 5, so an index in btnArray is not the scene number. The
    // other track keeps 11.
    dialog()->reverbSectionView->selectScene(*dialog()->reverbSectionView->btnArray[6]);
    dialog()->applyEffects();
    EXPECT_EQ(canvas().dataArray[1][0]->scene, 5);
    EXPECT_EQ(canvas().dataArray[1][0]->reverbFlag, 1);
    EXPECT_EQ(canvas().dataArray[0][0]->scene, 11);
    EXPECT_EQ(savedScenes(), (std::vector<int64_t>{11, 11, 5}));

    editor->projectFxAction();
    ui.runClock(0.05);
    // Holds the dialog itself, so its graph can still be asked after the editor has been reset.
    auto open = dialog();
    ASSERT_TRUE(open && open->audioGraphCtrl->getInProgressing());
    editor->resetEditor();
    EXPECT_FALSE(open->audioGraphCtrl->getInProgressing()) << "nothing plays once the editor goes";
}

TEST_F(Editor, ProjectEffectsAndTheFeatureBarsFxOpenForEveryTrackAndForTheFocusedClip)
{
    editor->projectFxAction();
    ASSERT_TRUE(dialog());
    // -1 stands for the whole project; a lane's own index is used otherwise.
    EXPECT_EQ(dialog()->currentTrackIndex, -1);
    EXPECT_EQ(dialog()->dataArray.size(), 2u);
    auto first = dialog();
    first->closeAction(*first->closeBtn());

    ui.tap(*canvas().audioTrackArray[0]->audioParts[1]);
    editor->transfer(std::any(VxEditType::fx));
    ui.runClock(0.2);
    // first still owns the old dialog, so its address cannot be reused and differing pointers do
    // prove a new one.
    ASSERT_NE(dialog(), first);
    EXPECT_EQ(first->superview(), nullptr);
    ASSERT_EQ(dialog()->dataArray.size(), 1u);
    ASSERT_EQ(dialog()->dataArray[0].size(), 1u);
    EXPECT_EQ(dialog()->dataArray[0][0]->id, canvas().dataArray[0][1]->id);
}

TEST_F(Editor, TopBarEffectsOpensTheSceneSheetForEveryTrackAndSavesTheScene)
{
    // std::any keeps the exact type, so the int64_t matters: a plain int 5 would be a different
    // content.
    editor->transferEditFunc(std::any(int64_t(5)));
    ui.runClock(0.2);
    ASSERT_TRUE(editor->effectsSetting);
    EXPECT_FALSE(editor->effectsSetting->isHidden());
    EXPECT_EQ(editor->currentTrackIndex, -1);
    editor->sceneChecked(8);
    EXPECT_EQ(savedScenes(), (std::vector<int64_t>{8, 8, 8}));
    editor->closeEffectsSetting();
    EXPECT_TRUE(editor->effectsSetting->isHidden());

    // Narrows the choice to the second track, so the 8 set for everyone stays on the first.
    editor->showEffectsSetting(1);
    editor->sceneChecked(2);
    EXPECT_EQ(savedScenes(), (std::vector<int64_t>{8, 8, 2}));
}
