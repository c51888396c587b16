/*
 * Checks the message list screen and what it leads to: the rows built from the archive, the detail
 * page, the form behind the write button, and the customer service strip above the rows. Centre
 * supplies a home, a locale and a window; a test stores its records after building Centre and
 * before open(), because the list takes its rows from the archive when it opens. Row i stands for
 * record i of the archive, newest first, and the tests rely on that to match views with stored
 * records. The strip is also tested alone, without a list.
 */
#include "../Network/NetworkTestSupport.h"

#include "Common/VxUserDefaultsMgr.h"
#include "Common/Widgets/CustomerServiceView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxContactUsView.h"
#include "Common/Widgets/VxTitleView.h"
#include "Messages/VxMessageDetailController.h"
#include "Messages/VxMessageListController.h"
#include "Messages/VxMessageListItemView.h"
#include "Storage/VxCacheManager.h"

#include "foundation/FileManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Clipboard.h"
#include "ui/Image.h"
#include "ui/Text.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

using ui::test::ControllerHarness;

namespace {

// An id of 0 keeps the one that make() gave; another value replaces it, which lets a test build
// records that share an id.
VxMessageModelPtr record(int64_t serverId, std::string content, bool isSend, int64_t id = 0)
{
    auto m = VxMessageModel::make("", std::move(content), isSend);
    m->serverId = serverId;
    if (id) m->id = id;
    return m;
}

// Replaces the whole archive; the records saved before are not kept.
void store(const VxMessageModelList& list)
{
    VxCacheManager::shared().saveMessageArray(list, VxCacheManager::messageArchivePath());
}

std::string hint()
{
    auto hud = VxCommonHud::hintHud();
    // The text counts only while the hint is in a view tree.
    return hud && hud->superview() ? hud->detailsLabel().text() : "";
}

// The list presented from a plain root, as the home screen does.
struct Centre
{
    TempHome home;
    // Set before the harness and the list exist, so both come up in the chosen region.
    ScopedLocale locale;
    ControllerHarness ui;
    std::shared_ptr<VxMessageListController> list;

    explicit Centre(const char* lang = "en_US.UTF-8") : locale(lang) {}
    void open()
    {
        // A new root and a new list each time, so a second call acts like a later visit with the
        // same stored settings.
        ui.setRoot(std::make_shared<ui::ViewController>());
        list = std::make_shared<VxMessageListController>();
        ui.top()->present(list, false);
        ui.settle();
    }
    // Looks the row up on each call, because a refresh rebuilds the array and an old reference may
    // no longer be valid.
    VxMessageListItemView& row(size_t i) { return *list->messageItemViewArray.at(i); }
    void tapRow(size_t i)
    {
        ui.tap(row(i));
        ui.settle();
    }
    double scrollTop() { return list->contentScrollView->frame().minY(); }
    double titleBottom() { return list->titleView->frame().maxY(); }
};

} // namespace

TEST(MessageList, RowsFollowTheArchiveWithADotOnUnreadRepliesOnly)
{
    Centre c;
    store({record(3, "A", true), record(2, "B", false), record(1, "C", false)});
    // A received record starts unread, so C is loaded, marked as read and stored again. That gives
    // one row of each kind: sent, unread reply, read reply.
    auto read = VxCacheManager::shared().loadMessages();
    (*read)[2]->isReaded = true;
    store(*read);
    c.open();
    ASSERT_EQ(c.list->messageItemViewArray.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Rows are 76 high with no gap, so they start at 0, 76 and 152.
        EXPECT_EQ(c.row(i).frame(),
                  ui::Rect(0, 76.0 * double(i), c.list->view().frame().width(), 76))
            << i;
        EXPECT_EQ(c.row(i).tag(), long(i));
        EXPECT_EQ(c.row(i).newMessageFlagView().isHidden(), i != 1) << i;
        // A reply that has been read carries the same icon as a sent message.
        EXPECT_EQ(c.row(i).iconIv().image(),
                  ui::Image::named(i == 1 ? "message_received" : "message_send"));
    }
    EXPECT_EQ(ui::test::UiHarness::labelText(c.row(1).msgTitleLabel()), "B");
    // Three rows make 228, and 20 more are left below them.
    EXPECT_EQ(c.list->contentScrollView->contentSize().height, 248);
}

