/*
 * Drives the play list dialogs, the play lists page and the sleep timer page through a UI harness,
 * by taps and by direct calls of their actions. The menu host shows one of the dialogs over a root
 * controller, and a Listener stands in for the page that would act on the choice, so the tests
 * compare its record of calls. Lists swaps the root for the real page to check what is stored and
 * deleted. Changes on screen take time to finish, so ui.settle comes before their result is looked
 * at.
 */
#include "Common/SystemUtils.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxMenuController.h"
#include "Common/Widgets/VxNewPlayListView.h"
#include "Common/Widgets/VxPlayListEditView.h"
#include "Common/Widgets/VxPlayListMenuView.h"
#include "PlayList/VxCreatePlaylistController.h"
#include "PlayList/VxPlayListsController.h"
#include "PlayList/VxStopPlayAfterTimeController.h"
#include "PlayListFixtures.h"

#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"

#include <gtest/gtest.h>

using namespace playlisttest;

namespace {

// Takes the place of three delegates and writes their calls into one list, so order and count can
// be compared in one go. The brackets make blanks in a title visible, and "none" sets a missing
// description apart from an empty one.
struct Listener : PlayListMenuDelegate, PlayListEditDelegate, NewPlayListDelegate
{
    std::vector<std::string> heard;
    void playListMenuItemSelected(int64_t index, bool isDelete) override
    {
        heard.push_back("menu " + std::to_string(index) + (isDelete ? " delete" : " edit"));
    }
    void playListEdited(int64_t index, const std::string& title,
                        const std::optional<std::string>& desc) override
    {
        heard.push_back("edit " + std::to_string(index) + " [" + title + "] [" +
                        desc.value_or("none") + "]");
    }
    void newPlayListCreated(const std::string& name) override
    {
        heard.push_back("new [" + name + "]");
    }
};

// Offers a root controller, a listener and one play list record; the values set here, such as
// index 42, come back in the lines the listener hears.
struct Dialogs : ::testing::Test
{
    Home home;
    ui::test::ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    VxPlayListModelPtr list = VxPlayListModel::make();

    Dialogs()
    {
        list->name = "Road";
        list->desc = "long";
        list->index = 42;
        ui.setRoot(root);
    }
    ~Dialogs() override
    {
        // The HUD is reached through static calls, so it isn't tied to this fixture; it's taken
        // down while the harness still exists to settle it.
        VxCommonHud::hideLoading();
        ui.settle();
    }
    std::shared_ptr<VxMenuController> present(MenuControlType type)
    {
        auto host = std::make_shared<VxMenuController>();
        host->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
        // The host is filled in before it's presented, so type, record and delegates are there
        // when it builds its dialog.
        host->type = type;
        host->playListModel = list;
        host->playListMenuDelegate = listener;
        host->playListEditDelegate = listener;
        host->newPlayListDelegate = listener;
        root->present(host, true);
        ui.settle();
        return host;
    }
    bool hostShown() { return ui.presentationStack().size() > 1; }
    std::string hint()
    {
        auto hud = VxCommonHud::hintHud();
        return hud && !hud->isHidden() ? hud->detailsLabel().text() : "";
    }
};

TEST_F(Dialogs, ThePlayListMenuReportsItsRowsAndItsBackdropOnlyCloses)
{
    auto host = present(MenuControlType::PlayListMenuView);
    ASSERT_TRUE(host->playListMenuView);
    EXPECT_EQ(ui.labelText(*host->playListMenuView->titleLabel), "Road");
    ui.tap(ui::Point{100, 100}); // the backdrop
    ui.settle();
    EXPECT_FALSE(hostShown());
    EXPECT_TRUE(listener->heard.empty());

    host = present(MenuControlType::PlayListMenuView);
    ui.tap(*host->playListMenuView->bgFuncView().viewWithTag(VxPlayListMenuView::kDeleteTag));
    ui.settle();
    EXPECT_FALSE(hostShown());
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"menu 42 delete"}));
}

