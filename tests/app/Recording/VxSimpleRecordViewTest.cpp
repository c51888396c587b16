/*
 * Checks the quick recording sheet, which records a take and on Done either adds it to the library
 * or posts it back to the screen that asked for it. The menu type passed to open() selects between
 * the two, and the notification name says where a posted take goes. Tests tap the sheet's buttons,
 * feed sound by hand, and then look at the files, the library archive, the folder rows and the
 * notifications received. The recorder's default io and the wall clock are shared by the process,
 * so the constructor sets them before a sheet opens and the destructor resets them.
 */
#include "Recording/VxSimpleRecordView.h"

#include "Common/UtilityTools.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"

#include "audio/capture/FedCaptureSource.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "services/ServiceLog.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"

#include "RecordingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

using recordingtest::wallClock;

// Counts over the whole log, which is not emptied between tests, so callers compare with a count
// taken earlier.
size_t analytics(const std::string& id)
{
    size_t n = 0;
    for (const auto& e : services::ServiceLog::entries())
        n += e.package == "analytics" && e.detail == id;
    return n;
}

// The references are aliases into `takes`, so setting one changes what the recorder meets at its
// next start. Whole notifications are kept, because a test reads the model carried by one of them.
struct QuickRecorder : ::testing::Test
{
    TempHome home;
    LocalizedTexts localized;
    ui::test::ControllerHarness h;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    recordingtest::FedTakes takes;
    std::shared_ptr<audio::FedCaptureSource>& input = takes.input; // the take's input
    bool& inputOpens = takes.inputOpens;
    size_t& outputLimit = takes.outputLimit;
    std::vector<fnd::Notification> reloads;
    std::vector<fnd::Notification> handedBack;
    std::shared_ptr<int> owner = std::make_shared<int>();

    QuickRecorder()
    {
        // Set before anything else can look for a sound server. The environment belongs to the
        // whole process, so the destructor removes the variable.
        setenv("PULSE_SERVER", "unix:/nonexistent/tembrix-pulse", 1); // no sound server
        VxTools::createDirectory();
        DbManager::shared().db = DbManager::makeDatabase();
        DbManager::shared().dbOperator->createTables(*DbManager::shared().db);
        recordingtest::useWallClock();
        audio::Recorder::setDefaultIo(takes.io());
        auto& center = fnd::NotificationCenter::defaultCenter();
        center.addObserver("VxReloadLibraryNotification", owner,
                           [this](const fnd::Notification& n) { reloads.push_back(n); });
        center.addObserver("AudioMixAppendFileNotification", owner,
                           [this](const fnd::Notification& n) { handedBack.push_back(n); });
        h.setRoot(root);
    }
    ~QuickRecorder() override
    {
        VxCommonHud::hideLoading();
        h.settle();
        audio::Recorder::setDefaultIo({});
        fnd::setWallClock(nullptr);
        unsetenv("PULSE_SERVER");
    }

    // Presents the host and returns the sheet inside it, or null if the host holds another kind of
    // view. The host is not kept here, so after a close only the test's own pointer should hold
    // the sheet. Without a name the sheet has nowhere to post its take.
    std::shared_ptr<VxSimpleRecordView> open(MenuControlType type,
                                             std::optional<std::string> name = std::nullopt)
    {
        auto host = VxSimpleRecordView::make(type, std::move(name));
        root->present(host, true);
        h.settle();
        EXPECT_EQ(h.presentationStack().size(), 2u);
        return std::dynamic_pointer_cast<VxSimpleRecordView>(host->simpleRecordView);
    }
    void feedSecond()
    {
        ASSERT_TRUE(input);
        takes.feedSecond();
    }
    std::vector<std::string> documentsTakes()
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(UtilityTools::documentsPath()))
            if (e.path().extension() == ".aac") out.push_back(e.path().string());
        return out;
    }
    std::vector<VxFileModelPtr> library()
    {
        return VxCacheManager::shared()
            .loadFileModels(VxCacheManager::libraryArchivePath())
            .value_or(std::vector<VxFileModelPtr>{});
    }
    // Opens the database for one query and closes it again, so that the sheet's own use of it is
    // not disturbed.
    std::vector<VxFolderModelPtr> folderRows()
    {
        auto& db = DbManager::shared();
        db.db->open();
        auto rows = db.dbOperator->selectAllFolderModel(*db.db);
        db.db->close();
        return rows;
    }
};

