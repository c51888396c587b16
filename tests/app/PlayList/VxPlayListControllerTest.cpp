/*
 * Presents a playlist screen over an empty root and checks that its rows, the stored archives and
 * the playback stay in step while songs are added, deleted, converted, renamed and played. The
 * list and its songs are stored before the page is created, since the page is given only the list
 * model and the path of its items. Tests then act through page methods, taps, notifications or
 * remote-control events, and the harness clock drives the timers. Playback takes two routes: the
 * page's own player for rows and remote play, and the home card for the play-all button.
 */
#include "PlayList/VxPlayListController.h"

#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxListMediaCell.h"
#include "Common/Widgets/VxPlayListEditView.h"
#include "Engine/VxAudioPlayer.h"
#include "PlayList/VxStopPlayAfterTimeController.h"
#include "PlayListFixtures.h"
#include "ScreenBase/NowPlayingInfoCenter.h"

#include "audio/device/AudioPlayer.h"
#include "services/ServiceLog.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/app/Application.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace playlisttest;

namespace {

struct Page : ::testing::Test
{
    Home home;
    ui::test::ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    VxPlayListModelPtr list = VxPlayListModel::make();
    std::shared_ptr<VxPlayListController> page;

    Page()
    {
        list->name = "Road";
        list->index = 500;
        ui.setRoot(root);
    }
    // The audio player is shared and outlives the fixture, so sound still running here would carry
    // over into the next test. The pointer is null when a test has already released its page.
    ~Page() override
    {
        if (page) page->stopAllPlay();
    }
    std::string itemsPath() const { return VxCacheManager::playListItemsArchivePath(500); }
    void open(const VxFileModelList& songs, bool writeArchive = true)
    {
        // The count is stored in the list's own record, apart from the items, so both have to be
        // written to agree. With writeArchive false the list is known but its item archive does
        // not exist.
        list->songCount = int64_t(songs.size());
        VxCacheManager::shared().savePlayList(list);
        if (writeArchive) VxCacheManager::shared().saveFileModelArray(songs, itemsPath());
        page = std::make_shared<VxPlayListController>();
        // The model and the path must be set before present(), because showing the page makes it
        // load its songs from them.
        page->playListModel = list;
        page->playListItemsPath = itemsPath();
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        root->present(page, false);
        ui.settle();
    }
    // What the picker hands over: copies of the library items.
    void append(const VxFileModelList& picked)
    {
        // The page gives added songs new indexes. Working on copies leaves the indexes of the
        // picked items as they were.
        VxFileModelList copies;
        for (auto& p : picked)
            copies.push_back(p->deepCopy());
        fnd::NotificationCenter::defaultCenter().post(VxPlayListController::appendFileNotification,
                                                      copies);
        ui.runClock(0.15);
    }
    std::vector<std::string> titles(const VxFileModelList& items) const
    {
        std::vector<std::string> out;
        for (auto& i : items)
            out.push_back(i->title.value_or("?"));
        return out;
    }
    // A missing archive reads as an empty list here, so this alone cannot tell the two apart.
    VxFileModelList stored() const
    {
        return VxCacheManager::shared().loadFileModels(itemsPath()).value_or(VxFileModelList{});
    }
    // Read from the stored list record rather than from the items. -1 means that the list is not
    // stored at all, which differs from a stored count of 0.
    int64_t storedSongCount() const
    {
        for (auto& p : VxCacheManager::shared().loadPlayLists().value_or(VxPlayListModelList{}))
            if (p->index == 500) return p->songCount;
        return -1;
    }
    // Counts exact matches in the whole service log, so the number grows over a test and is not
    // the count since the last action.
    size_t events(const std::string& id) const
    {
        size_t n = 0;
        for (auto& e : services::ServiceLog::entries())
            n += e.package == "analytics" && e.detail == id;
        return n;
    }
};

TEST_F(Page, AddedSongsGoFirstWithIndexesAboveNowAndTheList)
{
    // old1 lies 50 above noon, so indexes made from the clock alone would fall below it. The new
    // ones have to start above both the time and the largest index in the list, and they fall from
    // first to last so that the picked order is kept.
    open({song("old1", int64_t(kNoon) + 50), song("old2", 7)});
    EXPECT_EQ(ui.labelText(*page->playLabel), "PlayAll(2 Songs)");
    append({song("A", 1), song("B", 2), song("C", 3)});
    EXPECT_EQ(titles(page->dataArray), (std::vector<std::string>{"A", "B", "C", "old1", "old2"}));
    const auto& d = page->dataArray;
    EXPECT_GT(*d[0]->index, *d[1]->index);
    EXPECT_GT(*d[1]->index, *d[2]->index);
    EXPECT_GT(*d[2]->index, *d[3]->index); // above the largest of the list
    EXPECT_EQ(titles(stored()), titles(page->dataArray));
    EXPECT_EQ(list->songCount, 5);
    EXPECT_EQ(storedSongCount(), 5);
    EXPECT_EQ(ui.labelText(*page->playLabel), "PlayAll(5 Songs)");
    // One event for the addition as a whole, not one for each of the three songs.
    EXPECT_EQ(events("library_playlist_add_audio"), 1u);

    // A second addition in the same second shares no index; deleting one row removes one song.
    append({song("D", 1)});
    // A set drops duplicates, so a size of 6 for the 1 new and 5 earlier songs proves that all
    // indexes differ.
    std::set<int64_t> indexes;
    for (auto& s : page->dataArray)
        indexes.insert(*s->index);
    EXPECT_EQ(indexes.size(), 6u);
    // D was put in front, so A has moved to place 1. Had two songs shared A's index, a deletion by
    // index would have taken both and left 4.
    page->deleteSong(page->dataArray[1]); // "A"
    EXPECT_EQ(titles(stored()), (std::vector<std::string>{"D", "B", "C", "old1", "old2"}));
    EXPECT_EQ(storedSongCount(), 5);
}

TEST_F(Page, AMissingItemArchiveShowsNoSongsAndAddingCreatesIt)
{
    open({}, false);
    EXPECT_TRUE(page->dataArray.empty());
    EXPECT_EQ(ui.labelText(*page->playLabel), "PlayAll(0 Songs)");
    page->playAllAction(); // nothing to play: nothing posted, the button stays off
    EXPECT_FALSE(page->playAllBtn->isSelected());
    append({song("A", 1)});
    // The page had no archive to add to, so the first addition has to write a new one.
    EXPECT_EQ(titles(stored()), (std::vector<std::string>{"A"}));
}

TEST_F(Page, DeletingThePlayingSongStopsItAnotherLeavesItPlaying)
{
    open({song("A", 1), song("B", 2), song("C", 3)});
    // The last argument is the row, so B plays.
    page->transfer(PurperEvent::withState(PurperEvent::Case::PlayAudio, true, 1));
    auto& shared = VxAudioPlayer::shared();
    ASSERT_TRUE(shared.player && shared.player->isPlaying());
    // C goes first because it stands behind B: the playing song keeps its row 1, and the next
    // deletion can address it there.
    page->deleteSong(page->dataArray[2]);
    EXPECT_TRUE(shared.player->isPlaying());
    page->deleteSong(page->dataArray[1]);
    EXPECT_FALSE(shared.player->isPlaying());
    EXPECT_EQ(titles(stored()), (std::vector<std::string>{"A"}));
}

TEST_F(Page, ConversionTakesAFreeNameAndLeavesOtherFilesAlone)
{
    auto a = song("A", 1);
    const std::string taken = documents("A.aiff");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the conversion looks for a free name.
    std::ofstream(taken) << "another item's file";
    open({a});
    page->convertSong(page->dataArray[0], "AIFF");
    const std::string converted = page->dataArray[0]->filePath.value_or("");
    EXPECT_NE(converted, taken);
    EXPECT_EQ(std::filesystem::path(converted).extension(), ".aiff");
    EXPECT_TRUE(std::filesystem::exists(converted));
    std::ifstream in(taken);
    // Comparing the contents shows that the file was not overwritten, which its mere existence
    // would not.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another item's file");
    // The stored item must point to the new file as well, or the page would go back to the old one
    // when it is next loaded.
    EXPECT_EQ(stored().at(0)->filePath, converted);
    EXPECT_TRUE(std::filesystem::exists(documents("A.wav"))); // the source stays
}

TEST_F(Page, TheTimedPlayAllCountsDownWrapsAndStopsOnTime)
{
    open({song("A", 1, 1.0), song("B", 2, 1.0)});
    page->remoteControlReceived(100); // "play" with no row current
    ASSERT_TRUE(page->timer);
    EXPECT_TRUE(page->playAllBtn->isSelected());
    // The limit is 10 minutes, so after 1 s 599 s are left, shown as 09:59.
    ui.runClock(1.0); // 12:00:01
    EXPECT_FALSE(page->stopAfterTimeView->isHidden());
    EXPECT_TRUE(page->timeBtn->isHidden());
    EXPECT_EQ(ui.labelText(*page->stopAfterTimeLabel), "09:59");
    // The remainder is rounded to milliseconds before it is cut to seconds: 59.9999999 becomes
    // 60.000. Cutting at once would show 00:59 because of a tiny floating-point error.
    EXPECT_EQ(VxPlayListController::countdownText(59.9999999), "01:00") << "to the millisecond";
    // 2.05 s in all: the two songs of 1 s ended at 2.0 s, and the list has started over.
    ui.runClock(1.05); // A and B have ended: A again
    EXPECT_EQ(page->currentPlayIndex, 0);
    EXPECT_EQ(page->currentPlayModel->title, "A");
    // 2.05 + 597.9 = 599.95 s, so the session is 50 ms short of its limit and must still run.
    ui.runClock(597.9); // 12:09:59.95
    EXPECT_TRUE(page->timer);
    // The first tick from 12:10:00 (ticks every 0.1 s; the window holds one whatever their
    // rounding puts exactly at 12:10:00).
    ui.runClock(0.2);
    EXPECT_FALSE(page->timer);
    EXPECT_FALSE(page->playAllStartTime);
    EXPECT_FALSE(page->playAllBtn->isSelected());
    EXPECT_TRUE(page->stopAfterTimeView->isHidden());
}

TEST_F(Page, PlayAllGoesThroughTheCardAndFollowsIt)
{
    open({song("A", 1), song("B", 2)});
    // The page only sends a request for play-all; a card has to exist and have read its library
    // before the button is pressed, or nothing would answer.
    auto card = ui::make<VxHomePlayView>(ui::Rect(0, 0, 390, VxHomePlayView::cardHeight));
    ui.runClock(0.6);
    page->playAllAction();
    ui.runClock(0.05);
    EXPECT_TRUE(page->playAllBtn->isSelected());
    auto& state = *SystemUtils::shared().homePlayControlModel;
    ASSERT_TRUE(state.isPlaying);
    EXPECT_EQ(state.playListModel->index, 500);
    EXPECT_TRUE(page->dataArray[0]->played);
    // No clock step follows: the page moves its mark from row 0 to row 1 during the call itself.
    card->playNext();
    EXPECT_FALSE(page->dataArray[0]->played);
    EXPECT_TRUE(page->dataArray[1]->played);
    // The second press ends the session in the card, and the page's button and row mark go off
    // with it.
    page->playAllAction();
    ui.runClock(0.05);
    EXPECT_FALSE(state.isPlaying);
    EXPECT_FALSE(page->playAllBtn->isSelected());
    EXPECT_FALSE(page->dataArray[1]->played);
}

// What the desktop's media controls show of a song, played alone from its row or by their
// own play (the timed play-all), and their stop.
TEST_F(Page, APlayingSongIsPublishedWithItsFilesLengthUntilARemoteStop)
{
    for (bool fromRow : {true, false}) {
        SCOPED_TRACE(fromRow ? "row" : "remote play");
        auto twenty = song("Twenty", 1); // its length is the file's: nothing stores it
        // 20 × 8000 mono samples at 8000 a second make 20 s, the length expected in the published
        // information.
        audiotest::writeSoundFile(*twenty->filePath, std::vector<float>(20 * 8000, 0.1f), 8000, 1);
        open({twenty});
        // Looked up anew at each use, because a table may put another cell in the row when it
        // reloads and a kept pointer could then show an old state.
        auto cell = [&] {
            return dynamic_cast<VxListMediaCell*>(page->tableView->cellForRow(ui::IndexPath{0, 0}));
        };
        if (fromRow)
            ui.tap(*cell()->playBtn);
        else
            ui::Application::shared().sendRemoteControlEvent(ui::RemoteControlEvent::Play);
        ui.settle();
        ASSERT_TRUE(cell()->playBtn->isSelected());
        const auto& published = NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
        ASSERT_TRUE(published);
        EXPECT_EQ(published->title, "Twenty");
        EXPECT_NEAR(published->playbackDuration.value_or(0), 20, 0.01);

        EXPECT_TRUE(ui::Application::shared().sendRemoteControlEvent(ui::RemoteControlEvent::Stop));
        ui.settle();
        EXPECT_FALSE(page->timer);
        EXPECT_FALSE(cell()->playBtn->isSelected());
        EXPECT_FALSE(page->dataArray[0]->played);
        EXPECT_FALSE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()) << "stopped";
        // The root has to be free before the next pass presents its own page, and this pass's page
        // is released so that it cannot react to the next one's events.
        root->dismiss(false);
        ui.settle();
        page.reset();
    }
}

