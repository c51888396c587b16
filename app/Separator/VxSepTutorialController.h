#pragma once

#include "Main/VxBaseViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class View;
} // namespace ui

// A playing tutorial film; the page pauses it when it closes.
class VxTutorialVideo
{
public:
    virtual ~VxTutorialVideo() = default;
    virtual void pause() = 0;
};

// The page that plays the short film about separation before the first song is chosen. Its
// first load records that it was shown ("haveSepSuccess"). "下一步" goes on through
// openFileSelectorForSep; back only closes. Main thread only.
class VxSepTutorialController : public VxBaseViewController
{
public:
    ~VxSepTutorialController() override;
    void viewDidLoad() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;
    void backAction() override;
    void nextAction();

    std::function<void()> openFileSelectorForSep;
    std::shared_ptr<ui::View> playerView; // the rounded area the film plays in
    std::shared_ptr<VxTutorialVideo> player;
    std::shared_ptr<ui::Button> nextButton;

    // Plays the film at `path` in the area of the host; installed by the film player. Without
    // one the area stays empty.
    using VideoMaker = std::function<std::shared_ptr<VxTutorialVideo>(
        VxSepTutorialController& host, ui::View& area, const std::string& path)>;
    static void setVideoMaker(VideoMaker maker);

private:
    void startVideo();
    void close(std::function<void()> then);
};