TEST_F(QuickRecorder, DoneAfterTwoTakesKeepsOnlyTheSecondInTheLibrary)
{
    auto sheet = open(MenuControlType::Simple_Record_To_Media);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isRecordForInput);
    EXPECT_TRUE(sheet->monitorRadioBtn()->isSelected());

    h.tap(*sheet->recordBtn());
    ASSERT_TRUE(sheet->recordBtn()->isSelected());
    ASSERT_TRUE(sheet->audioRecorder && sheet->audioRecorder->isRecording());
    EXPECT_EQ(audio::AudioSession::shared().categoryOptions(), 9u);
    feedSecond();
    h.tap(*sheet->recordBtn());
    EXPECT_FALSE(sheet->audioRecorder);
    // The path outlives the recorder: a stopped take waits on disk for Done, Cancel or the next
    // take.
    const std::string first = sheet->recordingFilePath.value_or("");
    ASSERT_TRUE(fs::exists(first));

    h.tap(*sheet->monitorRadioBtn()); // monitoring off: the next take mixes only
    // The switch acts at once, between takes, and takes the options from 9 to 1. The take started
    // next must not set them back.
    EXPECT_EQ(audio::AudioSession::shared().categoryOptions(), 1u);
    h.tap(*sheet->recordBtn());
    EXPECT_EQ(audio::AudioSession::shared().categoryOptions(), 1u);
    const std::string second = sheet->recordingFilePath.value_or("");
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(first)); // superseded, never handed on
    feedSecond();
    h.runClock(2.2);
    // The label follows the clock in whole seconds, so 2.2 s show as 2 although only one second of
    // sound was fed.
    EXPECT_EQ(ui::test::UiHarness::labelText(*sheet->timeLabel()), "00:00:02");

    const size_t done = analytics("recording_for_edit_done");
    // Taken before the test gives up its own pointer, to see whether the sheet really goes away
    // after the close.
    std::weak_ptr<VxSimpleRecordView> weak = sheet;
    h.tap(*sheet->doneBtn()); // while recording: the take ends first
    sheet.reset();
    h.settle();
    EXPECT_EQ(h.presentationStack().size(), 1u);
    EXPECT_TRUE(weak.expired()); // nothing, no tick, holds the sheet after it closed

    auto items = library();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->filePath, second);
    EXPECT_EQ(items[0]->title, "Rec-0307-090503");
    EXPECT_EQ(items[0]->dataSource, VxDataSource::Recorded);
    // The bound follows the second of sound that was fed, not the 2.2 s on the clock.
    EXPECT_GT(items[0]->totalTime, 0.9);
    ASSERT_TRUE(items[0]->index);
    auto rows = folderRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->id, *items[0]->index);
    EXPECT_EQ(reloads.size(), 1u);
    EXPECT_TRUE(handedBack.empty());
    EXPECT_EQ(analytics("recording_for_edit_done"), done + 1);
    // Just one file is left: the second take was saved where it lay, without a copy.
    EXPECT_EQ(documentsTakes(), std::vector<std::string>{second});
}

TEST_F(QuickRecorder, QuickRecordingsInOneSecondTakeTheirOwnIndexes)
{
    // Both saves read the same second from the clock, so an index taken straight from it would
    // repeat. Two folder rows show that the second save did not replace the first.
    for (int i = 0; i < 2; ++i) {
        auto sheet = open(MenuControlType::Simple_Record_To_Media);
        h.tap(*sheet->recordBtn());
        feedSecond();
        h.tap(*sheet->doneBtn());
        h.settle();
    }
    auto items = library();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0]->index, items[1]->index);
    EXPECT_EQ(folderRows().size(), 2u);
}

TEST_F(QuickRecorder, CancelMidTakeReachesNothingAndDeletesTheTake)
{
    auto sheet = open(MenuControlType::Simple_Record_To_Media);
    h.tap(*sheet->recordBtn());
    feedSecond();
    const std::string take = sheet->recordingFilePath.value_or("");
    ASSERT_TRUE(fs::exists(take));
    // Tapped while the take is still running, so the sheet has to end it before its file can go.
    h.tap(*sheet->cancelBtn());
    h.settle();
    EXPECT_EQ(h.presentationStack().size(), 1u);
    EXPECT_FALSE(fs::exists(take));
    EXPECT_TRUE(library().empty());
    EXPECT_TRUE(folderRows().empty());
    EXPECT_TRUE(reloads.empty());
}

