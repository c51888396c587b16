/*
 * Checks the page that names, converts and stores a finished take. The fixture sets a known wall
 * clock, so names, dates and indexes can be predicted, and runs conversions on the calling thread.
 * Its open() writes a take with ffmpeg and pushes the page on it; a test then types a name, taps a
 * format, and saves or discards. Results are read from the files in Documents, the library
 * archive, the database, the notifications and the hint. The clock, the conversion runner and the
 * output device are shared by the process, so the destructor puts them back. The ffmpeg and
 * ffprobe programs must be on the path.
 */
#include "Recording/VxRecordingSaveController.h"

#include "Common/UtilityTools.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"

#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "services/ServiceLog.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"

#include "RecordingFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ui::test::ControllerHarness;

using recordingtest::wallClock;

// Returns what the command wrote to standard output. The exit status is dropped and a command that
// cannot start gives an empty string, so callers have to check the result itself. Lines longer
// than the buffer arrive in pieces and are joined again.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// "codec,rate,channels" of the file's first stream, as ffprobe reads it.
std::string probe(const std::string& path)
{
    // The path is quoted for the shell, so it may hold spaces but not a single quote.
    auto out = run("ffprobe -v error -select_streams a:0 -show_entries "
                   "stream=codec_name,sample_rate,channels -of csv=p=0 '" +
                   path + "'");
    // The line ends with a newline and can carry a trailing comma. Both go, so the text compares
    // equal to a plain "codec,rate,channels".
    while (!out.empty() && (out.back() == '\n' || out.back() == ','))
        out.pop_back();
    return out;
}

struct SavePage : ::testing::Test
{
    TempHome home;
    LocalizedTexts localized;
    ControllerHarness h;
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<VxRecordingSaveController> page;
    std::string take;
    std::vector<std::string> posted;
    std::shared_ptr<int> owner = std::make_shared<int>();
    // Initialised before the constructor's body replaces the runner, so it holds the original for
    // the destructor to restore.
    decltype(VxRecordingSaveController::conversionRunner) worker =
        VxRecordingSaveController::conversionRunner;

