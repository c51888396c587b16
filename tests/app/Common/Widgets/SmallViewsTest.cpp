/*
 * Checks the smaller shared views and dialogs: empty-state view, title bar, function buttons, menu
 * tile, icon-text button, share sheet, table cell, row menu and text alerts. Each test builds its
 * view, often shows it in a harness, then compares frames with numbers worked out from the given
 * size, or taps and reads what a callback or delegate received. Tests with presented screens use a
 * controller harness and let it settle before they look at the presentation stack. The theme flag
 * and the hint overlay are shared state, so the tests that use them clear them or wait for them to
 * go.
 */
#include "Common/Widgets/RwdCarMoreBtnsView.h"
#include "Common/Widgets/ShareTypeMenuView.h"
#include "Common/Widgets/VideoMenuItemTypeView.h"
#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Common/Widgets/VxCommonEmptyView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxComponentUtils.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxFuncSubView.h"
#include "Common/Widgets/VxTitleView.h"

#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/text/TextField.h"

#include <gtest/gtest.h>

using ui::Rect;

namespace {

struct Views : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness h;
};

// The normal and the invalid icon differ, so a test can tell from the image alone which state the
// button shows.
FunctionSubViewStyle style(VxViewDirection d)
{
    FunctionSubViewStyle s;
    s.direction = d;
    s.title = "Trim";
    s.icon = "menu_edit";
    s.icon_invalid = "tb_play_invalid";
    s.font = ui::Font::system(12);
    return s;
}

} // namespace

TEST_F(Views, EmptyViewReplacesTheEarlierOneInItsHost)
{
    auto host = std::make_shared<ui::View>(Rect(0, 0, 375, 600));
    h.show(host);
    // The two calls differ in frame and text, so the checks below can tell which view survived.
    // The tag is how the survivors are counted among the host's subviews.
    VxCommonEmptyView::show(host.get(), Rect(20, 50, 335, 100), "first");
    auto second = VxCommonEmptyView::show(host.get(), std::nullopt, "暂无数据");
    size_t tagged = 0;
    for (auto& v : host->subviews())
        tagged += v->tag() == VxCommonEmptyView::kTag;
    EXPECT_EQ(tagged, 1u);
    // Without a frame the view fills its host; without a host, as further down, it goes onto the
    // window.
    EXPECT_EQ(second->frame(), host->bounds());
    EXPECT_EQ(second->hintLabel().text(), "暂无数据");
    EXPECT_TRUE(second->actionBtn().isHidden());

    auto onWindow = VxCommonEmptyView::show(nullptr, std::nullopt, "x");
    EXPECT_EQ(onWindow->superview(), &h.window());
    second->layoutIfNeeded();
    // The label sits 171 points below the top, outside a short frame, and still shows.
    EXPECT_DOUBLE_EQ(second->hintLabel().frame().minY(), 171);
    EXPECT_FALSE(second->clipsToBounds());
}

TEST(TitleView, BackCallsTheBlockOrDismissesItsScreen)
{
    TempHome home;
    ui::test::ControllerHarness h;
    auto root = std::make_shared<ui::ViewController>();
    h.setRoot(root);
    auto page = std::make_shared<ui::ViewController>();
    // The page is presented on top of the root, so the stack holds two screens, and a drop to one
    // proves the dismissal.
    root->present(page, false);
    h.settle();

    auto bar = ui::make<VxTitleView>(Rect(0, 44, 375, 44), "Title", page);
    page->view().addSubview(bar);
    EXPECT_EQ(bar->backBtn().frame(), Rect(0, 2, 40, 40));
    // The title keeps 40 points free on both sides, 375 - 2 * 40 = 295, so it stays centred
    // although the back button is on the left only.
    EXPECT_EQ(bar->titleLabel().frame(), Rect(40, 7, 295, 30));
    EXPECT_TRUE(bar->dividerView().isHidden());

    int clicks = 0;
    // A set block replaces the dismissal rather than adding to it: the click is counted and both
    // screens stay on the stack.
    bar->backClicked = [&] { ++clicks; };
    bar->backAction();
    h.settle();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(h.presentationStack().size(), 2u);

    // With the block cleared, the same action falls back to dismissing the page the bar was built
    // with.
    bar->backClicked = nullptr;
    bar->backAction();
    h.settle();
    EXPECT_EQ(h.presentationStack().size(), 1u);

    std::weak_ptr<ui::ViewController> weak = page;
    // The dismissal has already made the presenter let go, so this local pointer is the last
    // owner. The bar outlives its page here through its own local pointer.
    page.reset();
    EXPECT_TRUE(weak.expired()); // the bar does not keep its screen alive
    bar->backAction();           // no screen: nothing happens
}