TEST(MessageList, TappingAnUnreadReplyMarksThatRecordAloneAndOpensIt)
{
    // B and its neighbour share an id, as records of one reply could before ids were unique.
    Centre c;
    // With all three ids equal, a search by id would find A first. The checks below show that the
    // tapped record itself is marked.
    store({record(3, "A", false, 100), record(2, "B", false, 100), record(1, "C", true, 100)});
    c.open();
    c.tapRow(1);
    // The row changes in place, and the neighbour with the same id keeps its dot.
    EXPECT_TRUE(c.row(1).newMessageFlagView().isHidden());
    EXPECT_EQ(c.row(1).iconIv().image(), ui::Image::named("message_send"));
    EXPECT_FALSE(c.row(0).newMessageFlagView().isHidden());
    // Read back from disk, so the mark must have been saved and not just drawn.
    auto stored = *VxCacheManager::shared().loadMessages();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_FALSE(stored[0]->isReaded);
    EXPECT_EQ(stored[0]->content, "A");
    EXPECT_TRUE(stored[1]->isReaded);
    EXPECT_EQ(stored[1]->content, "B");
    auto* detail = c.ui.topAs<VxMessageDetailController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->messageModel->content, "B");
    EXPECT_EQ(detail->contentLabel().frame().height(), 18) << "one line";
    // The box is the 18 of the text line plus 32.
    EXPECT_EQ(detail->bgView().frame().height(), 50);

    // A sent record opens without a write.
    detail->dismiss(false);
    c.ui.settle();
    // With the file gone, any save would create it again, so its absence after the tap proves that
    // nothing was written.
    std::filesystem::remove(VxCacheManager::messageArchivePath());
    c.tapRow(2);
    EXPECT_TRUE(c.ui.topAs<VxMessageDetailController>());
    EXPECT_FALSE(fnd::FileManager::exists(VxCacheManager::messageArchivePath()));
}

TEST(MessageList, APollWhileOpenRebuildsTheRows)
{
    Centre c;
    store({record(1, "C", true)});
    c.open();
    // The archive has to be saved before the notification is posted, since the rows are rebuilt
    // from it.
    store({record(2, "A", false), record(1, "C", true)});
    fnd::NotificationCenter::defaultCenter().post("VxRefreshMessageNotification");
    // Checked without settling: the rows are already rebuilt when post() returns.
    ASSERT_EQ(c.list->messageItemViewArray.size(), 2u);
    EXPECT_EQ(ui::test::UiHarness::labelText(c.row(0).msgTitleLabel()), "A");
    EXPECT_FALSE(c.row(0).newMessageFlagView().isHidden());
}

TEST(MessageList, SentFeedbackAddsARowOnTopAndTheOthersMoveDown)
{
    Centre c;
    store({record(2, "B", false), record(1, "C", true)});
    c.open();
    // The form comes with the tap, and from this button its topic starts as Question.
    c.ui.tap(*c.list->writeButton);
    ASSERT_TRUE(c.list->contactUsView);
    EXPECT_EQ(c.list->contactUsView->selectedTopicType, TopicType::Question);
    EXPECT_EQ(ui::test::UiHarness::labelText(c.list->contactUsView->topicValueLabel()), "问题");
    auto sent = record(3, "new one", true);
    // Calls the handler the list put on the form, as an accepted send would, so no server is
    // needed.
    c.list->contactUsView->messageSend(sent);
    ASSERT_EQ(c.list->messageItemViewArray.size(), 3u);
    // The row holds the very record that was handed over, not a copy.
    EXPECT_EQ(c.row(0).messageModel, sent);
    EXPECT_EQ(c.row(0).iconIv().image(), ui::Image::named("message_send"));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.row(i).frame().minY(), 76.0 * double(i));
        // Tags must be renumbered along with the frames. B was row 0 and is now row 1, and the tap
        // further down must open B and not C.
        EXPECT_EQ(c.row(i).tag(), long(i));
    }
    // The form lies over the list and would take the tap meant for the row.
    c.list->contactUsView->setHidden(true);
    c.tapRow(1);
    auto* detail = c.ui.topAs<VxMessageDetailController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->messageModel->content, "B");
}

