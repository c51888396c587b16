/*
 * Checks the schedule service's polling and the folders that VxBandConfigure prepares in the
 * caches directory. Neither test waits in real time or touches the user's own files: one moves a
 * virtual clock by hand, the other works in a temporary home.
 */
#include "ScreenBase/VxBandConfigure.h"
#include "Settings/VxHttpScheduleService.h"

#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST(VxHttpScheduleService, PollsAtOnceThenEveryFiveMinutes)
{
    fnd::VirtualClock::enable();
    // The service is shared by the whole process, so a count of 1 holds only if nothing has polled
    // before. The virtual clock is enabled first so that the timer starts on it.
    auto& service = VxHttpScheduleService::shared();
    EXPECT_EQ(service->pollCount(), 1);
    ASSERT_TRUE(service->timer());
    EXPECT_TRUE(service->timer()->repeats());
    EXPECT_EQ(service->timer()->interval(), 300);
    // 299 and then 1 more second test both sides of the 300-second interval.
    fnd::VirtualClock::advance(299);
    fnd::RunLoop::main().pump();
    EXPECT_EQ(service->pollCount(), 1);
    fnd::VirtualClock::advance(1);
    fnd::RunLoop::main().pump();
    EXPECT_EQ(service->pollCount(), 2);
    fnd::VirtualClock::disable();
}

TEST(VxBandConfigure, PreparesTheTemplateCopyAndTheProjectFolder)
{
    TempHome home;
    VxBandConfigure band;
    auto caches = fnd::Paths::caches();
    EXPECT_EQ(band.bandfolder(), (caches / "bandfolder").string());
    EXPECT_EQ(band.bandfolderDirectory(), (caches / "bandfolderDirectory").string());
    EXPECT_TRUE(fnd::FileManager::isDirectory(caches / "bandfolder" / "Media"));
    EXPECT_FALSE(fnd::FileManager::exists(caches / "bandfolder" / "Media" / "ringtone.aiff"));
    EXPECT_TRUE(fnd::FileManager::isDirectory(band.bandfolderDirectory()));

    // An existing copy is kept as it is.
    ASSERT_TRUE(fnd::FileManager::writeFile(caches / "bandfolder" / "mark", {'1'}));
    // If a second construction copied the template afresh, the mark file would be gone.
    VxBandConfigure again;
    EXPECT_TRUE(fnd::FileManager::exists(caches / "bandfolder" / "mark"));
}