TEST_F(QuickRecorder, HandBackPostsTheTakeUnderTheNameAndNothingWithoutOne)
{
    // The type and the name together choose the hand-back: the take travels as the notification's
    // object and the library is left alone.
    auto sheet = open(MenuControlType::Select_Simple_Record, "AudioMixAppendFileNotification");
    EXPECT_TRUE(sheet->isRecordForInput);
    h.tap(*sheet->recordBtn());
    feedSecond();
    h.tap(*sheet->recordBtn());
    const std::string take = sheet->recordingFilePath.value_or("");
    h.tap(*sheet->doneBtn());
    h.settle();
    ASSERT_EQ(handedBack.size(), 1u);
    // Throws if the object is of another type, which fails the test.
    auto model = std::any_cast<VxFileModelPtr>(handedBack[0].object);
    EXPECT_EQ(model->filePath, take);
    EXPECT_EQ(model->dataSource, VxDataSource::Recorded);
    EXPECT_TRUE(library().empty());
    EXPECT_TRUE(reloads.empty());

    const size_t done = analytics("recording_for_edit_done");
    // With no name there is nobody to tell. Done still closes the sheet and is still logged, but
    // the take reaches neither a listener nor the library, so the earlier count of one stays.
    sheet = open(MenuControlType::Select_Simple_Record);
    h.tap(*sheet->recordBtn());
    feedSecond();
    h.tap(*sheet->doneBtn());
    h.settle();
    EXPECT_EQ(handedBack.size(), 1u);
    EXPECT_TRUE(library().empty());
    EXPECT_TRUE(reloads.empty());
    EXPECT_EQ(analytics("recording_for_edit_done"), done + 1);
}

TEST_F(QuickRecorder, TakeThatCannotStartReturnsTheButtonAndLeavesNoFile)
{
    inputOpens = false;
    auto sheet = open(MenuControlType::Simple_Record_To_Media);
    h.tap(*sheet->recordBtn());
    EXPECT_FALSE(sheet->recordBtn()->isSelected());
    EXPECT_FALSE(sheet->audioRecorder);
    // The path is cleared as well, so that Done below finds no take to save.
    EXPECT_FALSE(sheet->recordingFilePath);
    EXPECT_TRUE(documentsTakes().empty());
    auto hint = VxCommonHud::hintHud();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->detailsLabel().text(), localizedString("The microphone cannot record"));
    h.runClock(2);
    h.tap(*sheet->doneBtn()); // no take: nothing is saved
    h.settle();
    EXPECT_EQ(h.presentationStack().size(), 1u);
    EXPECT_TRUE(library().empty());
}

TEST_F(QuickRecorder, FullDiskEndsTheTakeAndKeepsItAsTheLastTake)
{
    outputLimit = 20000;
    auto sheet = open(MenuControlType::Simple_Record_To_Media);
    h.tap(*sheet->recordBtn());
    ASSERT_TRUE(input && sheet->audioRecorder);
    // The sheet drops its recorder when the take ends, while feedUntil is still using it. This
    // copy keeps it alive.
    const auto recorder = sheet->audioRecorder;
    // The button coming up is the sign that the sheet has noticed the failed write.
    EXPECT_TRUE(takes.feedUntil([&] { return !sheet->recordBtn()->isSelected(); }, *recorder));
    EXPECT_FALSE(sheet->recordBtn()->isSelected());
    EXPECT_FALSE(sheet->audioRecorder);
    auto hint = VxCommonHud::hintHud();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->detailsLabel().text(),
              localizedString("The recording stopped: it could not be written"));
    // The path is still set although the take ended by itself, so Done can save the part that was
    // written.
    const std::string take = sheet->recordingFilePath.value_or("");
    ASSERT_TRUE(fs::exists(take));
    h.runClock(2); // the hint's mask keeps touches off until it goes
    h.tap(*sheet->doneBtn());
    h.settle();
    auto items = library();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->filePath, take);
}

TEST_F(QuickRecorder, TicksShowTheLevelOfEachChannel)
{
    auto sheet = open(MenuControlType::Simple_Record_To_Media);
    h.tap(*sheet->recordBtn());
    feedSecond();
    // The level is read on a tick, so the clock has to run after the feeding.
    h.runClock(0.2);
    // 0.7 peak: −6 dBFS RMS on the left; silence on the right.
    EXPECT_NEAR(sheet->leftWave->volumeGain, 100, 2.5);
    EXPECT_EQ(sheet->rightWave->volumeGain, 0);
    h.tap(*sheet->recordBtn());
    // Ending the take brings the meter to 0 at once, without another tick.
    EXPECT_EQ(sheet->leftWave->volumeGain, 0);
    EXPECT_EQ(ui::test::UiHarness::labelText(*sheet->headphonesLabel()),
              localizedString("Headphones are not connected"));
    h.tap(*sheet->cancelBtn());
}

} // namespace