    // The clock is set and the tables exist before a page is made, because a save takes its date
    // and index from the clock and adds a row to the database.
    SavePage()
    {
        VxTools::createDirectory();
        recordingtest::useWallClock();
        audio::OutputBus::shared().useDevice(device);
        DbManager::shared().db = DbManager::makeDatabase();
        DbManager::shared().dbOperator->createTables(*DbManager::shared().db);
        // Running the work inside the call means that a test never waits for a conversion thread.
        VxRecordingSaveController::conversionRunner = [](std::function<void()> work) { work(); };
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const char* name :
             {"VxReloadLibraryNotification", "VxChangeMainTabSelectedIndexNotification",
              "VxChangeLibraryTabIndexNotification", "ShowAdViewNotification",
              "VxLibraryStopPlayNotification"})
            center.addObserver(name, owner, [this, name](const fnd::Notification& n) {
                // Each post becomes one line, such as "VxChangeLibraryTabIndexNotification
                // tabIndex=0", so that a single comparison covers names, values and order. A value
                // that is not an integer reads as -1.
                std::string entry = name;
                for (const auto& [key, value] : n.userInfo)
                    entry += " " + key + "=" + std::to_string(value.asInteger().value_or(-1));
                posted.push_back(entry);
            });
        h.setRoot(root);
    }
    // Playback and pending steps end while the test device, runner and clock are still in place.
    ~SavePage() override
    {
        VxAudioGraphPlayer::shared().stop();
        VxCommonHud::hideLoading();
        h.settle();
        VxRecordingSaveController::conversionRunner = worker;
        audio::OutputBus::shared().useDevice(nullptr);
        fnd::setWallClock(nullptr);
    }

    // A two-second AAC take in Documents, named as the recording page names takes, and the
    // page opened on it.
    void open(bool decodable = true)
    {
        take = UtilityTools::documentsPath() + "/" + VxTools::makeTimestampName() + ".aac";
        if (decodable) {
            // The take has 12000 samples a second, while converted files are expected at 44100. A
            // take merely renamed to .wav could not pass the probe.
            run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=12000:duration=2 "
                "-ac 2 -c:a aac -f adts '" +
                take + "'");
        } else {
            // Text under an .aac name: the file exists and can be moved, but there is no sound to
            // convert.
            std::ofstream(take) << "not a sound";
        }
        // Catches a missing or failing ffmpeg. The ASSERT leaves only open(), and `page` is still
        // null then.
        ASSERT_TRUE(fs::exists(take));
        auto model = VxFileModel::make();
        model->filePath = take;
        page = std::make_shared<VxRecordingSaveController>();
        // Set before the push, since the page shows the take's name and length as soon as it is
        // open.
        page->fileModel = model;
        // An empty controller stands where the recording page would be, so the save page is the
        // second in the stack.
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        root->present(nav, false);
        h.settle();
        nav->pushViewController(page, false);
        h.settle();
    }
    // Finds a format button by its title. An unknown title is reported as a failure, and the first
    // button is returned only because a reference must refer to something.
    ui::Button& format(const std::string& title)
    {
        for (auto& b : page->btnArray)
            if (b->title(ui::StateNormal) == title) return *b;
        ADD_FAILURE() << title;
        return *page->btnArray.front();
    }
    void typeName(const std::string& name) { page->tfFileName()->setText(name); }
    // The steps that follow a save come on later turns, so the clock runs a little before the
    // queue settles.
    void save()
    {
        h.tap(*page->saveBtn());
        h.runClock(0.3);
        h.settle();
    }
    // An archive that is not there yet counts as an empty library.
    std::vector<VxFileModelPtr> library()
    {
        return VxCacheManager::shared()
            .loadFileModels(VxCacheManager::libraryArchivePath())
            .value_or(std::vector<VxFileModelPtr>{});
    }
    std::string hint()
    {
        auto hud = VxCommonHud::hintHud();
        return hud ? ui::test::UiHarness::labelText(hud->detailsLabel()) : "";
    }
    // Leaves out the archive and database files that the app keeps in the same folder. Sorted,
    // because a directory is listed in no fixed order.
    std::vector<std::string> documents()
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(UtilityTools::documentsPath()))
            if (e.is_regular_file() && e.path().extension() != ".archive" &&
                e.path().extension() != ".sqlite" && e.path().extension() != ".db")
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SavePage, OpensWithTheDatedNameAacAndTheTakesLength)
{
    open();
    // The clock stands at 7 March, 09:05:03, which gives 0307 and 090503.
    EXPECT_EQ(page->tfFileName()->text(), "Rec-0307-090503");
    EXPECT_EQ(page->selectFormat, "AAC");
    EXPECT_EQ(ui::test::UiHarness::labelText(*page->bgmPlayTimeLabel()), "00:00");
    EXPECT_EQ(ui::test::UiHarness::labelText(*page->bgmTotalTimeLabel()), "00:02");
    EXPECT_NEAR(page->fileModel->endTime.value_or(0), 2,
                0.2); // ADTS carries no length: padding counts
    h.runClock(1);    // the waveform comes from a worker
    // The peaks come from a real thread that the harness clock cannot hurry. The loop waits up to
    // 50 * 20 ms, one second of real time, and runs the queue each time so that the result can
    // arrive.
    for (int i = 0; i < 50 && page->waveView()->peaks().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        h.runClock(0.05);
    }
    EXPECT_FALSE(page->waveView()->peaks().empty());
    const auto dir = fs::temp_directory_path() / "tembrix-recording-screens";
    fs::create_directories(dir);
    ASSERT_TRUE(h.savePng(dir / "save-page.png"));
}