TEST_F(Dialogs, TheEditDialogRefusesAnEmptyTitleAndShowsTheRecordAgain)
{
    auto host = present(MenuControlType::PlayListMenuView);
    ui.tap(*host->playListMenuView->bgFuncView().viewWithTag(VxPlayListMenuView::kEditTag));
    ui.settle();
    // This pointer keeps the edit view usable after its host has closed; the end of the test still
    // reads it.
    auto edit = host->playListEditView;
    ASSERT_TRUE(edit);
    EXPECT_TRUE(host->playListMenuView->isHidden());
    EXPECT_FALSE(edit->isHidden());
    EXPECT_EQ(edit->tfTitle->text(), "Road");
    EXPECT_EQ(edit->tfDesc->text(), "long");

    edit->tfTitle->setText("");
    edit->confirmAction();
    EXPECT_EQ(hint(), "请输入标题");
    EXPECT_FALSE(edit->isHidden());
    EXPECT_TRUE(listener->heard.empty());

    // Only a truly empty title is refused. Two blanks pass through untrimmed, and an emptied
    // description is reported as empty text, not as missing.
    edit->tfTitle->setText("  ");
    edit->tfDesc->setText("");
    edit->confirmAction();
    ui.settle();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"edit 42 [  ] []"}));
    EXPECT_FALSE(hostShown());

    // Reopened, it shows the record, not what was typed.
    edit->tfTitle->setText("typed");
    // The record still says "Road" although two blanks were confirmed: the dialog only reports the
    // edit and leaves the change to its delegate.
    edit->fillFields();
    EXPECT_EQ(edit->tfTitle->text(), "Road");
}

// A desktop shows no keyboard to make room for: after typing, the confirm button is still
// where it was and one click on it confirms.
TEST_F(Dialogs, WithoutAnOnScreenKeyboardThePanelsStayAndOneClickConfirms)
{
    struct Case
    {
        bool edit;
        const char* confirm;
        const char* heard;
    };
    for (const Case& c :
         {Case{false, "Create", "new [Mix]"}, Case{true, "完成", "edit 42 [Mix] [long]"}}) {
        SCOPED_TRACE(c.confirm);
        listener->heard.clear();
        // These raw pointers outlive the local host below, so they rely on the presentation
        // keeping the host alive.
        ui::View* panel = nullptr;
        ui::TextField* field = nullptr;
        if (c.edit) {
            auto host = present(MenuControlType::PlayListMenuView);
            ui.tap(*host->playListMenuView->bgFuncView().viewWithTag(VxPlayListMenuView::kEditTag));
            ui.settle();
            ASSERT_TRUE(host->playListEditView);
            panel = &host->playListEditView->bgFuncView();
            field = host->playListEditView->tfTitle.get();
        } else {
            auto host = present(MenuControlType::PlayListNewPlayListView);
            ASSERT_TRUE(host->newPlayListView);
            panel = &host->newPlayListView->bgFunctionView();
            field = host->newPlayListView->tfName.get();
        }
        ui::Button* confirm = nullptr;
        for (auto* b : ui.findAll<ui::Button>(panel))
            if (ui.labelText(b->titleLabel()) == c.confirm) confirm = b;
        ASSERT_TRUE(confirm);
        // Panel frame and click point are taken before typing; a panel that moved would fail the
        // comparison and could leave the later click off the button.
        const ui::Rect rest = panel->frame();
        const ui::Point click = ui.centerOf(*confirm);
        field->setText("");
        ui.tap(*field);
        ASSERT_TRUE(field->isEditing());
        ui.type("Mix");
        EXPECT_EQ(panel->frame(), rest);
        ui.tap(click);
        ui.settle();
        EXPECT_EQ(listener->heard, std::vector<std::string>{c.heard});
        EXPECT_FALSE(hostShown());
        // A failed expectation doesn't end the test, so a host that stayed open is removed here to
        // give the next case a plain root.
        if (hostShown()) root->dismiss(false);
        ui.settle();
    }
}