TEST_F(Page, TheSleepTimerPageStoresTheChoice)
{
    open({song("A", 1)});
    page->timeButtonAction();
    ui.settle();
    // A plain pointer into the page on top. It is not used after the tap below, which closes that
    // page.
    auto* timerPage = ui.topAs<VxStopPlayAfterTimeController>();
    ASSERT_TRUE(timerPage);
    EXPECT_EQ(timerPage->defaultTime, 10);
    ui.tap(*timerPage->timeViews[0]); // never
    ui.settle();
    EXPECT_EQ(ui.top(), page.get());
    EXPECT_EQ(SystemUtils::shared().systemSetting->stopAfterPlayMinutes, -1);
    // The choice must reach both the settings in memory and their stored copy, or it would be lost
    // at the next start.
    EXPECT_EQ(VxCacheManager::shared().loadSystemSetting()->stopAfterPlayMinutes, -1);
}

TEST_F(Page, EditingRenamesTheListAndRenamingASongKeepsTheLibrary)
{
    open({song("A", 1)});
    page->editAction();
    EXPECT_EQ(page->playListEditView->tfTitle->text(), "Road");
    page->playListEditView->tfTitle->setText("Trip");
    // An emptied description must be saved as an empty text and not be skipped as if nothing had
    // been entered.
    page->playListEditView->tfDesc->setText("");
    page->playListEditView->confirmAction();
    EXPECT_EQ(ui.labelText(*page->playLisTitleLabel), "Trip");
    EXPECT_EQ(list->desc, "");
    auto lists = VxCacheManager::shared().loadPlayLists().value_or(VxPlayListModelList{});
    // The edit changes the existing record; saving it as a new list would give two.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0]->name, "Trip");

    // The library holds a song with the same title and index as the playlist's. The rename must
    // touch only the playlist's archive, so the library keeps "A" while the list shows "Alpha".
    storeLibrary({song("A", 1)});
    page->renameSong(page->dataArray[0], "Alpha");
    EXPECT_EQ(stored().at(0)->title, "Alpha");
    auto library = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    EXPECT_EQ(library->at(0)->title, "A");
}

} // namespace
