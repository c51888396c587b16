/*
 * Opens the tag page and the source page as a user would, by taps, against a fake server and a
 * database in a temporary home. A Library prepares this setting; rows stored before openTags and
 * openSources keep a page from asking the server, so storing or not storing them decides which
 * path a test takes. The tests then compare what the page shows, what the server was asked, what
 * the database holds and which analytics events were logged. Database and player are process-wide,
 * so each Library replaces the one and finally stops the other.
 */
#include "EffectsSoundsTestSupport.h"

#include "Common/Widgets/VxCommonEmptyView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "EffectsSounds/EffectsSoundsListController.h"
#include "EffectsSounds/EffectsSoundsTypeController.h"
#include "EffectsSounds/MediaTagButton.h"

#include "foundation/NotificationCenter.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

using fake::Reply;
using ui::test::ControllerHarness;

namespace {

bool loadingShown()
{
    auto hud = VxCommonHud::loadingHud();
    return hud && hud->superview() && !hud->isHidden();
}

// The library opened from a plain root as the editor opens it, with the endpoints on a fake
// server.
struct Library
{
    // Declared first, so it exists before the constructor creates the database and outlives the
    // server and the pages.
    TempHome home;
    ScopedLocale locale{"en_US.UTF-8"};
    fake::Server server;
    ControllerHarness ui;
    std::shared_ptr<EffectsSoundsTypeController> tags;

    Library()
    {
        useFreshLibrary();
        writeEndpoints({{"musicTags", server.url("/tags?app=1")},
                        {"musicSources", server.url("/sources?app=1")}});
        server.respond("/stall.mp3", Reply::stall());
    }
    // The player is shared by the whole process; stopping it here, before the members go, ends a
    // preview while its server still exists.
    ~Library() { NetworkAudioPlayer::shared().stop(); }

    void storeTags(int count)
    {
        // Ids start at 100, so tile i shows the tag with id 100 + i: tile 2 is tag 102, named "Tag
        // 2".
        std::vector<MusicTagModelPtr> list;
        for (int i = 0; i < count; ++i)
            list.push_back(storedTag(100 + i, "Tag " + std::to_string(i)));
        ASSERT_TRUE(DbManager::shared().dbOperator->insertTags(*DbManager::shared().db, list));
    }
    void storeSources(int64_t tagId, const std::vector<MusicModelPtr>& sources)
    {
        ASSERT_TRUE(
            DbManager::shared().dbOperator->insertMusicSource(*DbManager::shared().db, sources));
        (void)tagId;
    }
    void openTags()
    {
        ui.setRoot(std::make_shared<ui::ViewController>());
        auto nav = EffectsSoundsTypeController::presentLibrary(*ui.top());
        tags = std::dynamic_pointer_cast<EffectsSoundsTypeController>(nav->viewControllers()[0]);
        ui.settle();
        // The first logged event is the sign that the page has opened. Tests read the tiles right
        // after this call, so the short pump and the second settle give a reply time to arrive and
        // be laid out.
        ASSERT_TRUE(pumpUntil([&] { return !analyticsEvents().empty(); }));
        pumpBriefly();
        ui.settle();
    }
    // Taps a tile and waits until the source page has loaded.
    EffectsSoundsListController* openSources(size_t tile)
    {
        // Counted before the tap, so that the events of the tag page cannot end the wait below.
        const size_t before = analyticsEvents().size();
        ui.tap(*tags->allMediaTagView.at(tile));
        ui.settle();
        auto* nav = ui.topAs<ui::NavigationController>();
        if (!nav) return nullptr;
        auto* page = dynamic_cast<EffectsSoundsListController*>(
            ControllerHarness::navigationStack(*nav).front());
        EXPECT_TRUE(pumpUntil([&] { return analyticsEvents().size() > before; }));
        pumpBriefly();
        ui.settle();
        return page;
    }
};

// The failure shown over a page, or null.
VxCommonEmptyView* failureOn(ui::ViewController& page)
{
    return dynamic_cast<VxCommonEmptyView*>(page.view().viewWithTag(VxCommonEmptyView::kTag));
}

} // namespace