TEST(MessageList, TheStripShowsInChinaUntilClosed)
{
    struct Case
    {
        const char* lcAll;
        const char* lang; // LANGUAGE: the app's language
        bool shown;
    };
    // The region or the app's language is enough on its own, and the region counts in lower case
    // too.
    const Case cases[] = {
        {"zh_CN.UTF-8", "en", true},
        {"en_cn.UTF-8", "en", true},
        {"en_US.UTF-8", "zh_CN", true},
        {"en_US.UTF-8", "en", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lcAll);
        Centre c(k.lcAll);
        // Set after Centre is built but before open() makes the list, which is when it matters.
        ScopedLocale language(k.lang, "LANGUAGE");
        c.open();
        EXPECT_EQ(c.list->hasCustomerServiceView(), k.shown);
        if (!k.shown) {
            // Without the strip the rows begin 10 below the title; with it they begin at the
            // strip's lower edge, 64 below the title.
            EXPECT_EQ(c.scrollTop(), c.titleBottom() + 10);
            continue;
        }
        auto& strip = c.list->customerServiceView();
        EXPECT_EQ(strip.frame(),
                  ui::Rect(0, c.titleBottom() + 10, c.list->view().frame().width(), 54));
        EXPECT_EQ(c.scrollTop(), strip.frame().maxY());
        c.ui.tap(strip.closeBtn());
        EXPECT_TRUE(strip.isHidden());
        // The key says whether to show the strip, so closing it stores false.
        EXPECT_FALSE(VxUserDefaultsMgr::boolForKey("message_page_show_wechat"));
        EXPECT_EQ(c.scrollTop(), c.titleBottom() + 10);
        c.open();
        // On the next visit the strip is not even made, where closing it had merely hidden it.
        EXPECT_FALSE(c.list->hasCustomerServiceView());
    }
}

TEST(CustomerService, CopyPutsTheAccountOnTheClipboardAndTellsSoEachTime)
{
    TempHome home;
    ControllerHarness ui;
    auto strip = ui::make<CustomerServiceView>(ui::Rect(0, 100, 390, 54));
    ui.show(strip);
    // Without this, the comparisons below would also pass with no account at all.
    EXPECT_FALSE(CustomerServiceView::accountId().empty());
    EXPECT_EQ(ui::test::UiHarness::labelText(strip->wechatValueLabel()),
              CustomerServiceView::accountId());
    for (int i = 0; i < 2; ++i) {
        // Overwritten before each tap, so the second pass shows that the second tap copied again.
        ui::Clipboard::setText("before");
        ui.tap(strip->copyBtn());
        EXPECT_EQ(ui::Clipboard::text(), CustomerServiceView::accountId());
        EXPECT_EQ(hint(), "Wechat account has been copied");
        // Time for the first hint to go, so that it is not taken for the second one.
        ui.runClock(2);
    }
    ui.tap(strip->closeBtn()); // no callback: nothing happens
    // The strip does not hide itself; that is left to the screen that owns it.
    EXPECT_FALSE(strip->isHidden());
    EXPECT_GT(strip->copyBtn().frame().minX(), strip->wechatValueLabel().frame().minX());
}

// The whole account shows, clear of the copy button, on every screen width.
TEST(CustomerService, TheAccountStandsWholeBeforeTheCopyButton)
{
    TempHome home;
    ControllerHarness ui;
    for (double width : {320.0, 375.0, 390.0, 768.0}) {
        auto strip = ui::make<CustomerServiceView>(ui::Rect(0, 100, width, 54));
        ui.show(strip);
        const ui::Label& value = strip->wechatValueLabel();
        // Measured with the label's own font, so a frame at least this wide does not cut the text.
        const double textWidth = ui::measureText(value.text(), value.font()).width;
        EXPECT_GE(value.frame().width(), textWidth) << width;
        // At least 8 must stay free between the account and the button.
        EXPECT_LE(value.frame().maxX() + 8, strip->copyBtn().frame().minX()) << width;
        EXPECT_GE(value.frame().minX(), strip->csTitleLabel().frame().maxX()) << width;
        // Taken off, so that the strips of earlier widths do not pile up in the window.
        strip->removeFromSuperview();
    }
}
