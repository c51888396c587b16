/*
 * Exercises the export dialog by showing it on a simulated small phone, tapping through the
 * harness and reading what a recording delegate was told. The fixture builds a new dialog for each
 * test, so no name, format or hidden state carries over. A save runs from the tap on makeFileBtn
 * to Recorder::makeFile, while a tap outside the panel shows in isHidden or, with the keyboard up,
 * in keyboardShowed.
 */
#include "Video/VxComposeVideoExportView.h"

#include "Common/Widgets/VxCommonHud.h"

#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/dialogs/ProgressHud.h"

#include <gtest/gtest.h>

using ui::Point;
using ui::Rect;

namespace {

// Keeps the calls in order as short strings, so one vector comparison checks which came, how often
// and with what arguments.
struct Recorder : NameAndFormatDelegate
{
    std::vector<std::string> calls;
    void makeFile(const std::string& name, const std::string& format) override
    {
        calls.push_back(name + "|" + format);
    }
    void shareFile(const std::string&, const std::string&) override { calls.push_back("share"); }
    void saveName(const std::string&) override { calls.push_back("name"); }
    void closeView() override { calls.push_back("close"); }
};

// The dialog over a 375-point screen with a 20-point status bar.
struct ComposeExportDialog : ::testing::Test
{
    // Declared first, so it exists before the harness and the dialog and is destroyed after them.
    TempHome home;
    ui::test::ControllerHarness h{ui::DeviceProfile::olderPhone()};
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<VxComposeVideoExportView> dialog =
        ui::make<VxComposeVideoExportView>(Rect(0, 0, 375, 667));

    void SetUp() override
    {
        dialog->delegate = recorder;
        h.show(dialog);
    }
    void save()
    {
        h.tap(dialog->makeFileBtn());
        h.runClock(0.1);
    }
};

} // namespace

TEST_F(ComposeExportDialog, PanelSitsAtTheTopRightBelowTheTitleBar)
{
    // The panel takes half the 375-point width and ends at 171.5 + 187.5 = 359, 16 short of the
    // right edge. Button frames count from the panel's own corner: MOVBtn is (187.5 - 32) / 2 =
    // 77.75 wide, so MP4Btn starts at 93.75.
    EXPECT_EQ(dialog->bgFuncView().frame(), Rect(171.5, 70, 187.5, 188));
    const Rect panel = dialog->bgFuncView().frame();
    EXPECT_EQ(dialog->MOVBtn->frame(), Rect(16, 92, (panel.width() - 32) / 2, 40));
    EXPECT_EQ(dialog->MP4Btn->frame().x(), dialog->MOVBtn->frame().maxX());
    EXPECT_EQ(dialog->makeFileBtn().frame(), Rect(16, 142, panel.width() - 32, 34));
    ASSERT_TRUE(h.savePng(testing::TempDir() + "compose-export-dialog.png"));
}

TEST_F(ComposeExportDialog, ReportsTheNameAsTypedWithTheChosenFormat)
{
    // No format is tapped before the first save, so "Trip|mov" also proves that MOV is the
    // default.
    dialog->tfFileName().setText("Trip");
    save();
    h.tap(*dialog->MP4Btn);
    save();
    h.tap(*dialog->MOVBtn);
    save();
    h.tap(*dialog->MP4Btn);
    h.tap(*dialog->MP4Btn); // choosing the chosen one again changes nothing
    dialog->tfFileName().setText("   ");
    save();
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"Trip|mov", "Trip|mp4", "Trip|mov", "   |mp4"}));
    EXPECT_TRUE(dialog->MP4Btn->isSelected());
    EXPECT_FALSE(dialog->MOVBtn->isSelected());
    EXPECT_FALSE(dialog->isHidden()) << "the dialog never hides itself after a save";

    // No name: a hint and nothing reported.
    dialog->tfFileName().setText("");
    save();
    EXPECT_EQ(recorder->calls.size(), 4u);
    ASSERT_TRUE(VxCommonHud::hintHud());
}

TEST_F(ComposeExportDialog, BackdropTapsNearThePanelAreIgnoredOthersHide)
{
    // The panel covers x 171.5 to 359 and y 70 to 258. A tap at (161.5, 164) is within the margin
    // and ignored; (146.5, 164) is beyond 171.5 - 20 = 151.5 and hides the dialog.
    const Rect p = dialog->bgFuncView().frame();
    const struct
    {
        Point at;
        bool hides;
    } cases[] = {
        {{p.minX() - 10, p.midY()}, false},      // 10 left of the panel
        {{p.midX(), p.maxY() + 10}, false},      // 10 below it
        {{p.minX() - 10, p.maxY() + 10}, false}, // both
        {{p.midX(), p.maxY() + 30}, true},       // 30 below it
        {{p.minX() - 25, p.midY()}, true},       // left of its edge less 20, at its height
        {{20, p.minY() + 5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        // An earlier case may have hidden the dialog, and its result would then pass for this
        // one's.
        dialog->setHidden(false);
        h.tap(c.at);
        h.runClock(0.1);
        EXPECT_EQ(dialog->isHidden(), c.hides);
    }
}

TEST_F(ComposeExportDialog, TapWithTheKeyboardUpOnlyEndsEditing)
{
    h.tap(dialog->tfFileName());
    ASSERT_TRUE(dialog->keyboardShowed);
    ASSERT_TRUE(dialog->tfFileName().isFirstResponder());
    // This point is outside the panel, where a tap would otherwise hide the dialog; the second tap
    // on it does.
    h.tap(Point{20, 400});
    EXPECT_FALSE(dialog->keyboardShowed);
    EXPECT_FALSE(dialog->tfFileName().isFirstResponder());
    EXPECT_FALSE(dialog->isHidden());
    h.tap(Point{20, 400});
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_TRUE(recorder->calls.empty());
}
