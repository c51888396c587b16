/*
 * Drives the sound effects page from opening to closing: layout, playback, saving, sharing and
 * teardown. The fixture puts the page on a navigation stack with a 3 s stereo tone as input, and
 * tests either tap its controls or call the methods behind them. Conversions and playback move on
 * only as the harness clock is run, so a test can look at the state in between. The sound bar and
 * the result strips share one player, which is why starting one has to stop another.
 */
#include "Effects/VxEffectsController.h"

#include "Common/VxTools.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxExportView.h"
#include "Common/Widgets/VxMenuController.h"
#include "Common/Widgets/VxWavePlotView.h"
#include "Effects/VxEffectsItemView.h"
#include "Effects/VxEffectsPlayView.h"
#include "EffectsFixtures.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxMediaDuration.h"
#include "Storage/DbManager.h"
#include "Storage/DbOperator.h"
#include "Storage/SqliteDatabase.h"
#include "Storage/VxCacheManager.h"
#include "support/TempHome.h"
#include "support/foundation/VirtualTime.h"
#include "support/media/MediaFixtures.h"
#include "support/ui/ControllerHarness.h"

#include "services/ServiceLog.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/ProgressHud.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using effectstest::documents;
using ui::Rect;
using ui::test::ControllerHarness;

namespace {

struct Page : ::testing::Test
{
    // Members are built in this order: song's initializer writes into Documents, so home has to
    // come before it.
    TempHome home;
    ControllerHarness h;
    std::shared_ptr<ui::NavigationController> nav;
    std::string song = effectstest::tones("song.wav", {{440, 0.3f}}, 3, 2);

    // An empty path means the fixture's tone. The page gets its model before it is pushed, and it
    // sits above a plain root controller, so closing it has something to go back to. Each call
    // replaces nav.
    std::shared_ptr<VxEffectsController> open(const std::string& path = {})
    {
        auto page = std::make_shared<VxEffectsController>();
        page->fileModel = effectstest::item(path.empty() ? song : path, "Song");
        nav = std::make_shared<ui::NavigationController>(std::make_shared<VxBaseViewController>());
        h.setRoot(nav);
        nav->pushViewController(page, false);
        h.settle();
        h.runClock(0.05); // the waveform
        return page;
    }

    // Compares addresses, so another page of the same type does not count.
    bool onStack(const VxEffectsController& page) const
    {
        for (auto& vc : nav->viewControllers())
            if (vc.get() == &page) return true;
        return false;
    }

    // The details text wins when there is one, otherwise the main label is used; with no HUD on
    // screen the result is empty.
    static std::string hint()
    {
        auto hud = VxCommonHud::hintHud();
        if (!hud) return {};
        return hud->detailsLabel().text().empty() ? hud->label().text()
                                                  : hud->detailsLabel().text();
    }

    static size_t events(const std::string& id)
    {
        size_t n = 0;
        for (auto& e : services::ServiceLog::entries())
            if (e.package == "analytics" && e.detail == id) ++n;
        return n;
    }

