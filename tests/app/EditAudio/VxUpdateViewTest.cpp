/*
 * Checks the pop-up that edits a clip's volume or pan in the editor. The fixture opens a real
 * editor on a generated tone, and each test opens the pop-up through an edit command, changes the
 * value and then confirms or dismisses. The rule under test is that changes go to a copy of the
 * clip until confirmation; the clip itself and the length of the command queue show whether
 * anything was applied.
 */
#include "EditAudio/VxUpdateView.h"

#include "EditAudio/VxAudioEditController.h"
#include "Engine/VxMediaDuration.h"

#include "Common/Widgets/VxHorizonBlockSliderView.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "ScreenBase/VxFxPlayerView.h"

#include "audio/nodes/FilePlayerNode.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The editor with one 20-second tone, its clip focused and the play line at 12.5 s.
struct PopUp : ::testing::Test
{
    TempHome home;
    ui::test::ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<VxAudioEditController> editor = std::make_shared<VxAudioEditController>();
    VxFileModelPtr clip;

    // A constructor cannot use the ASSERT macros, which return from the function, so a missing
    // clip is caught by the ASSERT_TRUE(clip) that opens each test. The tone must exist before the
    // editor is asked to load it.
    PopUp()
    {
        fnd::UserDefaults::standard().setBool("haveShowEditGuide", true);
        const auto path = fnd::Paths::documents() / "tone.wav";
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(makeTone(path, 20));
        ui.setRoot(root);
        ui.settle();
        root->present(std::make_shared<ui::NavigationController>(editor), true);
        editor->openWithFile(
            VxMediaDuration::makeFromFile(path.string(), "tone", VxDataSource::FileSelector));
        ui.settle();
        ui.runClock(0.5);
        ui.settle();
        clip = editor->mixEditView->focusedClip();
        editor->mixEditView->movePlayLine(12.5);
    }
    // Any type other than vol hands back the pan view, so pass only vol or pan. The clock runs for
    // just 0.05 s, which keeps a preview that has started within the 0.05 tolerance around 12.5.
    std::shared_ptr<VxUpdateView> open(VxEditType type)
    {
        editor->runEditCommand(type);
        ui.runClock(0.05);
        ui.settle();
        auto& canvas = *editor->mixEditView;
        return type == VxEditType::vol ? canvas.volumeEditView : canvas.panEditView;
    }
    size_t cmdCount() { return editor->projectModel->cmdQueue->cmdArray.size(); }
    void keepPng(const std::string& name)
    {
        std::filesystem::path dir = home.path;
        if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
        EXPECT_TRUE(ui.savePng(dir / (name + ".png")));
    }
};

TEST_F(PopUp, VolumePreviewsACopyFromThePlayLineAndConfirmAppliesItOnce)
{
    ASSERT_TRUE(clip);
    const size_t before = cmdCount();
    auto p = open(VxEditType::vol);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->superview(), &editor->view());
    EXPECT_EQ(p->titleLabel()->text(), "Vol");
    EXPECT_NEAR(p->playView->playProgress->currentValue(), 12.5, 0.05);
    EXPECT_TRUE(p->audioGraphCtrl->getInProgressing());
    EXPECT_TRUE(p->playView->playBtn->isSelected());
    // Compares pointers: the pop-up must hold its own model, not the editor's clip.
    EXPECT_NE(p->fileModel, clip);
    keepPng("update-volume");

    // Dragging the block halfway to the left: the copy and the preview follow, the clip waits.
    auto& block = p->volumeSliderView()->sliderBlockBtn();
    // The range checked below is wide on purpose: it asks for a clear drop from 1 without fixing
    // the slider's exact scale.
    ui.drag(block, {-p->volumeSliderView()->bounds().width() / 2, 0}, 8);
    const double v = p->fileModel->volumeEffectItem->volume;
    EXPECT_LT(v, 0.8);
    EXPECT_GT(v, 0.2);
    const auto* nodes =
        p->audioGraphCtrl->nodesFor(*p->audioGraphCtrl->trackDataArray->at(0).at(0));
    ASSERT_TRUE(nodes);
    EXPECT_FLOAT_EQ(nodes->player->volume(), float(v));
    EXPECT_DOUBLE_EQ(clip->volumeEffectItem->volume, 1);
    EXPECT_EQ(cmdCount(), before);

    ui.tap(*p->confirmBtn());
    ui.settle();
    EXPECT_DOUBLE_EQ(clip->volumeEffectItem->volume, v);
    // Fatal, because the next line reads the last command, which must be the one just added.
    ASSERT_EQ(cmdCount(), before + 1);
    EXPECT_EQ(editor->projectModel->cmdQueue->cmdArray.back()->cmdType, EditCmdType::volume);
    EXPECT_FALSE(p->superview());
    EXPECT_FALSE(p->audioGraphCtrl->getInProgressing());
}

TEST_F(PopUp, PanStartsAtTheClipsPanAndATapAboveThePanelDropsTheChange)
{
    ASSERT_TRUE(clip);
    // Set before the pop-up opens, since that is when the slider takes its starting value.
    clip->pan = -0.4;
    const size_t before = cmdCount();
    auto p = open(VxEditType::pan);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->titleLabel()->text(), "Pan");
    EXPECT_NEAR(p->panSliderView()->currentValue(), -0.4, 0.02);
    keepPng("update-pan");
    // Calls the slider's handler directly, so the copy gets exactly 0.6 with no rounding from a
    // touch position.
    p->sliderValueChanging(*p->panSliderView(), 0.6);
    EXPECT_DOUBLE_EQ(p->fileModel->pan, 0.6);

    // A tap on the panel leaves it open; one well above it closes it without a value.
    const ui::Rect panel = p->bgFuncView()->convertRectTo(p->bgFuncView()->bounds(), nullptr);
    ui.tap({panel.midX(), panel.minY() + 5});
    EXPECT_TRUE(p->superview());
    ui.tap({panel.midX(), panel.minY() - 30});
    ui.settle();
    EXPECT_FALSE(p->superview());
    EXPECT_DOUBLE_EQ(clip->pan, -0.4);
    EXPECT_EQ(cmdCount(), before);
}

} // namespace
