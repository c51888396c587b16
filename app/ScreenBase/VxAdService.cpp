/*
 * Loads one interstitial ad ahead of time and presents it on request. The loaded ad waits in
 * `interstitial`; a request that finds none starts a load instead, and dismissing a shown ad drops
 * it and loads the next.
 */
#include "ScreenBase/VxAdService.h"

#include "foundation/Log.h"

const std::shared_ptr<VxAdService>& VxAdService::shared()
{
    return fnd::sharedInstance<VxAdService>();
}

void VxAdService::loadInterstitial()
{
    // The load can finish after this object has gone, so the callback holds it weakly and does
    // nothing then.
    std::weak_ptr<VxAdService> weak = weak_from_this();
    services::InterstitialAd::load(interstitialAdUnitId, services::AdRequest{},
                                   [weak](std::shared_ptr<services::InterstitialAd> ad,
                                          std::optional<services::AdError> error) {
                                       auto self = weak.lock();
                                       if (!self) return;
                                       if (error) {
                                           fnd::log("Failed to load interstitial ad with error: " +
                                                    error->localizedDescription);
                                           // A failed load leaves the stored ad as it was and is
                                           // not retried here; the next showInterstitial without
                                           // an ad starts another.
                                           return;
                                       }
                                       self->interstitial = std::move(ad);
                                   });
}

void VxAdService::showInterstitial(const std::shared_ptr<ui::ViewController>& from)
{
    if (TFDebugVersion) return;
    if (!interstitial) {
        // The request itself is not remembered: the ad that arrives is only stored, and shows at a
        // later call.
        loadInterstitial();
        return;
    }
    interstitial->present(from);
    interstitial->fullScreenContentDelegate = weak_from_this();
}

void VxAdService::adWillPresentFullScreenContent(services::InterstitialAd&)
{
    fnd::log("Ad will present full screen content.");
}

void VxAdService::adDidFailToPresentFullScreenContent(services::InterstitialAd&,
                                                      const services::AdError& error)
{
    fnd::log("Ad failed to present full screen content with error " + error.localizedDescription +
             ".");
}

void VxAdService::adDidDismissFullScreenContent(services::InterstitialAd&)
{
    fnd::log("Ad did dismiss full screen content.");
    // A shown ad is used up, so it is dropped before the next load; until that one arrives,
    // showInterstitial finds nothing to present.
    interstitial.reset();
    if (!TFDebugVersion) loadInterstitial();
}