TEST_F(Dialogs, ThePanelsRiseAboveAnOnScreenKeyboard)
{
    ui::test::PretendOnScreenKeyboard keyboard;
    auto& info = *SystemUtils::shared().deviceInfo;
    // The device info is shared beyond this test, so the old value is kept here and put back after
    // the loop.
    const bool wasPad = info.isIPad;
    for (bool pad : {false, true}) {
        info.isIPad = pad;
        auto made = ui::make<VxNewPlayListView>(ui::Rect(0, 0, 390, 844));
        made->textFieldDidBeginEditing(*made->tfName);
        // At rest the panel top is at 844 - 250 = 594. With the keyboard it rises by 250 to 344,
        // or on an iPad by 375 to 219.
        EXPECT_EQ(made->bgFunctionView().frame().minY(), 844 - 250 - (pad ? 250 + 125 : 250));
        made->textFieldShouldReturn(*made->tfName);
        EXPECT_EQ(made->bgFunctionView().frame().minY(), 844 - 250);
    }
    info.isIPad = wasPad;

    auto edit = ui::make<VxPlayListEditView>(list, ui::Rect(0, 0, 390, 844));
    // From a resting top of 624 the panel rises by 330 to 294 without a parent controller, and by
    // 250 to 374 with one.
    EXPECT_EQ(edit->raisedPanelY(), 844 - 220 - 250 - 80); // no host screen
    edit->parentController = root;
    EXPECT_EQ(edit->raisedPanelY(), 844 - 220 - 250);
    edit->textFieldDidBeginEditing(*edit->tfTitle);
    EXPECT_EQ(edit->bgFuncView().frame().minY(), 844 - 220 - 250);
    edit->textFieldShouldReturn(*edit->tfTitle);
    EXPECT_EQ(edit->bgFuncView().frame().minY(), 844 - 220);
}

TEST_F(Dialogs, TheNewPlayListDialogHandsOverTheNameAsTyped)
{
    auto host = present(MenuControlType::PlayListNewPlayListView);
    auto dialog = host->newPlayListView;
    ASSERT_TRUE(dialog);
    dialog->createAction();
    EXPECT_EQ(hint(), "请输入play list名称");
    EXPECT_TRUE(hostShown());
    dialog->tfName->setText(" Mix ");
    dialog->createAction();
    ui.settle();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"new [ Mix ]"}));
    EXPECT_FALSE(hostShown());
    EXPECT_EQ(dialog->tfName->text(), "");
}

struct Lists : Dialogs
{
    std::shared_ptr<VxPlayListsController> lists = std::make_shared<VxPlayListsController>();
    Lists()
    {
        ui.setRoot(lists);
        ui.settle();
    }
};

TEST_F(Lists, MakingGivesEachPlayListItsOwnIndex)
{
    lists->newPlayListAction();
    ui.settle();
    auto* create = ui.topAs<VxCreatePlaylistController>();
    ASSERT_TRUE(create);
    create->newPlayListView->tfName->setText("First");
    create->newPlayListView->createAction();
    ui.settle();
    EXPECT_EQ(ui.top(), lists.get());
    // Calls the delegate method directly while the wall clock still reads the same second. The
    // index is that time in whole seconds, so the first list gets 1704110400 and the second is
    // moved on to 1704110401 to stay unique. The newer one goes to the front.
    lists->newPlayListCreated("Second"); // the same second
    ASSERT_EQ(lists->dataArray.size(), 2u);
    EXPECT_EQ(lists->dataArray[0]->name, "Second");
    EXPECT_EQ(lists->dataArray[1]->name, "First");
    EXPECT_EQ(*lists->dataArray[1]->index, int64_t(kNoon));
    EXPECT_EQ(*lists->dataArray[0]->index, int64_t(kNoon) + 1);
    EXPECT_EQ(lists->dataArray[0]->songCount, 0);
    EXPECT_EQ(lists->tableView->numberOfRows(0), 2);
}

