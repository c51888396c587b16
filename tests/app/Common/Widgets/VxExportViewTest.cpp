/*
 * Drives the export dialog with simulated taps and typing, and checks what it tells its delegate.
 * The fixture's open() shows a dialog with a recorder as delegate; the recorder turns a callback
 * into a line of text, so one vector comparison covers order, name and format. Other tests compare
 * frames on phone and tablet, with and without an on-screen keyboard. The device kind is shared
 * state, so a test that changes it does so before open() and puts it back afterwards.
 */
#include "Common/Widgets/VxExportView.h"
#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

using ui::Rect;

namespace {

// Callbacks become strings such as "make My mix MP3 hidden". The last word appears only if the
// dialog was already hidden when the call came, which shows that closing went first.
struct Recorder : NameAndFormatDelegate
{
    std::vector<std::string> calls;
    // Set by a test that wants closeView() to hide the dialog, as an owner would. While it is
    // null, closing is only recorded and no line ends in "hidden".
    std::shared_ptr<VxExportView> hideOnClose;
    void makeFile(const std::string& name, const std::string& format) override
    {
        calls.push_back("make " + name + " " + format + (hidden() ? " hidden" : ""));
    }
    void shareFile(const std::string& name, const std::string& format) override
    {
        calls.push_back("share " + name + " " + format + (hidden() ? " hidden" : ""));
    }
    void saveName(const std::string& name) override { calls.push_back("name " + name); }
    void closeView() override
    {
        calls.push_back("close");
        if (hideOnClose) hideOnClose->setHidden(true);
    }
    bool hidden() const { return hideOnClose && hideOnClose->isHidden(); }
};

struct ExportDialog : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness h;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<VxExportView> dialog;

    void open(double width = 375, double height = 812)
    {
        dialog = ui::make<VxExportView>(Rect(0, 0, width, height));
        dialog->delegate = recorder;
        h.show(dialog);
    }
    // Searches the button arrays rather than the view tree, because the inactive group's buttons
    // have no superview and must still be found. An unknown title throws, so a misspelt one fails
    // the test.
    ui::Button& format(const std::string& title)
    {
        for (auto* list : {&dialog->btnArrayGeneral, &dialog->btnArrayLossless})
            for (auto& b : *list)
                if (b->title(ui::StateNormal) == title) return *b;
        throw std::runtime_error("no button " + title);
    }
    std::string tip() const
    {
        auto hud = VxCommonHud::hintHud();
        return hud && hud->superview() ? hud->detailsLabel().text() : "";
    }
    // The body runs before the members are destroyed, so a tip still showing gets three seconds to
    // go while the harness exists.
    ~ExportDialog() override { h.runClock(3); }
};

} // namespace

TEST_F(ExportDialog, HandsTheNameAndTheActiveGroupsFormatAfterClosing)
{
    open();
    dialog->tfFileName().setText("My mix");
    recorder->hideOnClose = dialog;
    // Each step taps what it names, then "Save to library" or "Share".
    struct Step
    {
        std::vector<const char*> taps;
        bool share;
        const char* expected;
    };
    // All steps use one dialog, so each starts from the group and format the last one left, and
    // their order matters. The first taps nothing and thus shows the defaults, General with AAC.
    const Step steps[] = {
        {{}, false, "make My mix AAC hidden"},
        {{"MP3"}, false, "make My mix MP3 hidden"},
        {{"MP3"}, true, "share My mix MP3 hidden"}, // the chosen button again: still MP3
        {{"Lossless"}, false, "make My mix WAV hidden"},
        {{"WAV"}, true, "share My mix WAV hidden"},
        {{"General"}, false, "make My mix MP3 hidden"}, // the General choice survived the switch
        {{"FLAC", "General"}, true, "share My mix FLAC hidden"},
    };
    for (const auto& s : steps) {
        // The step before hid the dialog through closeView(), so it has to be visible again to
        // take taps.
        dialog->setHidden(false);
        recorder->calls.clear();
        for (const char* t : s.taps) {
            std::string title = t;
            if (title == "General" || title == "Lossless")
                h.tap(
                    (title == "General" ? dialog->generalRadioButton : dialog->losslessRadioButton)
                        ->radioButton());
            else
                h.tap(format(title));
        }
        h.tap(s.share ? dialog->shareBtn() : dialog->makeFileBtn());
        EXPECT_EQ(recorder->calls, (std::vector<std::string>{"close", s.expected})) << s.expected;
        // Exactly one radio is on, and only the active group's buttons are in the panel.
        const bool general = dialog->generalRadioButton->isSelected();
        EXPECT_NE(general, dialog->losslessRadioButton->isSelected());
        EXPECT_EQ(format("WAV").superview() != nullptr, !general);
        EXPECT_EQ(format("AAC").superview() != nullptr, general);
    }
}

TEST_F(ExportDialog, AnEmptyNameIsRefusedAndBlanksPassUnchanged)
{
    open();
    recorder->calls.clear();
    dialog->tfFileName().setText("");
    h.tap(dialog->makeFileBtn());
    // Refusing means no callback at all, not even a close.
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(tip(), "请输入名称");
    EXPECT_FALSE(dialog->isHidden());
    h.runClock(2); // the tip covers the window while it shows

    dialog->tfFileName().setText("  ");
    h.tap(dialog->shareBtn());
    // Four spaces: one after "share", the two of the name and one before the format.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"close", "share    AAC"}));

    recorder->calls.clear();
    h.tap(dialog->closeBtn());
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"close"});
    // The dialog hides nothing itself.
    EXPECT_FALSE(dialog->isHidden());
}