TEST_F(Views, FunctionButtonLaysOutByDirection)
{
    auto image = ui::Image::named("menu_edit");
    ASSERT_TRUE(image);
    // The real picture size is read because the expected positions depend on it; a changed asset
    // then doesn't break the test.
    double iw = image->size().width, ih = image->size().height;

    auto tb = ui::make<VxFuncSubView>(Rect(0, 0, 60, 60), style(VxViewDirection::topBottom));
    // The top edge is computed from the picture's own height, although the icon view is 18 high.
    // The label starts 23 below that edge, 5 under the icon. A picture 18 high would give (60 - 18
    // - 35) / 2 = 3.5 for the icon and 26.5 for the label.
    EXPECT_DOUBLE_EQ(tb->iconImageView->frame().minY(), (60 - ih - 35) / 2);
    EXPECT_DOUBLE_EQ(tb->iconImageView->frame().height(), 18);
    EXPECT_DOUBLE_EQ(tb->label->frame().minY(), (60 - ih - 35) / 2 + 23);

    auto lr = ui::make<VxFuncSubView>(Rect(0, 0, 120, 40), style(VxViewDirection::leftRight));
    // The label's left edge is the icon's left edge at 10, plus the picture's width, plus a gap of
    // 10.
    EXPECT_DOUBLE_EQ(lr->label->frame().minX(), iw + 20);
    EXPECT_DOUBLE_EQ(lr->iconImageView->frame().minX(), 10);

    auto text = ui::make<VxFuncSubView>(Rect(0, 0, 80, 40), style(VxViewDirection::onlyText));
    EXPECT_TRUE(text->iconImageView->isHidden());
    EXPECT_EQ(text->label->frame(), Rect(0, 0, 80, 40));
    EXPECT_EQ(text->label->textAlignment(), ui::TextAlignment::Center);

    // The flag is set first and refreshState called after it, as that call brings icon and text
    // colour in line with the flag: invalid icon and grey when unselected, normal icon and white
    // when selected.
    tb->isSelected = false;
    tb->refreshState();
    EXPECT_EQ(tb->iconImageView->image(), ui::Image::named("tb_play_invalid"));
    EXPECT_EQ(tb->label->textColor(), colorFromHex("#7B7B7B"));
    tb->isSelected = true;
    tb->refreshState();
    EXPECT_EQ(tb->iconImageView->image(), image);
    EXPECT_EQ(tb->label->textColor(), colorFromHex("#FFFFFF"));
}

TEST_F(Views, AudioFuncViewReportsTheTappedTag)
{
    struct Listener : VxAudioFuncDelegate
    {
        // Optional entries let a call without a type be told apart from no call at all.
        std::vector<std::optional<VxEditType>> got;
        void audioFuncSelected(std::optional<VxEditType> t) override { got.push_back(t); }
    };
    auto listener = std::make_shared<Listener>();
    auto container = std::make_shared<VxAudioFuncView>(Rect(0, 100, 300, 60));
    container->delegate = listener;
    // Tag 1 maps to an edit type and 9999 to none. The item tagged 1 sits in the right half and
    // the other in the left, so the taps at x = 200 and x = 50 reach them in this order.
    for (long tag : {1L, 9999L}) {
        auto item = std::make_shared<ui::View>(Rect(tag == 1 ? 150 : 0, 0, 150, 60));
        item->setTag(tag);
        // The container owns the item, the item its recognizer, and the recognizer this closure. A
        // strong pointer here would close that circle and keep them all alive.
        std::weak_ptr<VxAudioFuncView> weak = container;
        item->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
                if (auto c = weak.lock()) c->funcAction(g);
            }));
        container->addSubview(item);
    }
    h.show(container);
    h.tap({200, 130});
    h.tap({50, 130});
    // Both taps must arrive: a tag without a type is still reported, as an empty optional.
    ASSERT_EQ(listener->got.size(), 2u);
    EXPECT_EQ(listener->got[0], editTypeFromRaw(1));
    EXPECT_FALSE(listener->got[1]);
}

TEST_F(Views, VideoTilePlacesIconTitleAndSubtitle)
{
    auto tile = ui::make<VideoMenuItemTypeView>(Rect(16, 0, 343, 75), "menu_edit", "Title", "Sub");
    // The text starts 16 points after the icon, 10 + 47 + 16 = 73, and ends at 73 + 256 = 329, 14
    // points before the tile's right edge.
    EXPECT_EQ(tile->iconIv().frame(), Rect(10, 14, 47, 47));
    EXPECT_EQ(tile->titleLabel().frame(), Rect(73, 27.5, 256, 20));
    EXPECT_EQ(tile->subTitleLabel().frame(), Rect(73, 39, 256, 20));
    // The "files_app" icon name switches the subtitle to a height of 35 instead of 20.
    auto files = ui::make<VideoMenuItemTypeView>(Rect(16, 0, 343, 75), "files_app", "F", "S");
    EXPECT_DOUBLE_EQ(files->subTitleLabel().frame().height(), 35);
}

