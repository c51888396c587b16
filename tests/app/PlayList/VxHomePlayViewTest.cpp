/*
 * Plays stored songs through the home play card on a simulated clock and checks what it plays,
 * shows and announces. Each card test goes through open(), which stores the library before it
 * creates the card, because the card reads the library only after a delay. Control then reaches
 * the card by direct calls or by notifications, and the results are read from the shared control
 * model, the card's own fields and the log of play-status lines. The last test puts the card
 * inside the home screen instead and checks its host and its place.
 */
#include "ScreenBase/VxHomePlayView.h"

#include "Home/VxHomeViewController.h"

#include "Common/Widgets/VxCommonHud.h"
#include "PlayListFixtures.h"

#include "support/ui/ControllerHarness.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

using namespace playlisttest;

namespace {

struct Card : ::testing::Test
{
    Home home;
    ui::test::UiHarness ui;
    PlayStatusLog log;
    std::shared_ptr<VxHomePlayView> card;
    // Bound once, when the fixture is built and after home, since members are built in declaration
    // order. A test that put another model object into SystemUtils would leave this reference on
    // the old one.
    VxPlayControlModel& state = *SystemUtils::shared().homePlayControlModel;

    void open(const VxFileModelList& library)
    {
        storeLibrary(library);
        // A test may open more than once, as the library-change cases do. The earlier card leaves
        // the screen before its pointer is replaced, so only the newest one is shown.
        if (card) card->removeFromSuperview();
        card = ui::make<VxHomePlayView>(ui::Rect(0, 0, 390, VxHomePlayView::cardHeight));
        ui.show(card);
        ui.runClock(0.6); // the library is read 0.5 s after creation
    }
    void run(double seconds) { ui.runClock(seconds); }
    void post(const char* name)
    {
        fnd::NotificationCenter::defaultCenter().post(name);
        // Gives work that a handler puts on the main queue a turn before the caller checks the
        // outcome.
        run(0.01);
    }
    // "-" means that no item is current and "?" that the current item has no title, so a missing
    // title is not mistaken for a stopped card.
    std::string playing() const
    {
        return state.currentPlayModel ? state.currentPlayModel->title.value_or("?") : "-";
    }
    static void setMinutes(int64_t m)
    {
        SystemUtils::shared().systemSetting->stopAfterPlayMinutes = m;
    }
};

TEST_F(Card, ASessionLoopsTheListAndAnnouncesEveryItem)
{
    open({song("A", 1, 2.0), song("B", 2, 2.0), song("C", 3, 2.0)});
    EXPECT_EQ(ui.labelText(card->contentLabel()), "Found 3 songs for you tap to play");
    card->playAction();
    // Kept to show that wrapping round the list continues the same session: the start time must be
    // the same after the loop, or the sleep timer would begin anew with each round.
    const auto sessionStart = card->playAllStartTime;
    ASSERT_TRUE(sessionStart);
    EXPECT_TRUE(card->playButton().isSelected());
    EXPECT_TRUE(state.isPlaying);
    EXPECT_EQ(state.playType, Home_Play_Type::Library);
    // The items end at 2, 4 and 6 s, so 6.05 s is just inside the second round, back at place 0.
    run(6.05); // A, B and C end; A again
    EXPECT_EQ(playing(), "A");
    EXPECT_EQ(card->currentPlayIndex, 0);
    EXPECT_EQ(card->playAllStartTime, sessionStart);
    EXPECT_NE(ui.labelText(card->contentLabel()).find("1/3\r\nA"), std::string::npos);
    // The same action stops a running session. It clears the current item and the timer but leaves
    // the play type as it was.
    card->playAction();
    EXPECT_FALSE(state.isPlaying);
    EXPECT_FALSE(state.currentPlayModel);
    EXPECT_EQ(state.playType, Home_Play_Type::Library);
    EXPECT_FALSE(card->timer);
    EXPECT_FALSE(card->playButton().isSelected());
    // Each item is closed by its own stop before the next play, and the item cut short gets one
    // too: four plays, four stops.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"play 1", "stop 1", "play 2", "stop 2", "play 3",
                                                   "stop 3", "play 1", "stop 1"}));
    // The last item stays on show.
    EXPECT_NE(ui.labelText(card->contentLabel()).find("A"), std::string::npos);
}

