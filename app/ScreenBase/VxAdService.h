#pragma once

#include "foundation/Singleton.h"
#include "services/Ads.h"

#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// Keeps at most one interstitial loaded and shows it when a screen asks. Main thread only.
class VxAdService : public services::FullScreenContentDelegate,
                    public std::enable_shared_from_this<VxAdService>
{
public:
    // The ad unit the interstitials are loaded for.
    static constexpr const char* interstitialAdUnitId = "tembrix-interstitial-main";

    // The one instance, made on first use.
    static const std::shared_ptr<VxAdService>& shared();

    // Presents the loaded interstitial from the screen, or, with none loaded, starts a load and
    // shows nothing now.
    virtual void showInterstitial(const std::shared_ptr<ui::ViewController>& from);

    // Starts one load; a loaded ad replaces the stored one, a failure is printed.
    void loadInterstitial();

    void adWillPresentFullScreenContent(services::InterstitialAd&) override;
    void adDidFailToPresentFullScreenContent(services::InterstitialAd&,
                                             const services::AdError& error) override;
    void adDidDismissFullScreenContent(services::InterstitialAd&) override;

    std::shared_ptr<services::InterstitialAd> interstitial;
    // While true nothing is loaded or presented. The app never sets it.
    bool TFDebugVersion = false;

private:
    friend const std::shared_ptr<VxAdService>& fnd::sharedInstance<VxAdService>();
    VxAdService() = default;
};
