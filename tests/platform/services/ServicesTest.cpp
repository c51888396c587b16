/*
 * Checks the log that the service classes write, together with the ads, tracking, analytics, crash
 * reporting and review prompt calls that add to it. Each test first makes a TempHome, so the log
 * found under that home starts without entries and can be compared from its first line. Ad and
 * tracking answers arrive through callbacks or a delegate in a later turn of the main run loop, so
 * these tests make a call, pump the loop and then look at the result. Anything a callback captures
 * by reference must therefore still be alive at the pump.
 */
#include "foundation/RunLoop.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/CrashReporting.h"
#include "services/ReviewPrompt.h"
#include "services/ServiceLog.h"
#include "services/TrackingAuthorization.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using services::ServiceLog::Entry;

namespace {

void pump()
{
    fnd::RunLoop::main().pump();
}

// Keeps the order of the log, so callers can index the result as the sequence of calls made to one
// service.
std::vector<Entry> entriesOf(const std::string& package)
{
    std::vector<Entry> out;
    for (auto& e : services::ServiceLog::entries())
        if (e.package == package) out.push_back(e);
    return out;
}

struct RecordingDelegate : services::FullScreenContentDelegate
{
    int willPresent = 0, dismissed = 0;
    std::vector<int> failures;
    void adWillPresentFullScreenContent(services::InterstitialAd&) override { ++willPresent; }
    void adDidFailToPresentFullScreenContent(services::InterstitialAd&,
                                             const services::AdError& e) override
    {
        failures.push_back(e.code);
    }
    void adDidDismissFullScreenContent(services::InterstitialAd&) override { ++dismissed; }
};

std::shared_ptr<services::InterstitialAd> loadFilled()
{
    services::InterstitialAd::setTestFill(true);
    std::shared_ptr<services::InterstitialAd> ad;
    services::InterstitialAd::load("unit", {}, [&](auto a, auto) { ad = a; });
    // The fill is switched off again before the loop is pumped, so this relies on load reading the
    // setting at the time of the call, not at delivery. Resetting it here also keeps later loads
    // unfilled.
    services::InterstitialAd::setTestFill(false);
    // The completion writes to the local ad by reference, so it has to run before this function
    // returns.
    pump();
    return ad;
}

} // namespace

TEST(ServiceLog, KeepsEveryEntryOnOneLineUnderTheHome)
{
    TempHome home;
    services::ServiceLog::record("pkg", "ev\tent", "two\nlines\r\x01");
    services::ServiceLog::record("pkg", "second");
    auto entries = services::ServiceLog::entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].package, "pkg");
    EXPECT_EQ(entries[0].event, "ev ent");
    // Control characters are replaced one for one by spaces: the newline gives the space in the
    // middle, and \r and \x01 give the two at the end. A raw newline would split the entry over
    // two lines.
    EXPECT_EQ(entries[0].detail, "two lines  ");
    EXPECT_EQ(entries[1].event, "second");
    EXPECT_EQ(entries[1].detail, "");
    EXPECT_EQ(entries[0].time.size(), 20u);
    EXPECT_EQ(services::ServiceLog::path().parent_path().parent_path().parent_path(), home.path);
}

TEST(ServiceLog, StartsANewLogOnceFull)
{
    TempHome home;
    const std::string big(services::ServiceLog::maximumSize / 2, 'x');
    // Each detail is half the maximum and the other fields add to it, so two entries pass the
    // limit and the third goes into a new file. That leaves entry0 and entry1 in the file ending
    // in ".1".
    for (int i = 0; i < 3; ++i)
        services::ServiceLog::record("pkg", "entry" + std::to_string(i), big);
    auto entries = services::ServiceLog::entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event, "entry2");
    auto old = services::ServiceLog::path();
    old += ".1";
    EXPECT_GE(std::filesystem::file_size(old), services::ServiceLog::maximumSize);
}

TEST(ServiceLog, MissingLogHasNoEntries)
{
    TempHome home;
    EXPECT_TRUE(services::ServiceLog::entries().empty());
}

TEST(Ads, LoadAnswersLikeADeviceWithoutNetwork)
{
    TempHome home;
    int calls = 0;
    std::optional<services::AdError> error;
    std::shared_ptr<services::InterstitialAd> ad;
    services::InterstitialAd::load("unit-1", {}, [&](auto a, auto e) {
        ++calls;
        ad = a;
        error = e;
    });
    EXPECT_EQ(calls, 0) << "completion must come in a later turn of the main queue";
    pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ad, nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, services::AdErrorNetwork);
    EXPECT_FALSE(error->localizedDescription.empty());
    auto log = entriesOf("ads");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].event, "load-interstitial");
    EXPECT_EQ(log[0].detail, "unit-1 no-fill");
}