TEST_F(Card, TheSleepTimerEndsTheSessionNotTheItem)
{
    // The limit is read while playing, not fixed at the start. In the third case 2400 s have
    // passed when 30 minutes (1800 s) is chosen, so the session is already over the limit and ends
    // within 0.1 s. In the first, 600 s lies between the checks at 599.9 and 600.1 s.
    struct Case
    {
        const char* name;
        int64_t minutes;
        double before;                 // played this long, still playing
        std::optional<int64_t> chosen; // then this is chosen
        double after;                  // and after this long
        bool stopped;
    } cases[] = {
        {"10 minutes, across items", 10, 599.9, std::nullopt, 0.2, true},
        {"never", -1, 1800, std::nullopt, 0.1, false},
        {"30 chosen 40 minutes in", -1, 2400, 30, 0.1, true},
    };
    // Items of 50 s are far shorter than the limits, so the count has to run on across many of
    // them.
    open({song("A", 1, 50.0), song("B", 2, 50.0)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setMinutes(c.minutes);
        card->playAction();
        run(c.before);
        EXPECT_TRUE(state.isPlaying);
        if (c.chosen) setMinutes(*c.chosen);
        run(c.after);
        EXPECT_EQ(!state.isPlaying, c.stopped);
        EXPECT_EQ(!card->timer, c.stopped);
        // Only the "never" case is still playing here. The action is a toggle: called on a stopped
        // card it would start a session and upset the next case.
        if (state.isPlaying) card->playAction();
    }
    // Ending a session by time leaves the chosen limit in place for the next one.
    EXPECT_EQ(SystemUtils::shared().systemSetting->stopAfterPlayMinutes, 30);
}

TEST_F(Card, ALibraryChangeFindsThePlayingItemAgain)
{
    // B plays at place 1 when the library changes. In the first case place 1 now holds C; in the
    // second it lies past the end of a one-item list, so play goes to place 0; in the third B is
    // found at place 0 by its index. An empty library stops the card and leaves the position at 1.
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, int64_t>> library;
        std::string plays; // "-" when stopped
        int64_t position;
    } cases[] = {
        {"gone: the item now at its place", {{"A", 1}, {"C", 3}, {"D", 4}}, "C", 1},
        {"gone past the end: the first", {{"A", 1}}, "A", 0},
        {"moved: found by index", {{"B", 2}, {"A", 1}}, "B", 0},
        {"empty: stops", {}, "-", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({song("A", 1), song("B", 2), song("C", 3)});
        card->playAction();
        card->playNext();
        ASSERT_EQ(playing(), "B");
        VxFileModelList changed;
        for (auto& [title, index] : c.library)
            changed.push_back(song(title, index));
        // Stored before the notification goes out, because the notification carries no list and
        // the card has to load the changed one from storage.
        storeLibrary(changed);
        post(VxHomePlayView::reloadLibraryNotification);
        EXPECT_EQ(playing(), c.plays);
        EXPECT_EQ(card->currentPlayIndex, c.position);
        EXPECT_EQ(state.isPlaying, c.plays != "-");
        card->stopPlaying();
    }
}

TEST_F(Card, LibraryAndPlaylistChangesDoNotCross)
{
    open({song("A", 1), song("B", 2)});
    auto list = VxPlayListModel::make();
    list->name = "Mine";
    list->index = 77;
    // The start request hands over only the list model. Its three items are found through the
    // archive path made from the list's index, 77.
    VxCacheManager::shared().saveFileModelArray({song("P", 10), song("Q", 11), song("R", 12)},
                                                VxCacheManager::playListItemsArchivePath(77));

    VxHomePlayView::postStartRequest(Home_Play_Type::PlayList, list);
    run(0.01);
    ASSERT_EQ(playing(), "P");
    EXPECT_EQ(state.playListModel, list);
    storeLibrary({song("Z", 9)});
    post(VxHomePlayView::reloadLibraryNotification);
    EXPECT_EQ(playing(), "P");
    // Still the three playlist items: the library, now one item long, has not replaced them.
    EXPECT_EQ(card->dataArray->size(), 3u);
    EXPECT_NE(ui.labelText(card->contentLabel()).find("<Mine>"), std::string::npos);

    VxHomePlayView::postStartRequest(Home_Play_Type::Library);
    run(0.01);
    ASSERT_EQ(playing(), "Z");
    // The reverse direction. An empty list stops the card if it takes it over, so Z playing on
    // shows that the refresh was ignored while the library plays.
    VxCacheManager::shared().saveFileModelArray({}, VxCacheManager::playListItemsArchivePath(77));
    post(VxHomePlayView::refreshPlayListNotification);
    EXPECT_EQ(playing(), "Z");

    // Idle after recordings, a library change makes the list the whole library again.
    storeLibrary({song("Z", 9), song("R1", 20, 60.0, VxDataSource::Recorded)});
    VxHomePlayView::postStartRequest(Home_Play_Type::Record);
    run(0.01);
    ASSERT_EQ(playing(), "R1");
    card->stopPlaying();
    post(VxHomePlayView::reloadLibraryNotification);
    EXPECT_EQ(card->currentDataType, Home_Play_Type::Library);
    // A list of recordings would hold R1 alone; two items mean that Z is back in it.
    EXPECT_EQ(card->dataArray->size(), 2u);
}

TEST_F(Card, StartWhilePlayingAnnouncesTheStopFirst)
{
    open({song("A", 1), song("R1", 5, 60.0, VxDataSource::Recorded),
          song("R2", 6, 60.0, VxDataSource::Recorded)});
    card->playAction();
    // Drops the "play 1" of the session just begun, so that the comparison below covers only the
    // change from one session to the other.
    log.lines.clear();
    VxHomePlayView::postStartRequest(Home_Play_Type::Record);
    run(0.01);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"stop 1", "play 5"}));
    EXPECT_EQ(card->dataArray->size(), 2u);
    EXPECT_EQ(state.playType, Home_Play_Type::Record);
    // A stop request, and a screen that starts its own sound, stop the card.
    VxHomePlayView::postStopRequest();
    run(0.01);
    EXPECT_FALSE(state.isPlaying);
    // The card needs a running session again, so that the second way of stopping has something to
    // stop.
    card->playAction();
    post(VxHomePlayView::libraryStopPlayNotification);
    EXPECT_FALSE(state.isPlaying);
}