TEST(EffectsSoundsTypePage, LaysTheTilesOutTwoARowWithIconsRepeatingEveryTen)
{
    struct Case
    {
        int tags;
        double contentHeight;
    };
    // The heights follow 170 + 150 * (tags / 2) in whole division: 7 tags give 170 + 3 * 150 =
    // 620, 8 give 770 and 11 give 920.
    for (const Case c : {Case{0, 170}, Case{7, 620}, Case{8, 770}, Case{11, 920}}) {
        Library lib;
        lib.storeTags(c.tags);
        lib.server.respond("/tags", Reply::envelope(R"({"code":200,"data":[]})"));
        lib.openTags();
        auto& page = *lib.tags;
        ASSERT_EQ(page.allMediaTagView.size(), size_t(c.tags));
        EXPECT_EQ(page.musicScrollView->contentSize().height, c.contentHeight) << c.tags;
        EXPECT_EQ(lib.server.requests().empty(), c.tags > 0) << "stored tags are used as they are";
        EXPECT_FALSE(loadingShown());
        // Two columns share the width less 50, which is a margin of 16 on either side and a gap of
        // 18. At a width of 400, w is 175: the left tile spans 16 to 191 and the right one starts
        // at 209. Rows are 150 apart, so index 4, in the third row, lies at 16 + 2 * 150 = 316.
        const double w = (page.view().frame().width() - 50) / 2;
        if (c.tags >= 7) {
            const MediaTagButton& fifth = *page.allMediaTagView[4];
            EXPECT_EQ(fifth.frame(), ui::Rect(16, 316, w, 134));
            EXPECT_EQ(page.allMediaTagView[5]->frame().minX(), page.view().frame().width() / 2 + 9);
            EXPECT_EQ(fifth.iconName, "tag_icon_5");
            EXPECT_EQ(page.allMusicTags[4]->coverImageName, "tag_icon_5");
        }
        if (c.tags == 11) {
            // Icon numbers run from 1 to 10 and start over: index 9 gets 10, index 10 gets 10 % 10
            // + 1 = 1.
            EXPECT_EQ(page.allMediaTagView[10]->iconName, "tag_icon_1");
            EXPECT_EQ(page.allMediaTagView[9]->iconName, "tag_icon_10");
        }
    }
}

TEST(EffectsSoundsTypePage, AsksTheServerOnlyWhenNoTagIsStoredAndStoresThemBeforeNamingIcons)
{
    Library lib;
    // The entry without an id is dropped, so three entries give two tiles and two stored rows.
    lib.server.respond("/tags", Reply::envelope(R"({"code":200,"data":[
        {"id":7,"tagName":"Rain"},{"id":8,"tagName":"Wind"},{"tagName":"no id"}]})"));
    lib.openTags();
    ASSERT_EQ(lib.server.requests().size(), 1u);
    const auto r = lib.server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.queryValue("tagType"), "2");
    EXPECT_EQ(r.vxParam, R"({"regionalLanguage":"en"})");
    ASSERT_EQ(lib.tags->allMediaTagView.size(), 2u);
    EXPECT_EQ(lib.tags->allMusicTags[1]->coverImageName, "tag_icon_2");
    EXPECT_FALSE(loadingShown());

    const auto stored = DbManager::shared().dbOperator->selectAllMusicTag(*DbManager::shared().db);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->tagName, "Rain");
    EXPECT_EQ(stored[0]->coverImageName, "cover_1") << "stored before the page named the icons";

    // A failed request only takes the overlay down.
    Library failing;
    // This second Library has replaced the shared database with an empty one, so the tags stored
    // above do not keep its page from asking.
    failing.server.respond("/tags", Reply::envelope(R"({"code":500})"));
    failing.openTags();
    EXPECT_TRUE(failing.tags->allMediaTagView.empty());
    EXPECT_FALSE(loadingShown());
}

TEST(EffectsSoundsListPage, ShowsTheTappedTagWithItsStoredSourcesWithoutAsking)
{
    Library lib;
    lib.storeTags(3);
    lib.storeSources(102, {storedSource(1, 102, "One", "http://x/1.mp3"),
                           storedSource(2, 102, "Two", "http://x/2.mp3")});
    lib.openTags();
    EffectsSoundsListController* page = lib.openSources(2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tagIconIv().image(), ui::Image::named("tag_icon_3"));
    EXPECT_EQ(ui::test::UiHarness::labelText(page->tagNameLabel()), "Tag 2");
    EXPECT_TRUE(lib.server.requests().empty());
    EXPECT_FALSE(loadingShown());
    ASSERT_EQ(page->allMusicBtn.size(), 2u);
    EXPECT_FALSE(page->playBarView().isHidden());
    // Rows are 42 high without gaps, so the second starts at 42; the content height of 104 is 2 *
    // 42 plus 20.
    EXPECT_EQ(page->allMusicBtn[1]->frame(), ui::Rect(0, 42, page->view().frame().width(), 42));
    EXPECT_EQ(page->musicScrollView->contentSize().height, 104);
    // No row has been tapped: loading the page selects the first one.
    EXPECT_EQ(ui::test::UiHarness::labelText(page->selectedTitleLabel()), "One");
    EXPECT_EQ(ui::test::UiHarness::labelText(page->selectedArtistLabel()), "Author One");
    EXPECT_EQ(page->allMusicBtn[0]->backgroundColor(), ui::Color::fromHex("#151E2F"));
    const auto events = analyticsEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"EffectsSounds_enter_type_page",
                                                "EffectsSounds_enter_list_page"}));
}