    // Sorted because a directory is listed in no fixed order, and two of these lists are compared
    // directly.
    std::vector<std::string> documentFiles()
    {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(documents()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A tool result as the items leave it: a 16-bit WAV "(1)" file or a reversed ALAC ".m4a".
    VxFileModelPtr result(const std::string& name)
    {
        const std::string path = documents(name);
        EXPECT_TRUE(fixtures::tone(path, 1, 44100, 2,
                                   name.ends_with(".m4a")
                                       ? std::vector<std::string>{"-c:a", "alac"}
                                       : std::vector<std::string>{"-c:a", "pcm_s16le"}));
        auto r = VxFileModel::make();
        r->filePath = path;
        VxMediaDuration::initTimeParams(*r);
        return r;
    }

    // An archive that cannot be loaded counts as an empty library, so tests can check for "nothing
    // saved" without a special case.
    VxFileModelList library()
    {
        return VxCacheManager::shared()
            .loadFileModels(documents("VxLibraryPath.archive"))
            .value_or(VxFileModelList{});
    }
};

} // namespace

TEST_F(Page, LaysOutFiveToolsAt375AndRecordsItsEntry)
{
    auto page = open();
    EXPECT_EQ(page->title(), "Sound Effects");
    EXPECT_EQ(page->fileNameLabel->text(), "Song");
    EXPECT_EQ(page->fileNameLabel->frame(), Rect(20, 20, 335, 30));
    EXPECT_EQ(page->playView->frame(), Rect(20, 65, 335, 78));
    EXPECT_EQ(page->contentScrollView->frame().minY(), 143);
    ASSERT_EQ(page->effectsItems.size(), 5u);
    // Each item is 100 high with a gap of 15, so the fifth starts at 15 + 4 * 115 = 475 and ends
    // at 575; the content height of 645 leaves 70 below it.
    for (size_t n = 0; n < 5; ++n) {
        auto& item = *page->effectsItems[n];
        EXPECT_EQ(item.frame(), Rect(20, 15 + 115.0 * n, 335, 100)) << n;
        EXPECT_EQ(item.type, Effects_Type(n));
        EXPECT_EQ(item.titleLabel->text(), VxEffectsController::titles()[n]);
        EXPECT_EQ(item.subTitleLabel->text(), VxEffectsController::subTitles()[n]);
    }
    EXPECT_EQ(page->contentScrollView->contentSize().height, 645);
    EXPECT_EQ(events("effects_page_enter"), 1u);
    EXPECT_GT(page->playView->waveView->peaks().size(), 0u);
    EXPECT_EQ(page->playView->waveView->totalTime, 3);
}

TEST_F(Page, BarAndItemsPlayPauseEndAndStopEachOther)
{
    for (const double clockStart : kClockStarts) {
        SCOPED_TRACE(clockStart);
        // The clock is set before the page opens, and the whole scenario is repeated for each
        // start value, so its timing must not depend on where the clock begins. The player is
        // shared between the passes.
        fnd::VirtualClock::enable(clockStart);
        auto page = open();
        auto& bar = *page->playView;
        auto& player = VxAudioGraphPlayer::shared();
        EXPECT_EQ(bar.playTime->text(), "00:00/00:00");

        h.tap(*bar.playBtn);
        EXPECT_TRUE(bar.playBtn->isSelected());
        EXPECT_TRUE(player.inProgressing);
        EXPECT_EQ(bar.playTime->text(), "00:00/00:03") << "the first tick fires at once";
        // Slightly more than a second, so the label has safely passed the change to 00:01.
        h.runClock(1.1);
        EXPECT_EQ(bar.playTime->text(), "00:01/00:03");
        const double lineAt1 = bar.playLineView->frame().minX();
        EXPECT_GT(lineAt1, bar.waveView->frame().minX());

        h.tap(*bar.playBtn); // pause keeps the position and the label
        EXPECT_FALSE(bar.playBtn->isSelected());
        EXPECT_FALSE(player.inProgressing);
        EXPECT_NEAR(bar.waveView->currentPlayTime, 1.0, 0.2);
        // Time goes on while paused; the label must not.
        h.runClock(1);
        EXPECT_EQ(bar.playTime->text(), "00:01/00:03");

        h.tap(*bar.playBtn); // continues from the play line
        EXPECT_NEAR(bar.currentTimeOfPlay, 1.0, 0.2);
        // 1.1 s played before the pause and 2.2 s now make 3.3 s, past the 3 s end. The play line
        // returns to the start, but the label stays at the full time.
        h.runClock(2.2);
        EXPECT_FALSE(bar.playBtn->isSelected()) << "ended";
        EXPECT_EQ(bar.playTime->text(), "00:03/00:03");
        EXPECT_EQ(bar.waveView->currentPlayTime, 0);
        EXPECT_EQ(bar.playLineView->frame().minX(), bar.waveView->frame().minX());
        EXPECT_FALSE(player.inProgressing);

        // A result strip plays the result, for the input's length, and stops the bar.
        auto& stereo = *page->effectsItems[3];
        auto& gain = *page->effectsItems[2];
        // Both strips need a result before they can be played, and both are given the input
        // itself, so they also last 3 s.
        stereo.showApplyResult(song);
        gain.showApplyResult(song);
        h.runClock(0.3);
        h.tap(*bar.playBtn);
        h.tap(*stereo.playBtn);
        EXPECT_FALSE(bar.playBtn->isSelected());
        EXPECT_TRUE(stereo.playBtn->isSelected());
        h.runClock(0.5);
        // The shared player now holds the strip's own model, which shows that the sound really
        // changed hands and not just the buttons.
        EXPECT_EQ(player.fileModel, stereo.releaseFileModel);
        h.tap(*gain.playBtn);
        EXPECT_FALSE(stereo.playBtn->isSelected());
        EXPECT_FALSE(stereo.timer);
        EXPECT_TRUE(gain.playBtn->isSelected());
        h.tap(*bar.playBtn);
        EXPECT_FALSE(gain.playBtn->isSelected());
        EXPECT_TRUE(bar.playBtn->isSelected());
        // Stops the bar first, so the last run starts with nothing else playing. It then gets 3.2
        // s for a 3 s sound.
        h.tap(*bar.playBtn);
        h.tap(*gain.playBtn);
        h.runClock(3.2);
        EXPECT_FALSE(gain.playBtn->isSelected()) << "ends at the input's end time";
        EXPECT_EQ(gain.waveView->currentPlayTime, 0);
    }
}

TEST_F(Page, SavingMakesALibraryItemInTheChosenFormatAndCloses)
{
    // Every successful save of this binary is made here: the shared database opens in the first
    // home that uses it.
    struct Case
    {
        // In order: the tool's output, the format chosen, the name typed, the file expected and
        // the text ffprobe must report for it.
        std::string result, format, name, file, probe;
    };
    // Occupies the name used by the "Taken" case, which must then become Taken(1).mp3 instead of
    // overwriting this file.
    std::ofstream(documents("Taken.mp3")) << "someone's";
    DbManager::shared(); // made at launch in the app, before any save
    const std::vector<Case> cases = {
        {"Eff-0101-000000(1).wav", "MP3", "Song A", "Song A.mp3", "mp3,audio,44100,2"},
        {"Eff-0101-000001(1).wav", "AAC", "Song B", "Song B.aac", "aac,audio,44100,2"},
        {"Eff-0101-000002(1).wav", "FLAC", "Song C", "Song C.flac", "flac,audio,44100,2"},
        {"Eff-0101-000003(1).wav", "WAV", "Song D", "Song D.wav", "pcm_s16le,audio,44100,2"},
        {"1700000000001.m4a", "MP3", "Rev A", "Rev A.mp3", "mp3,audio,44100,2"},
        {"1700000000002.m4a", "AAC", "Rev B", "Rev B.aac", "aac,audio,44100,2"},
        {"1700000000003.m4a", "WAV", "Rev C", "Rev C.wav", "pcm_s16le,audio,44100,2"},
        {"Eff-0101-000004(1).wav", "MP3", "Taken", "Taken(1).mp3", "mp3,audio,44100,2"},
        {"Eff-0101-000005(1).wav", "MP3", "a/../b", "a_.._b.mp3", "mp3,audio,44100,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result + " " + c.format);
        // A library item's identity is the second it was made in.
        for (const int64_t second = VxTools::nowSeconds(); VxTools::nowSeconds() == second;)
            h.runClock(0.05);
        auto page = open();
        // Only the first case goes through the buttons. The others make the same calls on the page
        // directly, which keeps the many format and name combinations short.
        if (&c == &cases.front()) {
            // The user's road: the strip's download, the dialog, MP3, "Save to library".
            auto& item = *page->effectsItems[0];
            item.showApplyResult(result(c.result)->filePath.value());
            h.runClock(0.3);
            h.tap(*item.downloadBtn);
            ASSERT_TRUE(page->exportView);
            EXPECT_FALSE(page->exportView->isHidden());
            EXPECT_TRUE(std::regex_match(page->exportView->tfFileName().text(),
                                         std::regex(R"(Eff-\d{4}-\d{6})")));
            EXPECT_EQ(events("effects_noise_reduction_download"), 1u);
            page->exportView->tfFileName().setText(c.name);
            // The format button is found by its title, so the order of the buttons does not
            // matter.
            for (auto& b : page->exportView->btnArrayGeneral)
                if (b->title(ui::StateNormal) == c.format) h.tap(*b);
            h.tap(page->exportView->makeFileBtn());
            EXPECT_TRUE(page->exportView->isHidden());
        } else {
            page->showExportView(Effects_Type::Stereo, result(c.result));
            // makeFile still has to know the result after the dialog is closed, so this order is
            // part of what is tested.
            page->closeView(); // as the dialog does first
            page->makeFile(c.name, c.format);
        }
        EXPECT_EQ(page->saveFormat, c.format);
        // Checked before the clock runs: the conversion is still pending, so the loading HUD must
        // be up. The success hint is looked for only after the clock has moved.
        EXPECT_EQ(VxCommonHud::loadingHud()->label().text(), "音频处理中...");
        h.runClock(0.2);
        h.settle();
        EXPECT_EQ(hint(), "导出文件成功");
        EXPECT_FALSE(onStack(*page)) << "closed";
        EXPECT_TRUE(page->effectsItems.empty());
        auto items = library();
        ASSERT_FALSE(items.empty());
        // The newest item is expected at the front of the library.
        const auto& made = *items.front();
        // The title keeps the typed name even where the file name had to change: "a/../b" stays as
        // typed while its file is a_.._b.mp3, since a slash would split the path.
        EXPECT_EQ(made.title, c.name);
        EXPECT_EQ(made.filePath, documents(c.file));
        EXPECT_EQ(made.dataSource, VxDataSource::Edited);
        EXPECT_EQ(made.duration.value_or(""), "");
        // The results are 1 s long; the tolerance leaves room for the padding that MP3 and AAC
        // encoders add.
        EXPECT_NEAR(made.totalTime, 1, 0.05);
        const std::string probe = fixtures::ffprobe(documents(c.file));
        EXPECT_NE(probe.find(c.probe), std::string::npos) << probe;
    }
    EXPECT_EQ(library().size(), cases.size());
    // A second manager reads the rows back from the database, so the check does not lean on the
    // objects that wrote them.
    DbManager fresh;
    auto rows = fresh.dbOperator->selectAllFolderModel(*fresh.db);
    // Fatal, because rows.back() below needs at least one row.
    ASSERT_EQ(rows.size(), cases.size());
    EXPECT_EQ(rows.back()->name, "a/../b.mp3");
}

TEST_F(Page, AFailedExportSavesNothingAndKeepsThePageOpen)
{
    struct Case
    {
        std::string result, format, name, hint;
    };
    // 300 characters exceed the 255 bytes that common file systems allow for one name, so the
    // conversion works but the move to the final name fails.
    const std::string longName(300, 'n');
    const std::vector<Case> cases = {
        {"junk.wav", "MP3", "A", "格式转换失败，请联系客服"},
        {"junk.wav", "AAC", "A", "格式转换失败，请联系客服"},
        {"Eff-0101-000000(1).wav", "MP3", ".", "请输入有效的名字"},
        {"Eff-0101-000000(1).wav", "WAV", "..", "请输入有效的名字"},
        {"Eff-0101-000000(1).wav", "FLAC", longName, "保存失败，请联系客服人员"},
    };
    std::ofstream(documents("junk.wav")) << "not a sound";
    // One page serves all the cases, which works only because each failure leaves it open.
    auto page = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format + " " + c.name.substr(0, 8));
        // result() would write a real tone over junk.wav, so the junk cases get a bare model that
        // only points at the file.
        auto r = c.result == "junk.wav" ? VxFileModel::make() : result(c.result);
        r->filePath = documents(c.result);
        page->showExportView(Effects_Type::Stereo, r);
        // Taken after result() has made its file, so the input is in both lists and only leftovers
        // of the export can differ.
        const auto before = documentFiles();
        page->makeFile(c.name, c.format);
        h.runClock(0.2);
        EXPECT_EQ(hint(), c.hint);
        EXPECT_FALSE(VxCommonHud::loadingHud());
        EXPECT_TRUE(onStack(*page));
        EXPECT_TRUE(library().empty());
        auto after = documentFiles();
        // Only the converted copy may be left behind when the move fails.
        if (c.hint == "保存失败，请联系客服人员") {
            // Takes the converted copy out of the second list; any other new file still makes the
            // comparison fail.
            std::erase_if(after, [](const std::string& f) {
                return std::regex_match(f, std::regex(R"(\d{13}\.flac)"));
            });
        }
        EXPECT_EQ(after, before);
    }
}

TEST_F(Page, SharingOffersTheShareMenuAndACancelledPickerLeavesThePageOpen)
{
    auto page = open();
    page->showExportView(Effects_Type::Reverse, result("1700000000009.m4a"));
    // The name passed here does not reach the shared file, which is matched below as 13 digits
    // with the chosen extension.
    page->shareFile("whatever", "MP3");
    h.runClock(0.2);
    h.settle();
    EXPECT_FALSE(VxCommonHud::loadingHud());
    EXPECT_EQ(events("edit_share"), 1u);
    auto* menu = h.topAs<VxMenuController>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->type, MenuControlType::ShareTypeMenu);
    menu->shareTypeChosen(ShareType::Share_To_Files);
    h.settle();
    ASSERT_TRUE(h.topAs<ui::DocumentPickerController>());
    // A reference into the picker's options, so it is used up before the picker is cancelled.
    const auto& files = h.topAs<ui::DocumentPickerController>()->options().files;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex(documents() + R"(/\d{13}\.mp3)")));
    // Cancelling must count neither as a save nor as a reason to close: the library stays empty
    // and the tools stay in place.
    EXPECT_TRUE(h.cancelPicker());
    h.settle();
    EXPECT_EQ(h.top(), nav.get());
    EXPECT_TRUE(onStack(*page));
    EXPECT_TRUE(library().empty());
    EXPECT_EQ(page->effectsItems.size(), 5u);
}

