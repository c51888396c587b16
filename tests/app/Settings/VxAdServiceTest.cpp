/*
 * Tests the interstitial ad service and the analytics trace. A shared VxAdService loads and
 * presents ads, and both the loads and their results are delivered through the main run loop, so
 * tests call pump() between a request and the check of its outcome. A test switch decides whether
 * a load finds an ad; the service log and stderr show what took place.
 */
#include "ScreenBase/VxAdService.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "foundation/RunLoop.h"
#include "services/ServiceLog.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

void pump()
{
    fnd::RunLoop::main().pump();
}

size_t count(const std::string& event)
{
    auto entries = services::ServiceLog::entries();
    // Counts ad events by name. The exact totals in the tests depend on the log starting empty for
    // each of them.
    return std::count_if(entries.begin(), entries.end(),
                         [&](const auto& e) { return e.package == "ads" && e.event == event; });
}

// A fresh service state per test: the service itself lives for the whole process.
struct AdServiceTest : ::testing::Test
{
    TempHome home;
    std::shared_ptr<VxAdService> service = VxAdService::shared();

    AdServiceTest()
    {
        // An ad or debug flag left by an earlier test would change the first request of the next
        // one.
        service->interstitial.reset();
        service->TFDebugVersion = false;
    }
    // The fill switch is static, so it is turned off again for whichever test runs next.
    ~AdServiceTest() override { services::InterstitialAd::setTestFill(false); }

    // A stand-in screen: the service only hands it on.
    std::shared_ptr<ui::ViewController> someScreen()
    {
        // The pointer is non-null and owned by the small integer. It may be passed along and
        // compared with null, but no member may be used.
        auto owner = std::make_shared<int>(0);
        return std::shared_ptr<ui::ViewController>(
            owner, reinterpret_cast<ui::ViewController*>(owner.get()));
    }

    void loadOne()
    {
        services::InterstitialAd::setTestFill(true);
        service->loadInterstitial();
        pump();
        // Filling ends once the ad is there, so later loads fail unless a test turns it on again.
        services::InterstitialAd::setTestFill(false);
        ASSERT_NE(service->interstitial, nullptr);
    }
};

} // namespace

TEST_F(AdServiceTest, FirstShowWithoutALoadedAdOnlyStartsALoad)
{
    services::InterstitialAd::setTestFill(true);
    service->showInterstitial(someScreen());
    EXPECT_EQ(count("present"), 0u);
    // The request is logged at once, but the ad arrives only with the pump below.
    EXPECT_EQ(count("load-interstitial"), 1u);
    pump();
    ASSERT_NE(service->interstitial, nullptr);
    EXPECT_EQ(service->interstitial->adUnitId(), VxAdService::interstitialAdUnitId);

    testing::internal::CaptureStderr();
    service->showInterstitial(someScreen());
    pump();
    EXPECT_EQ(count("present"), 1u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Ad will present full screen content.\n"),
              std::string::npos);
}

TEST_F(AdServiceTest, DismissalForgetsTheAdAndLoadsTheNext)
{
    loadOne();
    // Holding the first ad lets the test dismiss it after presentation. It also keeps its address
    // in use, so the comparison with the next ad can't match by reuse of memory.
    auto first = service->interstitial;
    service->showInterstitial(someScreen());
    pump();

    services::InterstitialAd::setTestFill(true);
    testing::internal::CaptureStderr();
    first->dismiss();
    pump(); // the dismissal is reported; it empties the service and starts a load
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Ad did dismiss full screen content.\n"),
              std::string::npos);
    // One load came from loadOne and one from the dismissal.
    EXPECT_EQ(count("load-interstitial"), 2u);
    pump(); // the load completes
    ASSERT_NE(service->interstitial, nullptr);
    EXPECT_NE(service->interstitial, first);

    service->showInterstitial(someScreen());
    EXPECT_EQ(count("present"), 2u);
}

TEST_F(AdServiceTest, FailedLoadIsPrintedAndKeepsWhatWasLoaded)
{
    loadOne();
    auto kept = service->interstitial;
    testing::internal::CaptureStderr();
    // Filling is off again after loadOne, so this load fails and must not clear the ad already
    // held.
    service->loadInterstitial();
    pump();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to load interstitial ad with error: No ad to show"),
              std::string::npos);
    EXPECT_EQ(service->interstitial, kept);
}

TEST_F(AdServiceTest, FailedPresentationKeepsTheAdForTheNextRequest)
{
    loadOne();
    auto ad = service->interstitial;
    testing::internal::CaptureStderr();
    // Without a screen the presentation fails and logs no "present" event, so the retry below
    // makes the total 1.
    service->showInterstitial(nullptr);
    pump();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Ad failed to present full screen content with error No screen to present the "
                  "ad from.\n"),
              std::string::npos);
    EXPECT_EQ(service->interstitial, ad);
    service->showInterstitial(someScreen());
    EXPECT_EQ(count("present"), 1u);
}

TEST_F(AdServiceTest, DebugVersionNeitherLoadsNorPresents)
{
    loadOne();
    auto ad = service->interstitial;
    service->showInterstitial(someScreen());
    pump();
    // Set only after loading and showing, because the flag blocks both. Dismissal must still empty
    // the service.
    service->TFDebugVersion = true;
    ad->dismiss();
    pump();
    // A second pump would complete a load if the dismissal had started one.
    pump();
    EXPECT_EQ(service->interstitial, nullptr);
    service->showInterstitial(someScreen());
    pump();
    EXPECT_EQ(count("load-interstitial"), 1u);
    EXPECT_EQ(count("present"), 1u);
}

TEST(VxAnalyseTools, EventTracePrintsOneLineAndRecordsOneEvent)
{
    TempHome home;
    // An empty id is also traced: it gives a line with nothing after the equals sign and its own
    // log entry.
    for (const char* id : {"home_click_about", ""}) {
        SCOPED_TRACE(id);
        testing::internal::CaptureStderr();
        VxAnalyseTools::eventTrace(id);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("eventTrace eventId=") + id + "\n");
    }
    auto entries = services::ServiceLog::entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].package, "analytics");
    EXPECT_EQ(entries[0].detail, "home_click_about");
    EXPECT_EQ(entries[1].detail, "");
}