TEST_F(Lists, DeletingRemovesTheRecordItsArchiveAndItsCopiesButNotALibraryFile)
{
    auto kept = VxPlayListsController::makePlayList("Kept");
    auto gone = VxPlayListsController::makePlayList("Gone");
    auto own = song("own", 1), shared = song("shared", 2);
    // The file of "shared" belongs to the play list and to the library too, under index 2 here and
    // 9 there, so the library's claim on it can't depend on equal indexes.
    storeLibrary({song("shared", 9)});
    const std::string archive = VxCacheManager::playListItemsArchivePath(*gone->index);
    VxCacheManager::shared().saveFileModelArray({own, shared}, archive);
    VxCacheManager::shared().saveFileModelArray({own}, archive); // leaves a last good copy
    lists->reloadPlayLists();

    // Deleting asks first: cancel must leave both lists, and only the second round confirms.
    lists->playListMenuItemSelected(*gone->index, true);
    ui.settle();
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->alertTitle(), "确定删除");
    EXPECT_TRUE(ui.tapAlertButton("取消"));
    ui.settle();
    EXPECT_EQ(lists->dataArray.size(), 2u);

    lists->playListMenuItemSelected(*gone->index, true);
    ui.settle();
    EXPECT_TRUE(ui.tapAlertButton("确定"));
    ui.settle();
    ASSERT_EQ(lists->dataArray.size(), 1u);
    EXPECT_EQ(lists->dataArray[0]->index, kept->index);
    EXPECT_FALSE(std::filesystem::exists(archive));
    EXPECT_FALSE(std::filesystem::exists(documents("own.wav")));
    EXPECT_TRUE(std::filesystem::exists(documents("shared.wav")));
}

TEST(SleepTimerPage, MarksTheCurrentRowAndBackChoosesNothing)
{
    struct Choice : StopPlayAfterTimeDelegate
    {
        std::vector<int64_t> heard;
        void stopTimeSelected(int64_t minutes) override { heard.push_back(minutes); }
    };
    Home home;
    ui::test::ControllerHarness ui;
    auto root = std::make_shared<ui::ViewController>();
    ui.setRoot(root);
    // A current time of 10 marks row 1 and -1 marks row 0, while 0 and no value mark nothing.
    struct Case
    {
        std::optional<int64_t> current;
        int marked; // row, -1 for none
    } cases[] = {{10, 1}, {-1, 0}, {0, -1}, {std::nullopt, -1}};
    for (const auto& c : cases) {
        auto page = std::make_shared<VxStopPlayAfterTimeController>();
        auto choice = std::make_shared<Choice>();
        page->delegate = choice;
        page->defaultTime = c.current;
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        root->present(page, false);
        ui.settle();
        ASSERT_EQ(page->timeViews.size(), 6u);
        for (int row = 0; row < 6; ++row) {
            // When marked is -1 no row matches, so the loop then demands that each mark is hidden.
            EXPECT_EQ(!page->checkIvs[row]->isHidden(), row == c.marked) << row;
            EXPECT_EQ(page->titleLabels[row]->textColor(),
                      ui::Color::fromHex(row == c.marked ? "#4C96A9" : "#FFFFFF"));
        }
        EXPECT_EQ(ui.labelText(*page->titleLabels[2]), "20 " + ui::localizedText("分钟"));
        page->selfBackAction();
        ui.settle();
        EXPECT_EQ(ui.top(), root.get());
        EXPECT_TRUE(choice->heard.empty());
    }
    auto page = std::make_shared<VxStopPlayAfterTimeController>();
    auto choice = std::make_shared<Choice>();
    page->delegate = choice;
    root->present(page, false);
    ui.settle();
    // Row 3 stands for 30 minutes; one tap reports it and closes the page.
    ui.tap(*page->timeViews[3]);
    ui.settle();
    EXPECT_EQ(choice->heard, (std::vector<int64_t>{30}));
    EXPECT_EQ(ui.top(), root.get());
}

} // namespace