TEST(Ads, StartCompletesOnce)
{
    TempHome home;
    int calls = 0;
    services::MobileAds::shared().start([&](const services::InitializationStatus& s) {
        ++calls;
        EXPECT_FALSE(s.description.empty());
    });
    pump();
    // A second turn would expose a completion that was queued twice or left in the queue.
    pump();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(services::MobileAds::shared().isStarted());
    EXPECT_EQ(entriesOf("ads").at(0).event, "start");
}

TEST(Ads, AnAdIsShownOnceAndItsDismissalReported)
{
    TempHome home;
    auto ad = loadFilled();
    ASSERT_NE(ad, nullptr);
    auto delegate = std::make_shared<RecordingDelegate>();
    ad->fullScreenContentDelegate = delegate;
    auto screen = std::make_shared<int>(0);

    ad->present(screen);
    // Presenting is asynchronous too: the delegate hears of it only once the loop has turned.
    EXPECT_EQ(delegate->willPresent, 0);
    pump();
    EXPECT_EQ(delegate->willPresent, 1);
    EXPECT_TRUE(ad->isOnScreen());

    ad->dismiss();
    ad->dismiss(); // not on screen any more: nothing
    pump();
    EXPECT_EQ(delegate->dismissed, 1);

    // Dismissal does not make the ad presentable again; a second showing needs a newly loaded ad.
    ad->present(screen);
    pump();
    EXPECT_EQ(delegate->failures, std::vector<int>{services::AdErrorAlreadyPresented});
}

TEST(Ads, PresentWithoutAScreenFailsAndKeepsTheAdPresentable)
{
    TempHome home;
    auto ad = loadFilled();
    auto delegate = std::make_shared<RecordingDelegate>();
    ad->fullScreenContentDelegate = delegate;
    ad->present(nullptr);
    pump();
    EXPECT_EQ(delegate->failures, std::vector<int>{services::AdErrorNoPresentingScreen});
    // The failed attempt must not use up the ad, so the same object is presented again, this time
    // with a screen.
    ad->present(std::make_shared<int>(0));
    pump();
    EXPECT_EQ(delegate->willPresent, 1);
}

TEST(Tracking, StaysNotDetermined)
{
    TempHome home;
    std::optional<services::TrackingAuthorizationStatus> answer;
    services::TrackingAuthorization::requestAuthorization([&](auto s) { answer = s; });
    // Still empty here, which shows that the answer is not given inside the request itself.
    EXPECT_FALSE(answer);
    pump();
    EXPECT_EQ(answer, services::TrackingAuthorizationStatus::NotDetermined);
    EXPECT_EQ(services::toString(*answer), "notDetermined");
    EXPECT_EQ(entriesOf("tracking").size(), 1u);
}

TEST(Services, RecordWhatTheyWereAskedWithoutTheKey)
{
    TempHome home;
    // Initialising and configuring take effect once per process.
    const bool fresh =
        !services::Analytics::isInitialized() && !services::CrashReporting::isConfigured();
    services::Analytics::initialize("0123456789abcdef01234567");
    // Repeating the call must add no second entry; the same goes for configure below.
    services::Analytics::initialize("0123456789abcdef01234567");
    services::Analytics::event("home_click_about");
    // An empty event name is still logged, with an empty detail.
    services::Analytics::event("");
    services::CrashReporting::configure();
    services::CrashReporting::configure();
    services::ReviewPrompt::requestReview();

    struct Expected
    {
        const char* package;
        const char* event;
        const char* detail;
        // Marks entries written just on the first call in the process, which are absent when this
        // test runs again in the same process.
        bool onlyOnce;
    };
    const Expected all[] = {
        {"analytics", "initialize", "key=set channel=none", true},
        {"analytics", "event", "home_click_about", false},
        {"analytics", "event", "", false},
        {"crash-reporting", "configure", "default", true},
        {"review-prompt", "request", "not shown", false},
    };
    std::vector<Expected> expected;
    // A first run expects all five rows; a repeated one drops the two marked onlyOnce and expects
    // three. The rows stand in call order because the comparison below goes by index.
    for (const auto& e : all)
        if (fresh || !e.onlyOnce) expected.push_back(e);
    auto entries = services::ServiceLog::entries();
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].package, expected[i].package);
        EXPECT_EQ(entries[i].event, expected[i].event);
        EXPECT_EQ(entries[i].detail, expected[i].detail);
        // Searches for the first 16 characters of the key, so a shortened key in the log would be
        // caught as well.
        EXPECT_EQ(entries[i].detail.find("0123456789abcdef"), std::string::npos);
    }
    EXPECT_TRUE(services::Analytics::isInitialized());
    EXPECT_TRUE(services::CrashReporting::isConfigured());
}