TEST(EffectsSoundsListPage, StoresReceivedSourcesUnderTheTagAndAnEmptyReplyNot)
{
    Library lib;
    lib.storeTags(1);
    lib.server.respond("/sources", Reply::envelope(R"({"code":200,"data":[]})"));
    lib.openTags();
    EffectsSoundsListController* page = lib.openSources(0);
    ASSERT_TRUE(page);
    // The bar appears even when the reply holds no sources. It is waited for separately because
    // openSources waits for the analytics event, not for the reply.
    ASSERT_TRUE(pumpUntil([&] { return !page->playBarView().isHidden(); }));
    EXPECT_TRUE(page->allMusicBtn.empty());
    ASSERT_EQ(lib.server.requests().size(), 1u);
    EXPECT_EQ(lib.server.requests()[0].vxParam, R"({"tagsId":"100","page":"1","size":"100"})");
    // Play and Add without rows do nothing.
    lib.ui.tap(page->playBtn());
    EXPECT_FALSE(page->playBtn().isSelected());
    lib.ui.tap(page->addBtn());
    lib.ui.settle();
    EXPECT_EQ(lib.ui.topAs<ui::NavigationController>()->viewControllers().front().get(), page);

    // Back, and the tag again: the empty reply was not stored, so the server is asked again.
    lib.server.respond("/sources", Reply::envelope(R"({"code":200,"data":[
        {"id":31,"sourceName":"Thunder","musicSourceUrl":"http://x/t.mp3"}]})"));
    page->backAction();
    lib.ui.settle();
    page = lib.openSources(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return page->allMusicBtn.size() == 1; }));
    EXPECT_EQ(lib.server.requests().size(), 2u);
    const auto stored =
        DbManager::shared().dbOperator->selectMusicSourceByTagId(*DbManager::shared().db, 100);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->sourceName, "Thunder");
    // The reply carries no tag name; it is filled in from the tag the page was opened with.
    EXPECT_EQ(stored[0]->tagName, "Tag 0");
}

TEST(EffectsSoundsListPage, APageWithoutATagIdShowsNothingAndSendsNothing)
{
    Library lib;
    lib.ui.setRoot(std::make_shared<ui::ViewController>());
    for (MusicTagModelPtr tag : {MusicTagModelPtr(), MusicTagModel::make()}) {
        auto page = std::make_shared<EffectsSoundsListController>();
        page->musicTagModel = tag;
        lib.ui.top()->present(std::make_shared<ui::NavigationController>(page), false);
        lib.ui.settle();
        // The condition never holds, so the main loop runs for the full 0.5 s and an unwanted
        // request has time to show up.
        fnd::RunLoop::main().runUntil([] { return false; }, 0.5);
        EXPECT_TRUE(page->playBarView().isHidden());
        EXPECT_TRUE(page->allMusicBtn.empty());
        page->backAction();
        lib.ui.settle();
    }
    EXPECT_TRUE(lib.server.requests().empty());
}