TEST_F(Views, IconTextButtonCentresIconAndTextAsOneGroup)
{
    // The text itself selects the font size: "Paste" gets 10 points and "Audition" 12.
    for (const char* text : {"Paste", "Audition"}) {
        auto b = VxComponentUtils::makeIconTextButton(std::nullopt, "paste_icon", text,
                                                      Rect(0, 0, 120, 40));
        // The icon and the label are found by position, as the last two subviews in that order.
        // Another subview added after them would make the casts return null and stop the test at
        // the assertion.
        auto* icon = dynamic_cast<ui::ImageView*>(b->subviews()[b->subviews().size() - 2].get());
        auto* label = dynamic_cast<ui::Label*>(b->subviews().back().get());
        ASSERT_TRUE(icon && label);
        EXPECT_EQ(label->font().size(), std::string(text) == "Paste" ? 10 : 12);
        // The group is icon, 2-point gap and label. An icon 16 wide and a label 30 wide make 48,
        // so the icon would start at (120 - 48) / 2 = 36 and the label at 36 + 16 + 2 = 54.
        double group = icon->frame().width() + 2 + label->frame().width();
        EXPECT_NEAR(icon->frame().minX(), (120 - group) / 2, 1e-9) << text;
        EXPECT_NEAR(label->frame().minX(), icon->frame().maxX() + 2, 1e-9);
    }
}

TEST_F(Views, ShareSheetLayoutAndChoices)
{
    auto sheet = ui::make<ShareTypeMenuView>(Rect(0, 0, 375, 812));
    h.show(sheet);
    // The sheet is laid out from the bottom: the cancel button ends at 782, 30 above the edge, and
    // the panel ends at 724, 8 above the button. Side margins of 8 leave 375 - 16 = 359.
    EXPECT_EQ(sheet->cancelBtn().frame(), Rect(8, 732, 359, 50));
    EXPECT_EQ(sheet->bgView().frame(), Rect(8, 624, 359, 100));
    EXPECT_DOUBLE_EQ(sheet->shareToFilesBtn->frame().minY(), 0.5);
    EXPECT_DOUBLE_EQ(sheet->shareByBtn->frame().minY(), 51);
    EXPECT_TRUE(sheet->titleLabel().isHidden());

    std::vector<ShareType> got;
    sheet->shareTypeSelected = [&](ShareType t) { got.push_back(t); };
    h.tap(*sheet->shareToFilesBtn);
    h.tap(*sheet->shareByBtn);
    h.tap(sheet->cancelBtn());
    // This point lies above the panel, which starts at 624. Four taps but three results mean that
    // the background reports no choice.
    h.tap({100, 100}); // the faint background
    EXPECT_EQ(got, (std::vector<ShareType>{ShareType::Share_To_Files, ShareType::Share_By,
                                           ShareType::Cancel}));
}

TEST(BaseCell, ThemeBackgroundFollowsTheFlag)
{
    TempHome home;
    struct Case
    {
        bool dark;
        ui::Color color;
        ui::InterfaceStyle style;
    };
    for (auto c : {Case{false, ui::Color::white(), ui::InterfaceStyle::Light},
                   Case{true, ui::Color::black(), ui::InterfaceStyle::Dark}}) {
        // The flag is written before the cell is made and filled, so the cell meets the new theme
        // in both steps.
        fnd::UserDefaults::standard().setBool("VxBlacked", c.dark);
        auto cell = ui::make<VxBaseTableViewCell>();
        cell->setCellData(std::any(42), {0, 3});
        EXPECT_EQ(cell->contentView().backgroundColor(), c.color);
        EXPECT_EQ(cell->overrideInterfaceStyle(), c.style);
    }
    // Removes the flag so that the dark setting of the last case isn't left behind.
    fnd::UserDefaults::standard().removeObject("VxBlacked");
}

