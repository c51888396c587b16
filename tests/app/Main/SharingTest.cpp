/*
 * Drives sharing through real view controllers: exporting a sound as a band project, the share
 * sheet on a tablet, links to other apps and the end of shared playback. ControllerHarness hosts
 * the screen, and settle() has to run after an action before the top controller is read. The
 * launcher, the status HUD and the shared player outlive a single test, so what is set on them
 * here is also cleared here.
 */
#include "Engine/VxAudioPlayer.h"
#include "ScreenBase/VxBandConfigure.h"
#include "ScreenBase/VxBaseViewController.h"

#include "foundation/FileManager.h"
#include "foundation/Paths.h"
#include "foundation/Timer.h"
#include "media/AudioFileWriter.h"
#include "services/Analytics.h"
#include "services/ServiceLog.h"
#include "support/AppLinks.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/app/Application.h"
#include "ui/dialogs/ShareSheet.h"
#include "ui/dialogs/StatusHud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

using ui::test::ControllerHarness;

namespace {

// Writes 4410 mono frames at 44100 Hz, a tenth of a second at a constant level. It checks with
// EXPECT because the fatal ASSERT forms cannot be used in a function that returns a value.
std::string writeTone(const std::filesystem::path& path)
{
    auto writer = media::AudioFileWriter::create(path.string(), 44100, 1);
    EXPECT_TRUE(writer);
    std::vector<float> samples(4410, 0.25f);
    EXPECT_TRUE((*writer)->write(samples.data(), 4410));
    EXPECT_TRUE((*writer)->finish());
    return path.string();
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Records the programs the app would start instead of starting them.
struct Launches
{
    std::vector<std::vector<std::string>> runs;
    Launches()
    {
        // The lambda holds this object's address, so the object must not move while it is
        // installed, and the destructor has to take the lambda out again.
        ui::Application::shared().setLauncher([this](const std::vector<std::string>& argv) {
            runs.push_back(argv);
            // The app is told that the launch worked.
            return true;
        });
    }
    ~Launches() { ui::Application::shared().setLauncher({}); }
};

} // namespace

TEST(RingtoneBand, ProjectHoldsTheSoundAndTheSheetLeavesOutMailAndPrinting)
{
    TempHome home;
    ControllerHarness h;
    auto screen = std::make_shared<VxBaseViewController>();
    h.setRoot(screen);
    std::string source = writeTone(home.path / "take.wav");
    (void)fnd::FileManager::createDirectories(fnd::Paths::documents());
    // Taken before the export, so the comparison below shows a temporary sound file that was left
    // in Documents.
    const auto before = documentNames();

    screen->exportRingtoneBand("Take", source);
    h.settle();
    auto dir = VxBandConfigure::sharedVxBandConfigure()->bandfolderDirectory();
    auto bandPath = dir + "/Take.band";
    EXPECT_EQ(documentNames(), before) << "the sound only passes through Documents";
    EXPECT_TRUE(fnd::FileManager::exists(bandPath + "/Media/ringtone.aiff"));
    EXPECT_TRUE(fnd::FileManager::exists(bandPath + "/ProjectInfo.plist"));
    auto* sheet = h.topAs<ui::ShareSheetController>();
    ASSERT_NE(sheet, nullptr);
    // The size is asserted before items()[0] is read.
    ASSERT_EQ(sheet->items().size(), 1u);
    EXPECT_EQ(sheet->items()[0].filePath, bandPath);
    for (const char* gone : {ui::activity::airDrop, ui::activity::mail, ui::activity::print,
                             ui::activity::copyToPasteboard})
        EXPECT_TRUE(contains(sheet->excludedActivityTypes, gone)) << gone;
    // Being on the excluded list is not enough; the sheet must really leave the activity out of
    // what it offers.
    EXPECT_FALSE(contains(sheet->offeredActivities(), ui::activity::copyToPasteboard));
    sheet->perform("");
    h.settle();

    // The same name again: the old project gives way to one that holds the new sound; a name
    // with separators stays inside the band folder.
    ASSERT_TRUE(fnd::FileManager::writeFile(bandPath + "/stale.txt", {'x'}));
    const auto firstSize = std::filesystem::file_size(bandPath + "/Media/ringtone.aiff");
    auto longer = media::AudioFileWriter::create((home.path / "longer.wav").string(), 44100, 1);
    ASSERT_TRUE(longer);
    // A full second against the first tone's tenth, so the new sound file has to be larger than
    // firstSize if it was really replaced.
    std::vector<float> samples(44100, 0.5f);
    ASSERT_TRUE((*longer)->write(samples.data(), 44100));
    ASSERT_TRUE((*longer)->finish());
    screen->exportRingtoneBand("Take", (home.path / "longer.wav").string());
    h.settle();
    ASSERT_NE(h.topAs<ui::ShareSheetController>(), nullptr);
    EXPECT_EQ(h.topAs<ui::ShareSheetController>()->items()[0].filePath, bandPath);
    EXPECT_FALSE(fnd::FileManager::exists(bandPath + "/stale.txt"));
    EXPECT_GT(std::filesystem::file_size(bandPath + "/Media/ringtone.aiff"), firstSize);
    h.topAs<ui::ShareSheetController>()->perform("");
    h.settle();
    // Joined to the folder unchanged, this name would end two levels above it. The parent of the
    // result shows that the separators did not take effect.
    auto made = VxBaseViewController::makeRingtoneBand("../../evil", source);
    ASSERT_TRUE(made);
    EXPECT_EQ(std::filesystem::path(*made).parent_path(), std::filesystem::path(dir));
}

TEST(RingtoneBand, FailedConversionShowsAnErrorAndSharesNothing)
{
    TempHome home;
    ControllerHarness h;
    auto screen = std::make_shared<VxBaseViewController>();
    h.setRoot(screen);
    auto bad = home.path / "noise.wav";
    ASSERT_TRUE(fnd::FileManager::writeFile(bad, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'}));
    // Two ways to fail: a file that exists but holds no audio, and one that does not exist.
    for (const auto& source : {bad.string(), (home.path / "missing.wav").string()}) {
        screen->exportRingtoneBand("Broken", source);
        h.settle();
        // No sheet has been put on top of the screen.
        EXPECT_EQ(h.top(), screen.get()) << source;
        EXPECT_NE(ui::StatusHud::current(), nullptr);
        // A failed export must not leave a half-built project behind.
        EXPECT_FALSE(
            fnd::FileManager::exists(fnd::Paths::caches() / "bandfolderDirectory" / "Broken.band"));
    }
    // The HUD is global and would otherwise still show in later tests.
    ui::StatusHud::dismiss();
}

TEST(Sharing, TabletSheetIsAPopoverAtTheTopMiddle)
{
    TempHome home;
    writeAppLinks();
    ControllerHarness h(ui::DeviceProfile::tablet());
    auto screen = std::make_shared<VxBaseViewController>();
    h.setRoot(screen);
    // The test does not create this file; it checks that the path reaches the sheet unchanged.
    screen->shareFiles("/tmp/some.m4a");
    h.settle();
    auto* sheet = h.topAs<ui::ShareSheetController>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->items()[0].filePath, "/tmp/some.m4a");
    EXPECT_EQ(sheet->modalPresentationStyle, ui::PresentationStyle::Popover);
    auto b = screen->view().bounds();
    // The anchor is the middle half of the top third: a view of 800 by 1200 gives x 200, y 0,
    // width 400 and height 400.
    EXPECT_EQ(sheet->popoverSourceRect,
              ui::Rect(b.width() * 0.25, 0, b.width() * 0.5, b.height() / 3));
    sheet->perform("");
    h.settle();

    screen->shareApp();
    h.settle();
    // Fetched again because the earlier pointer belongs to the first sheet.
    sheet = h.topAs<ui::ShareSheetController>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->items()[0].text.rfind("https://", 0), 0u);
    EXPECT_FALSE(sheet->subject.empty());
    sheet->perform("");
    h.settle();
}

TEST(Links, SiblingAppsFallBackToTheirStorePage)
{
    TempHome home;
    writeAppLinks();
    services::Analytics::initialize("0123456789abcdef01234567");
    Launches launches;
    // Used without a harness, as opening links needs no screen on display.
    VxBaseViewController screen;
    screen.openPellumoApp();
    screen.openQuorellApp();
    screen.openWriteReview();
    screen.openHelpChannel();
    // The runs are in the order of the calls above, so index 2 further down is the review link.
    ASSERT_EQ(launches.runs.size(), 4u);
    for (const auto& run : launches.runs) {
        ASSERT_EQ(run.size(), 2u);
        EXPECT_EQ(run[0], "xdg-open");
        EXPECT_EQ(run[1].rfind("https://", 0), 0u) << run[1];
    }
    EXPECT_NE(launches.runs[2][1].find("?action=write-review"), std::string::npos);
    std::vector<std::string> events;
    // Only the links to the two sibling apps are counted; the review and help links must add no
    // event to this list.
    for (const auto& e : services::ServiceLog::entries())
        if (e.package == "analytics" && e.event == "event") events.push_back(e.detail);
    EXPECT_EQ(events,
              (std::vector<std::string>{"home_to_appstore_Pellumo", "home_to_appstore_Quorell"}));
}

TEST(SharedPlayers, StopDropsTheWholeFilePlayersTimer)
{
    auto& holder = VxAudioPlayer::shared();
    holder.timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [](fnd::Timer&) {});
    // A second handle, because the holder drops its own. It shows that the timer was invalidated
    // and not merely released.
    auto timer = holder.timer;
    VxBaseViewController::stopSharedPlayers();
    EXPECT_FALSE(holder.timer);
    EXPECT_FALSE(timer->isValid());
}
