#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace services {

// The advertising package with full-screen interstitials. The stand-in behaves as a device
// without a network: it starts, but no advertisement is ever available, so every load ends
// with an error. Every call is written to the service log. Main thread only; completions and
// delegate calls arrive in a later turn of the main queue.

struct AdError
{
    int code = 0;
    std::string localizedDescription;
};

// Error codes.
constexpr int AdErrorNetwork = 2;
constexpr int AdErrorAlreadyPresented = 19;
constexpr int AdErrorNoPresentingScreen = 20;

// The targeting of a load; the stand-in has none.
struct AdRequest
{
};

struct InitializationStatus
{
    std::string description;
};

class MobileAds
{
public:
    static MobileAds& shared();

    // Starts the package; the completion is called once with its status.
    void start(std::function<void(const InitializationStatus&)> completion);
    bool isStarted() const { return started; }

private:
    bool started = false;
};

class InterstitialAd;

// Told what happens to a presented interstitial.
class FullScreenContentDelegate
{
public:
    virtual ~FullScreenContentDelegate() = default;
    virtual void adWillPresentFullScreenContent(InterstitialAd&) {}
    virtual void adDidFailToPresentFullScreenContent(InterstitialAd&, const AdError&) {}
    virtual void adDidDismissFullScreenContent(InterstitialAd&) {}
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd>
{
public:
    using LoadCompletion =
        std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;

    // Loads one interstitial for the ad unit; the completion receives the ad or an error.
    static void load(const std::string& adUnitId, const AdRequest& request,
                     LoadCompletion completion);

    // Shows the ad over the given screen (any object the caller presents from). An ad is shown
    // once: presenting it again, or without a screen, fails through the delegate.
    void present(std::shared_ptr<void> fromScreen);

    // Closes the ad on screen, as its close button does; the delegate hears of the dismissal.
    void dismiss();

    const std::string& adUnitId() const { return unitId; }
    bool isOnScreen() const { return onScreen; }

    std::weak_ptr<FullScreenContentDelegate> fullScreenContentDelegate;

    // Test hook: while set, loads succeed with an ad that shows nothing.
    static void setTestFill(bool fill);

    // Only load() makes ads.
    class Key
    {
        friend class InterstitialAd;
        Key() = default;
    };
    InterstitialAd(Key, std::string adUnitId) : unitId(std::move(adUnitId)) {}

private:
    std::string unitId;
    bool presented = false;
    bool onScreen = false;
};

} // namespace services