TEST_F(Page, ClosingStopsEverySoundAndTearsDownOnce)
{
    // The page can be pushed onto a stack or presented inside its own one, and closing has to work
    // both ways.
    for (bool presented : {false, true}) {
        SCOPED_TRACE(presented);
        auto page = std::make_shared<VxEffectsController>();
        page->fileModel = effectstest::item(song, "Song");
        nav = std::make_shared<ui::NavigationController>(std::make_shared<VxBaseViewController>());
        h.setRoot(nav);
        if (presented) {
            auto own = std::make_shared<ui::NavigationController>(page);
            nav->present(own, false);
        } else {
            nav->pushViewController(page, false);
        }
        h.settle();
        // A copy of the pointer, since the page empties effectsItems on closing and the item is
        // examined afterwards.
        auto item = page->effectsItems[0];
        item->showApplyResult(song);
        h.runClock(0.3);
        h.tap(*item->playBtn);
        EXPECT_TRUE(VxAudioGraphPlayer::shared().inProgressing);
        page->backAction();
        // The second call must change nothing: with the page already gone, it must not take nav
        // away as well.
        page->backAction();
        h.settle();
        EXPECT_FALSE(VxAudioGraphPlayer::shared().inProgressing);
        EXPECT_FALSE(item->timer);
        // This is the check that counts when the page was presented, because it was then never on
        // nav's own stack and onStack would be false anyway.
        EXPECT_EQ(h.top(), nav.get());
        EXPECT_FALSE(onStack(*page));
        EXPECT_FALSE(page->playView);
        EXPECT_TRUE(page->effectsItems.empty());
        EXPECT_FALSE(item->superview());
    }
}

TEST_F(Page, RendersWithAResultStripAndTheDialog)
{
    auto page = open();
    page->effectsItems[0]->showApplyResult(song);
    // Gives the strip time to show its waveform before the picture is taken.
    h.runClock(0.3);
    std::filesystem::path dir = home.path;
    // Both pictures go to the chosen folder when the variable is set, otherwise into the test's
    // own home.
    if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
    ASSERT_TRUE(h.savePng(dir / "audio-tools.png"));
    h.tap(*page->effectsItems[0]->downloadBtn);
    h.runClock(0.3);
    ASSERT_TRUE(h.savePng(dir / "audio-tools-export.png"));
}