TEST_F(SavePage, SavesUnderTheChosenNameAndFormat)
{
    struct Case
    {
        const char* label;
        std::string name;              // typed; empty keeps the default
        std::vector<std::string> taps; // format buttons tapped
        std::string file;              // expected in Documents ("" = the take's own name)
        std::string title;             // expected title
        std::string probe;             // ffprobe's "codec,rate,channels", "" = not checked
        bool overlay;                  // the loading overlay showed
        std::string existing;          // a file already in Documents
    };
    // Tapping the selected AAC button again still saves AAC. A slash becomes an underscore, so
    // "../x" stays inside Documents as ".._x". A name already in use gets "(1)" on the file but
    // not on the title, and a name of blanks is kept as typed.
    const std::vector<Case> cases{
        {"default AAC", "", {}, "Rec-0307-090503.aac", "Rec-0307-090503", "", false, ""},
        {"deselected AAC", "Plain", {"AAC"}, "Plain.aac", "Plain", "", false, ""},
        {"WAV", "Song", {"WAV"}, "Song.wav", "Song", "pcm_s16le,44100,2", true, ""},
        {"AIFF", "Song", {"AIFF"}, "Song.aiff", "Song", "pcm_s16be,44100,2", true, ""},
        {"taken name", "Song", {}, "Song(1).aac", "Song", "", false, "Song.aac"},
        {"hostile name", "../x", {}, ".._x.aac", ".._x", "", false, ""},
        {"path name", "a/b", {"WAV"}, "a_b.wav", "a_b", "", true, ""},
        {"blanks", "   ", {}, "   .aac", "   ", "", false, ""},
        {"the take's name", "<take>", {}, "", "<take>", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one home, so the files and the archive of the case before have to go.
        // Otherwise "Song" would already be taken and the library would hold more than one item.
        for (const auto& f : documents())
            fs::remove(UtilityTools::documentsPath() + "/" + f);
        fs::remove(VxCacheManager::libraryArchivePath());
        if (!c.existing.empty())
            std::ofstream(UtilityTools::documentsPath() + "/" + c.existing) << "x";
        open();
        const std::string takeName = fs::path(take).stem().string();
        // The take's name is known only after open() has made it.
        const std::string name = c.name == "<take>" ? takeName : c.name;
        if (!name.empty()) typeName(name);
        for (const auto& t : c.taps)
            h.tap(format(t));
        // Tapped directly rather than through save(), because the overlay has to be seen before
        // the clock runs.
        h.tap(*page->saveBtn());
        // Only a format other than AAC needs a conversion, and only a conversion shows the
        // overlay.
        EXPECT_EQ(bool(VxCommonHud::loadingHud()), c.overlay);
        h.runClock(0.3);
        h.settle();

        // When the typed name is the take's own, the target is the file itself. Saving must
        // neither add "(1)" nor delete it.
        const std::string file = c.file.empty() ? takeName + ".aac" : c.file;
        const std::string path = UtilityTools::documentsPath() + "/" + file;
        auto items = library();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->filePath, path);
        EXPECT_EQ(items[0]->title, c.title == "<take>" ? takeName : c.title);
        EXPECT_EQ(items[0]->dataSource, VxDataSource::Recorded);
        EXPECT_EQ(items[0]->createTime, "2024-03-07");
        EXPECT_NEAR(items[0]->endTime.value_or(0), 2, 0.2);
        std::vector<std::string> expected{file};
        if (!c.existing.empty()) expected.push_back(c.existing);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(documents(), expected); // the take went, no converted copy stays
        if (!c.probe.empty()) {
            EXPECT_EQ(probe(path), c.probe);
        }
        EXPECT_EQ(hint(), localizedString(VxRecordingSaveController::savedHint));
        EXPECT_EQ(h.presentationStack().size(), 1u); // every recording screen closed
        // Lets the hint go, so that the next case can tap the page.
        h.runClock(2);
    }
}

TEST_F(SavePage, ANameThatReducesToNothingAsksForOne)
{
    open();
    // Clearing the field is not the same as leaving it alone, which keeps the default name. The
    // text ".." is left with nothing to use once it is cleaned.
    for (const std::string name : {"", ".."}) {
        typeName(name);
        save();
        EXPECT_EQ(hint(), localizedString(VxRecordingSaveController::noNameHint)) << name;
        EXPECT_TRUE(library().empty());
        // The take stays and the page remains open, so the user can type another name.
        EXPECT_TRUE(fs::exists(take));
        EXPECT_EQ(h.presentationStack().size(), 2u);
        h.runClock(2);
    }
}

TEST_F(SavePage, ASaveTellsTheLibraryAndClosesInOrder)
{
    auto stored = VxFileModel::make();
    stored->title = "Older";
    // The index comes from the clock in seconds, so this item already holds the one that the save
    // would pick. The save must move on to a higher number.
    stored->index = int64_t(wallClock()); // the index a save now would take
    ASSERT_TRUE(VxCacheManager::shared().saveItem(stored, VxCacheManager::libraryArchivePath()));
    open();
    // The log goes on growing across tests, so only entries added after this point are counted.
    const size_t events = services::ServiceLog::entries().size();
    save();
    // The library reloads before the tabs are switched to it, and the ad notification comes last.
    EXPECT_EQ(posted, (std::vector<std::string>{"VxReloadLibraryNotification",
                                                "VxChangeMainTabSelectedIndexNotification "
                                                "selectedIndex=1",
                                                "VxChangeLibraryTabIndexNotification tabIndex=0",
                                                "ShowAdViewNotification"}));
    size_t saves = 0;
    for (size_t i = events; i < services::ServiceLog::entries().size(); ++i)
        saves += services::ServiceLog::entries()[i].detail == "recording_save_record_file";
    EXPECT_EQ(saves, 1u);
    auto items = library();
    ASSERT_EQ(items.size(), 2u); // the older item stays
    // The new item stands first in the library, and its index is above the stored one.
    EXPECT_GT(*items[0]->index, *stored->index);
    auto& db = DbManager::shared();
    // The test opens the database just for this query and closes it again.
    db.db->open();
    auto rows = db.dbOperator->selectAllFolderModel(*db.db);
    db.db->close();
    ASSERT_EQ(rows.size(), 1u);
    // The folder row refers to the item by its index, which is why two items must not share one.
    // The older item was put into the archive only, so there is a single row.
    EXPECT_EQ(rows[0]->id, *items[0]->index);
}

