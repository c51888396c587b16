#pragma once

#include "ScreenBase/VxBaseViewController.h"

#include "foundation/NotificationCenter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace audio {
class Player;
}
namespace ui {
class Button;
class PlayerViewController;
} // namespace ui

// The page that plays the short film about separation ("sephelp.mp4") before the first song
// is chosen. Its first load records that it was shown ("haveSepSuccess"). "下一步" goes on
// through openFileSelectorForSep once the page is away; back only closes. Main thread only.
class VxSepTutorialController : public VxBaseViewController
{
public:
    ~VxSepTutorialController() override;
    void viewDidLoad() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;
    void backAction() override;
    void nextAction();
    // The end of the film: logged only, it does not start again.
    void videoDidFinishPlaying();

    std::function<void()> openFileSelectorForSep;
    std::shared_ptr<ui::PlayerViewController> playerViewController;
    std::shared_ptr<audio::Player> player;
    std::optional<uint64_t> timeObserverToken;
    std::shared_ptr<ui::Button> nextButton;

private:
    void startVideo();
    void close(std::function<void()> then);

    std::optional<fnd::NotificationCenter::Token> endObserver;
};
