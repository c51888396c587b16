#pragma once

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/controllers/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Image;
class Button;
class ShareSheetController;
} // namespace ui

// The base of the app's screens: a title label in the navigation bar that shows its string-table
// text, the light or dark theme, the close and right buttons, the way back, publishing what
// plays and taking remote-control commands, sharing and outside links. Main thread only.
class VxBaseViewController : public ui::ViewController
{
public:
    VxBaseViewController();
    ~VxBaseViewController() override;

    // Addresses the settings page and the home menu open in the in-app web page.
    std::string privacyUrlStr;
    std::string serviceUrlStr;

    // Filled by screens that play sound.
    std::function<bool()> baseShouldShowPlayBar;
    std::function<double()> baseAllTracksMaxSecond;
    std::function<void()> basePlayAudio;
    std::function<void()> baseStopAllPlay;
    std::function<void()> basePlayNextTrack;
    std::function<void()> basePlayPreviousTrack;
    std::function<std::optional<std::string>()> basePlayAudioName;

    // The navigation item's title view; 200 x 30, grows to fit a longer title, never shrinks.
    std::shared_ptr<ui::Label> titleLabel;
    // When true at load, the close button is installed.
    bool isShowBackNavigationItem = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void traitCollectionDidChange(ui::InterfaceStyle previous) override;
    void setTitle(const std::string& t) override;

    // Theme.
    virtual void toggleDarkMode();
    virtual void applyTheme(const std::string& lightBackgroundHex,
                            const std::string& darkBackgroundHex);
    virtual void setNavigationBarStyle(const std::string& titleColorHex,
                                       const std::string& barColorHex, const ui::Font& font);
    virtual void resetNavigationBarStyle();

    // Bar buttons.
    virtual void setBackButton(std::shared_ptr<ui::Image> image);
    virtual void updateBackButtonImage(std::shared_ptr<ui::Image> image);
    virtual void setBackButtonTitle(const std::string& title, const std::string& colorHex,
                                    const ui::Font& font);
    virtual void setRightButton(std::shared_ptr<ui::Image> image, std::optional<std::string> title);
    virtual void rightAction() {}
    // Dismisses the screen when presented, else pops it from its navigation stack.
    virtual void backAction();
    // Dismisses every presented screen down the chain and pops the stacks to their roots.
    virtual void dismissToRoot(bool animated);

    // Now playing and remote control.
    virtual void updateNowPlayingInfo();
    bool canBecomeFirstResponder() const override { return true; }
    bool remoteControlReceived(ui::RemoteControlEvent event) override;
    // Remote-control subtype values (100 play ... 105 previous track); others do nothing.
    bool remoteControlReceived(int subtype);

    // Sharing and outside links.
    // The share sheet with one file (on a tablet a popover at the top middle of the view).
    virtual void shareFiles(const std::string& path);
    // The share menu for a finished export: "Files" hands a copy to the file picker (`opening`
    // runs before it shows, `ended` hears whether a place was picked), "share" the share sheet,
    // Cancel deletes the file.
    void presentExportShareMenu(const std::string& path, std::function<void()> opening,
                                std::function<void(bool picked)> ended);
    // Makes the sound a ringtone project (the template with it as "Media/ringtone.aiff") in the
    // band folder and offers the project in the share sheet; a failed conversion shows an
    // error and shares nothing. The name is reduced to one plain file name.
    virtual void exportRingtoneBand(const std::string& name, const std::string& source);
    // The project folder made for the name, or nothing when the conversion failed.
    static std::optional<std::string> makeRingtoneBand(const std::string& name,
                                                       const std::string& source);
    // The share sheet with the app's store page and a subject line.
    virtual void shareApp();
    // Opens a web or store page on the desktop; when it cannot be opened the user is told so,
    // with what to check.
    static void openOutside(const std::string& url);
    static constexpr const char* cannotOpenPageHint = "无法打开网页，请确认已安装网页浏览器";
    void openWriteReview();
    void openHelpChannel();
    void openPellumoApp();
    void openQuorellApp();
    // Pauses the shared whole-file player, drops its timer and stops the shared graph player.
    static void stopSharedPlayers();

    // Ends the first-launch flow: in a later main-queue turn, shows a new main tab screen as
    // the window's root unless it has been shown.
    static void showMainTabIfNeeded();
    // Whether the region is China or the language Chinese (the customer service strip and the
    // filing notice are for them).
    static bool inChina();

    // The custom left button, when there is one.
    ui::Button* backButton() const;
    // The bottom of the part of the view that the tab bar leaves uncovered, in the view's
    // coordinates (the view's bottom when no tab bar shows).
    double visibleBottom();

private:
    void updateTitleLabel();
    void presentShareSheet(std::shared_ptr<ui::ShareSheetController> sheet,
                           ui::Completion presented = {});
};