TEST_F(ExportDialog, NoDelegateMeansNoEffect)
{
    open();
    dialog->delegate.reset();
    dialog->tfFileName().setText("x");
    h.tap(dialog->makeFileBtn());
    h.tap(dialog->closeBtn());
    EXPECT_TRUE(recorder->calls.empty());
}

// A desktop shows no keyboard to make room for: the panel stays under the pointer, so the
// click on "Save to library" after typing saves at once.
TEST_F(ExportDialog, WithoutAnOnScreenKeyboardThePanelStaysAndOneClickSaves)
{
    open();
    recorder->hideOnClose = dialog;
    const Rect rest = dialog->bgFuncView().frame();
    // Taken before the field is edited: had the panel moved since, the later tap at this fixed
    // point would miss the button.
    const ui::Point save = h.centerOf(dialog->makeFileBtn());
    dialog->tfFileName().setText("");
    h.tap(dialog->tfFileName());
    ASSERT_TRUE(dialog->tfFileName().isEditing());
    h.type("Mix");
    EXPECT_EQ(dialog->bgFuncView().frame(), rest);
    h.tap(save);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"close", "make Mix AAC hidden"}));
}

TEST_F(ExportDialog, PanelRisesOverAnOnScreenKeyboardAndABackdropTapLowersIt)
{
    ui::test::PretendOnScreenKeyboard keyboard;
    auto& info = *SystemUtils::shared().deviceInfo;
    const bool wasPad = info.isIPad;
    info.isIPad = true;
    open(1024);
    h.tap(dialog->tfFileName());
    // The panel's resting top is 812 - 380 = 432. On a tablet it rises by 350 to 82; on a phone,
    // below, by 300 to 132.
    EXPECT_EQ(dialog->bgFuncView().frame().y(), 812 - 380 - 350);
    dialog->removeFromSuperview();
    info.isIPad = wasPad;

    open();
    const Rect rest = dialog->bgFuncView().frame();
    EXPECT_EQ(rest, Rect(0, 812 - 380, 375, 380));
    h.tap(dialog->tfFileName());
    ASSERT_TRUE(dialog->tfFileName().isEditing());
    EXPECT_EQ(dialog->bgFuncView().frame().y(), rest.y() - 300);
    // A tap on the panel where there is no control, then one above it.
    for (ui::Point p : {ui::Point{300, 812 - 380 + 100 - 300}, ui::Point{200, 100}}) {
        // Each round needs the field in editing again. The first point, y = 232, is 100 into the
        // raised panel, between the name row and the radios; the second, y = 100, is above its top
        // at 132.
        h.tap(dialog->tfFileName());
        h.tap(p);
        EXPECT_FALSE(dialog->tfFileName().isEditing());
        EXPECT_EQ(dialog->bgFuncView().frame(), rest);
    }
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_FALSE(dialog->isHidden());
}

TEST_F(ExportDialog, LaysOutThePhoneAndTabletPanels)
{
    struct Case
    {
        bool pad;
        double width;
        Rect panel;
        double gap;
    };
    auto& info = *SystemUtils::shared().deviceInfo;
    const bool wasPad = info.isIPad;
    // The tablet panel is half of 1024 wide and centred, so x = 256. Three 70-wide buttons between
    // margins of 40 leave 85 points on the phone, two gaps of 42 and one left over; the tablet's
    // 222 divide evenly into 111.
    for (auto c : {Case{false, 375, Rect(0, 432, 375, 380), 42},
                   Case{true, 1024, Rect(256, 432, 512, 380), 111}}) {
        info.isIPad = c.pad;
        open(c.width);
        EXPECT_EQ(dialog->bgFuncView().frame(), c.panel);
        EXPECT_EQ(dialog->bgFuncView().layer().cornerRadius(), c.pad ? 8 : 0);
        // From the panel's top: name row 45 to 85, radios from 110, formats 201 to 236,
        // actions 260 to 300.
        EXPECT_EQ(dialog->tfFileName().frame(), Rect(100, 45, 220, 40));
        // The radio's frame is relative to bgQualityView, so that view's own offset is added to
        // get a panel coordinate.
        EXPECT_EQ(dialog->generalRadioButton->frame().y() + dialog->bgQualityView().frame().y(),
                  110);
        EXPECT_EQ(format("AAC").frame(), Rect(40, 201, 70, 35));
        EXPECT_EQ(format("WAV").frame(), format("AAC").frame());
        EXPECT_EQ(format("MP3").frame().x(), 110 + c.gap);
        EXPECT_EQ(format("FLAC").frame().maxX(), c.panel.width() - 40 - (c.pad ? 0 : 1));
        EXPECT_EQ(dialog->makeFileBtn().frame(), Rect(30, 260, 150, 40));
        EXPECT_EQ(dialog->shareBtn().frame().maxX(), c.panel.width() - 30);
        dialog->removeFromSuperview();
    }
    info.isIPad = wasPad;
}

TEST_F(ExportDialog, DefaultNameIsPrefixDateAndTime)
{
    open();
    dialog->setDefaultFileName("Edit");
    // The whole text must match: month and day, then hours, minutes and seconds, as in
    // Edit-0314-091502. The day pattern is loose and takes 00 to 39.
    EXPECT_TRUE(std::regex_match(
        dialog->tfFileName().text(),
        std::regex("Edit-(0[1-9]|1[0-2])[0-3][0-9]-[0-2][0-9][0-5][0-9][0-5][0-9]")))
        << dialog->tfFileName().text();
    EXPECT_EQ(makeNameTitleLabel()->text(), "名称");
}

TEST_F(ExportDialog, Renders)
{
    LocalizedTexts localized;
    open();
    dialog->setDefaultFileName("Edit");
    h.tap(format("MP3"));
    std::filesystem::path dir = home.path;
    if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
    h.runClock(0.5);
    ASSERT_TRUE(h.savePng(dir / "export-dialog.png"));
}