TEST_F(SavePage, DiscardDeletesTheTakeAndCancelChangesNothing)
{
    open();
    page->backAction();
    h.settle();
    ASSERT_TRUE(h.alert());
    ASSERT_TRUE(h.tapAlertButton("Cancel"));
    h.settle();
    EXPECT_TRUE(fs::exists(take));
    EXPECT_EQ(ControllerHarness::navigationStack(*nav).size(), 2u);
    // Cancel must not announce anything either, since the page is still open.
    EXPECT_TRUE(posted.empty());

    page->backAction();
    h.settle();
    ASSERT_TRUE(h.tapAlertButton("Discard"));
    h.settle();
    EXPECT_FALSE(fs::exists(take));
    EXPECT_EQ(h.presentationStack().size(), 1u);
    // The library did not change, so no reload or tab switch is posted, only the notification of
    // the close.
    EXPECT_EQ(posted, std::vector<std::string>{"ShowAdViewNotification"});
    EXPECT_TRUE(library().empty());
}

TEST_F(SavePage, AFailedMoveAfterAConversionKeepsTheFilesAndThePage)
{
    open();
    // Common file systems allow 255 bytes in a name. The conversion itself can succeed, and the
    // failure comes when the result is moved to its final name.
    typeName(std::string(300, 'n')); // longer than a file name may be
    h.tap(format("WAV"));
    save();
    EXPECT_TRUE(fs::exists(take));
    EXPECT_EQ(documents().size(), 2u); // the take and its converted copy
    EXPECT_TRUE(library().empty());
    // An overlay left up would keep the user from trying again with a shorter name.
    EXPECT_FALSE(VxCommonHud::loadingHud());
    EXPECT_EQ(hint(), localizedString(VxRecordingSaveController::saveFailedHint));
    EXPECT_EQ(ControllerHarness::navigationStack(*nav).size(), 2u);
    EXPECT_TRUE(posted.empty());
}

TEST_F(SavePage, WhenNoConverterCanMakeTheFormatTheTakeIsKeptAsAac)
{
    open(false);
    typeName("Kept");
    // AIFF needs a conversion, which cannot work on this file. The take is moved under the typed
    // name with its own extension, and a hint of its own tells the user that the format was not
    // met.
    h.tap(format("AIFF"));
    save();
    auto items = library();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->filePath, UtilityTools::documentsPath() + "/Kept.aac");
    EXPECT_EQ(documents(), std::vector<std::string>{"Kept.aac"});
    EXPECT_EQ(hint(), localizedString(VxRecordingSaveController::keptAsAacHint));
}

TEST_F(SavePage, PreviewFollowsTheClockAndTheTrackCommands)
{
    open();
    h.tap(*page->bgmPlayBtn());
    h.runClock(0.05);
    auto& player = VxAudioGraphPlayer::shared();
    EXPECT_TRUE(player.inProgressing);
    EXPECT_EQ(player.fileModel, page->fileModel);
    EXPECT_EQ(posted, std::vector<std::string>{"VxLibraryStopPlayNotification"});
    h.runClock(1);
    // The clock has run 1.05 s since the tap, within the tolerance around 1.
    EXPECT_NEAR(page->bgmPlaySlider->currentValue, 1, 0.15);
    const auto wf = page->waveView()->frame();
    // One second of two puts the play line at the middle of the waveform, give or take a tenth of
    // its width.
    EXPECT_NEAR(page->playLineView()->frame().minX(), wf.minX() + wf.width() / 2, wf.width() * 0.1);

    // The next-track command stops the preview at the end, and the previous-track command plays it
    // again from the start.
    page->remoteControlReceived(int(ui::RemoteControlEvent::NextTrack));
    EXPECT_FALSE(player.inProgressing);
    EXPECT_FALSE(page->bgmPlayBtn()->isSelected());
    EXPECT_EQ(page->bgmPlaySlider->currentValue, page->bgmPlaySlider->maxValue);
    page->remoteControlReceived(int(ui::RemoteControlEvent::PreviousTrack));
    h.runClock(0.05);
    EXPECT_TRUE(player.inProgressing);
    EXPECT_LT(page->bgmPlaySlider->currentValue, 0.2);
    // With the 0.05 s before, 2.25 s have passed, which is more than the 2 s take with up to 0.2 s
    // of padding.
    h.runClock(2.2); // the end rewinds everything
    EXPECT_FALSE(page->bgmPlayBtn()->isSelected());
    EXPECT_EQ(page->bgmPlaySlider->currentValue, 0);
    EXPECT_EQ(ui::test::UiHarness::labelText(*page->bgmPlayTimeLabel()), "00:00");
    EXPECT_EQ(page->playLineView()->frame().minX(), wf.minX());
}

} // namespace
