/*
 * Answers the calls of an interstitial ad package without a network and logs them. load() ends in
 * an error unless the test fill is set; an ad made then goes through present() and dismiss(),
 * steered by its presented and onScreen flags. Results come back through the main queue, after the
 * call that caused them. The flags have no lock, so the calls belong on one thread.
 */
#include "services/Ads.h"

#include "foundation/Dispatch.h"
#include "services/ServiceLog.h"

namespace services {
namespace {

bool testFill = false;

// Runs fn with the ad's delegate in a later turn of the main queue, when it still has one.
template <typename Fn> void tellDelegate(const std::shared_ptr<InterstitialAd>& ad, Fn fn)
{
    // The closure keeps the ad alive until it runs. The delegate is held weakly and looked up only
    // then, so one that has gone by that time is skipped.
    fnd::mainQueue().async([ad, fn] {
        if (auto delegate = ad->fullScreenContentDelegate.lock()) fn(*delegate, *ad);
    });
}

} // namespace

MobileAds& MobileAds::shared()
{
    static MobileAds instance;
    return instance;
}

void MobileAds::start(std::function<void(const InitializationStatus&)> completion)
{
    started = true;
    ServiceLog::record("ads", "start", "offline");
    if (!completion) return;
    fnd::mainQueue().async([completion = std::move(completion)] {
        completion(InitializationStatus{"started; no network, no ad sources ready"});
    });
}

void InterstitialAd::setTestFill(bool fill)
{
    testFill = fill;
}

void InterstitialAd::load(const std::string& adUnitId, const AdRequest&, LoadCompletion completion)
{
    std::shared_ptr<InterstitialAd> ad;
    std::optional<AdError> error;
    if (testFill)
        ad = std::make_shared<InterstitialAd>(Key(), adUnitId);
    else
        error = AdError{AdErrorNetwork, "No ad to show: the device has no network connection"};
    ServiceLog::record("ads", "load-interstitial", adUnitId + (ad ? " filled" : " no-fill"));
    if (!completion) return;
    fnd::mainQueue().async(
        [completion = std::move(completion), ad, error] { completion(ad, error); });
}

void InterstitialAd::present(std::shared_ptr<void> fromScreen)
{
    auto self = shared_from_this();
    std::optional<AdError> error;
    if (!fromScreen)
        error = AdError{AdErrorNoPresentingScreen, "No screen to present the ad from"};
    else if (presented)
        error = AdError{AdErrorAlreadyPresented, "The ad has already been presented"};
    if (error) {
        ServiceLog::record("ads", "present-failed", unitId + " " + error->localizedDescription);
        tellDelegate(self, [error = *error](FullScreenContentDelegate& d, InterstitialAd& a) {
            d.adDidFailToPresentFullScreenContent(a, error);
        });
        return;
    }
    presented = true;
    onScreen = true;
    ServiceLog::record("ads", "present", unitId);
    tellDelegate(self, [](FullScreenContentDelegate& d, InterstitialAd& a) {
        d.adWillPresentFullScreenContent(a);
    });
}

void InterstitialAd::dismiss()
{
    // Without this test a repeated dismiss, or one before present(), would report a dismissal that
    // did not happen.
    if (!onScreen) return;
    onScreen = false;
    ServiceLog::record("ads", "dismiss", unitId);
    tellDelegate(shared_from_this(), [](FullScreenContentDelegate& d, InterstitialAd& a) {
        d.adDidDismissFullScreenContent(a);
    });
}

} // namespace services