TEST_F(Views, MoreButtonsTurnCodesIntoRowEventsAndLeave)
{
    struct Listener : RwdCarMoreBtnsViewDelegate
    {
        std::vector<PurperEvent> got;
        void transferAction(const std::any& e) override
        {
            // The cast throws unless the payload is exactly a PurperEvent, so a wrong type fails
            // the test as well.
            got.push_back(std::any_cast<PurperEvent>(e));
        }
    };
    auto listener = std::make_shared<Listener>();
    using C = PurperEvent::Case;
    struct Case
    {
        int64_t code;
        std::optional<PurperEvent> event;
    };
    // Four codes carry the row index 7 and code 5 sends an event without a row. Code 4 sends
    // nothing, yet the menu must still remove itself.
    const Case cases[] = {
        {2, PurperEvent::withRow(C::Delete, 7)}, {1, PurperEvent::withRow(C::Edit, 7)},
        {3, PurperEvent::withRow(C::reName, 7)}, {48, PurperEvent::withRow(C::ShareAudio, 7)},
        {5, PurperEvent::plain(C::AppleImport)}, {4, std::nullopt},
    };
    for (const auto& c : cases) {
        listener->got.clear();
        auto more = ui::make<RwdCarMoreBtnsView>(Rect(200, 100, 150, 200));
        more->delegate = listener;
        // Delegate and row index are set before the buttons and the tap, since the reported event
        // is put together from the row stored here.
        more->rowIndex = 7;
        auto b = std::make_shared<BtnData>();
        b->name = "x";
        b->code = c.code;
        b->icon = "menu_edit";
        more->btns = BtnDataList{b};
        h.show(more);
        h.runClock(0.1);
        EXPECT_EQ(more->tableView().numberOfRows(0), 1);
        // The middle of the menu's width (200 + 75), 23 points below its top, falls on its single
        // row.
        h.tap({275, 100 + 23});
        EXPECT_FALSE(more->superview()) << c.code;
        ASSERT_EQ(listener->got.size(), c.event ? 1u : 0u) << c.code;
        if (c.event) { EXPECT_EQ(listener->got[0], *c.event); }
    }
    // A menu that was given no buttons reports zero rows.
    auto empty = ui::make<RwdCarMoreBtnsView>(Rect(0, 0, 150, 200));
    EXPECT_EQ(empty->tableView().numberOfRows(0), 0);
}

TEST(TextDialogs, NameCheckRefusesEmptyNamesWithATip)
{
    TempHome home;
    ui::test::ControllerHarness h;
    auto root = std::make_shared<ui::ViewController>();
    h.setRoot(root);
    struct Case
    {
        const char* typed;
        std::vector<std::string> names;
    };
    // The check is for emptiness alone: a single space is not trimmed and passes as a name.
    for (const auto& c : {Case{"", {}}, Case{" ", {" "}}, Case{"song", {"song"}}}) {
        std::vector<std::string> names;
        auto alert = VxCommonWidget::makeTextInputAlert(
            "重命名", "", "", [&](const std::string& n) { names.push_back(n); }, nullptr);
        root->present(alert, true);
        h.settle();
        if (*c.typed) { ASSERT_TRUE(h.typeIntoAlertField(0, c.typed)); }
        ASSERT_TRUE(h.tapAlertButton("确定"));
        // The hint outlives its case as shared state, so a non-null pointer isn't enough; it must
        // also still sit in a view.
        bool tip = VxCommonHud::hintHud() && VxCommonHud::hintHud()->superview();
        EXPECT_EQ(tip, c.names.empty()) << c.typed;
        if (tip) { EXPECT_EQ(VxCommonHud::hintHud()->detailsLabel().text(), "请输入有效的名字"); }
        h.settle();
        EXPECT_EQ(names, c.names);
        // The dialog closes in both outcomes, so a refused name leaves the tip on the root screen
        // rather than an open alert.
        EXPECT_EQ(h.presentationStack().size(), 1u);
        // Two seconds let the tip go away, so that the next case doesn't mistake it for its own.
        h.runClock(2);
    }
}

TEST(TextDialogs, ButtonsAndFieldsAsBuilt)
{
    TempHome home;
    ui::test::ControllerHarness h;
    // Null handlers are enough here, because the alert is inspected but no button is tapped.
    auto save = VxCommonWidget::makeSaveBeforeExitAlert(
        "项目名称已经存在", "Song", "请输入项目名称", nullptr, nullptr, nullptr);
    ASSERT_EQ(save->actions().size(), 3u);
    EXPECT_EQ(save->actions()[0]->title, "Save & Exit");
    EXPECT_EQ(save->actions()[1]->title, "Discard");
    EXPECT_EQ(save->actions()[2]->style, ui::AlertActionStyle::Cancel);
    ASSERT_EQ(save->textFields().size(), 1u);
    // The second argument fills the field, the third is its placeholder; swapping them would go
    // unnoticed by the compiler, as both are text.
    EXPECT_EQ(save->textFields()[0]->text(), "Song");
    EXPECT_EQ(save->textFields()[0]->placeholder(), "请输入项目名称");

    auto ok = VxCommonWidget::makeOkCancelAlert("确定删除", "", nullptr, nullptr);
    EXPECT_EQ(ok->message(), "");
    ASSERT_EQ(ok->actions().size(), 2u);
    EXPECT_EQ(ok->actions()[0]->title, "取消");
    EXPECT_EQ(ok->actions()[0]->style, ui::AlertActionStyle::Cancel);
    EXPECT_EQ(ok->actions()[1]->title, "确定");
    EXPECT_EQ(ok->placementOrder(), (std::vector<size_t>{0, 1})); // cancel on the left
}