TEST(EffectsSoundsListPage, PreviewFollowsTheSelectedRowAndAddHandsOverTheVeryModel)
{
    Library lib;
    lib.storeTags(1);
    // Both rows share one address, so only the model pointer tells which of them is playing. The
    // address stalls, so the preview does not reach an end between the taps.
    const std::string url = lib.server.url("/stall.mp3");
    lib.storeSources(100, {storedSource(1, 100, "One", url), storedSource(2, 100, "Two", url)});
    lib.openTags();
    EffectsSoundsListController* page = lib.openSources(0);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->allMusicBtn.size(), 2u);
    auto& player = NetworkAudioPlayer::shared();

    lib.ui.tap(page->playBtn());
    EXPECT_TRUE(page->playBtn().isSelected());
    EXPECT_EQ(player.musicModel, page->allMusicModel[0]);
    lib.ui.tap(*page->allMusicBtn[1]);
    EXPECT_TRUE(page->playBtn().isSelected());
    EXPECT_EQ(player.musicModel, page->allMusicModel[1]);
    EXPECT_EQ(ui::test::UiHarness::labelText(page->selectedTitleLabel()), "Two");
    // Kept for comparison by identity: starting the row afresh would put another stream in its
    // place.
    auto stream = player.audioPlayer;
    lib.ui.tap(*page->allMusicBtn[1]);
    EXPECT_EQ(player.audioPlayer, stream) << "the selected row again changes nothing";

    std::any posted;
    int posts = 0;
    // The page is checked inside the observer because the order matters: when the notification
    // goes out, the page must already have dropped its models and no longer be on top.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        "VxEffectsSoundsAddedNotification", [&](const fnd::Notification& n) {
            ++posts;
            posted = n.object;
            EXPECT_TRUE(page->allMusicModel.empty());
            EXPECT_FALSE(lib.ui.topAs<EffectsSoundsListController>());
        });
    // Taken before the tap, because Add empties the page's list. The later comparison is by
    // pointer, so an equal copy of the model would not pass.
    MusicModelPtr chosen = page->allMusicModel[1];
    lib.ui.tap(page->addBtn());
    lib.ui.settle();
    pumpBriefly();
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posts, 1);
    ASSERT_TRUE(posted.type() == typeid(MusicModelPtr));
    EXPECT_EQ(std::any_cast<MusicModelPtr>(posted), chosen);
    EXPECT_TRUE(page->allMusicBtn.empty());
    EXPECT_FALSE(player.musicModel) << "Add stops the preview";
    EXPECT_EQ(lib.ui.topAs<ui::NavigationController>()->viewControllers().front().get(),
              lib.tags.get());
    // Two rows were played but one play event is expected: changing the row during a preview logs
    // none.
    EXPECT_EQ(
        analyticsEvents(),
        (std::vector<std::string>{"EffectsSounds_enter_type_page", "EffectsSounds_enter_list_page",
                                  "EffectsSounds_play_sound", "EffectsSounds_add_sound"}));
}

// A server that fails or refuses leaves its text on the page and a button that asks again.
TEST(EffectsSoundsPages, AFailedRequestIsShownWithAWayToTryAgain)
{
    // Three kinds of failure: an envelope whose own code is 500, an HTTP error status and a
    // connection that breaks off.
    const Reply failures[] = {Reply::envelope(R"({"code":500,"msg":"busy"})"),
                              Reply::text(501, "Not Implemented"), Reply::reset()};
    for (const Reply& failure : failures) {
        Library lib;
        // The first request to each path fails and the next succeeds, so the page can fill only
        // after asking a second time.
        lib.server.respondInTurn(
            "/tags",
            {failure, Reply::envelope(R"({"code":200,"data":[{"id":7,"tagName":"Rain"}]})")});
        lib.server.respondInTurn("/sources", {failure, Reply::envelope(R"({"code":200,"data":[
                {"id":31,"sourceName":"Thunder","musicSourceUrl":"http://x/t.mp3"}]})")});
        lib.openTags();
        auto* shown = failureOn(*lib.tags);
        ASSERT_NE(shown, nullptr) << failure.status;
        EXPECT_FALSE(shown->hintLabel().text().empty());
        EXPECT_FALSE(loadingShown());
        ASSERT_FALSE(shown->actionBtn().isHidden());
        lib.ui.tap(shown->actionBtn());
        ASSERT_TRUE(pumpUntil([&] { return lib.tags->allMediaTagView.size() == 1; }));
        lib.ui.settle();
        EXPECT_EQ(failureOn(*lib.tags), nullptr);

        EffectsSoundsListController* page = lib.openSources(0);
        ASSERT_TRUE(page);
        ASSERT_TRUE(pumpUntil([&] { return failureOn(*page) != nullptr; }));
        lib.ui.settle();
        lib.ui.tap(failureOn(*page)->actionBtn());
        ASSERT_TRUE(pumpUntil([&] { return page->allMusicBtn.size() == 1; }));
        EXPECT_EQ(failureOn(*page), nullptr);
        // Two requests for each page, the failed one and the one sent by the button; a retry
        // without a tap would raise the count.
        EXPECT_EQ(lib.server.requests().size(), 4u);
    }
}