TEST_F(Card, FilteredListsAndRequestsWithoutWhatTheyNeed)
{
    open({});
    EXPECT_EQ(ui.labelText(card->contentLabel()), "Found 0 songs for you tap to play");
    card->playAction(); // nothing to play
    EXPECT_FALSE(card->playButton().isSelected());
    // Two different texts for an empty result: an empty library gives "No songs to play", while a
    // library with songs but no recording among them gives a count of 0. The second call sees the
    // newly stored library without a notification.
    card->loadFilteredMedia(VxDataSource::Recorded);
    EXPECT_EQ(ui.labelText(card->contentLabel()), "No songs to play");
    storeLibrary({song("A", 1)});
    card->loadFilteredMedia(VxDataSource::Recorded);
    EXPECT_EQ(ui.labelText(card->contentLabel()), "Found 0 songs for you tap to play");
    // A playlist request without its playlist loads nothing; one without a type does nothing.
    VxHomePlayView::postStartRequest(Home_Play_Type::PlayList);
    fnd::NotificationCenter::defaultCenter().post(VxHomePlayView::homePlayStatusNotification, {},
                                                  {{"action", "start"}});
    run(0.01);
    EXPECT_FALSE(state.isPlaying);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Card, AnItemThatCannotStartIsSkippedAndAListOfThemStops)
{
    open({song("X", 1, 60.0, VxDataSource::dsImport, false), song("A", 2)});
    card->playAction();
    EXPECT_EQ(playing(), "A");
    // X leaves no line at all: an item that fails to start is neither announced as played nor as
    // stopped.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"play 2"}));
    card->stopPlaying();

    storeLibrary({song("X", 1, 60.0, VxDataSource::dsImport, false),
                  song("Y", 2, 60.0, VxDataSource::dsImport, false)});
    post(VxHomePlayView::reloadLibraryNotification);
    // Removes the lines of the first half, including the stop of A, so that only the failed
    // session is left to compare.
    log.lines.clear();
    card->playAction();
    EXPECT_FALSE(state.isPlaying);
    EXPECT_FALSE(card->timer);
    EXPECT_FALSE(card->playButton().isSelected());
    auto hint = VxCommonHud::hintHud();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->detailsLabel().text(), VxHomePlayView::nothingPlayableHint);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"stop 1"})); // the last one tried
}

TEST_F(Card, AnItemWithoutAnEndPlaysItsWholeFile)
{
    // Stored without an end (read back as 0), over a 3-second file.
    auto openEnded = song("A", 1, std::nullopt);
    // 44100 frames a second, 3 seconds and 2 channels. Taking the stored end of 0 literally would
    // finish A at once; instead it must still play at 2.9 s and have given way to B by 3.1 s.
    audiotest::writeSoundFile(*openEnded->filePath, std::vector<float>(44100 * 3 * 2, 0.1f));
    open({openEnded, song("B", 2)});
    card->playAction();
    run(2.9);
    EXPECT_EQ(playing(), "A");
    run(0.2);
    EXPECT_EQ(playing(), "B");
}

} // namespace

TEST(HomeHostsTheCard, AsTheLastSectionOfItsContentWithItselfAsHost)
{
    Home home;
    ui::test::ControllerHarness ui;
    auto screen = std::make_shared<VxHomeViewController>();
    ui.setRoot(screen);
    ui.settle();
    auto card = screen->homePlayView;
    ASSERT_TRUE(card);
    // The card refers to its host through a weak pointer, hence the lock(). The screen owns the
    // card, so a strong pointer back would keep both alive for good.
    EXPECT_EQ(card->parentController.lock(), screen);
    EXPECT_EQ(card->frame().height(), 210); // the content grows by the card's height
    ASSERT_TRUE(screen->scrollView);
    EXPECT_EQ(card->superview(), screen->scrollView.get());
    // Every other section must end at or above the card's top edge, which makes the card the
    // lowest one whatever the order of the subviews.
    for (auto& view : screen->scrollView->subviews())
        if (view != card) EXPECT_LE(view->frame().maxY(), card->frame().minY());
}
