/*
 * Gives screens a shared title label, bar buttons, light and dark colours, and now-playing and
 * remote control handling. Loading puts the label and, if wanted, a back button into the
 * navigation item. Appearing applies the theme and starts remote control events; disappearing
 * restores the plain bar style, updates the now-playing information and stops the events. Playback
 * is reached through optional function hooks: some describe what plays, others run when a remote
 * control event arrives.
 */
#include "ScreenBase/VxBaseViewController.h"

#include "Common/Widgets/AppConstants.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/ShellLinks.h"
#include "ScreenBase/ShellState.h"

#include "Common/VxTools.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/Text.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/TabBarController.h"

#include <algorithm>
#include <cmath>

namespace {

ui::Color hexColor(const std::string& hex)
{
    return colorFromHex(hex);
}

bool isDark()
{
    return VxDarkUtils::shared().isDark();
}

ui::InterfaceStyle darkOrLight()
{
    return isDark() ? ui::InterfaceStyle::Dark : ui::InterfaceStyle::Light;
}

// Builds a button action that calls a member function of the screen. It holds the screen weakly,
// because the screen's navigation item owns the button and a strong reference would keep both
// alive for ever. The screen must already be owned by a shared_ptr, so this cannot be used from a
// constructor. The static_cast holds because the weak pointer was taken from that same Screen.
template <typename Screen> ui::Control::Action weakAction(Screen* s, void (Screen::*fn)())
{
    std::weak_ptr<ui::ViewController> weak = s->weak_from_this();
    return [weak, fn](ui::Control&) {
        if (auto strong = weak.lock()) (static_cast<Screen*>(strong.get())->*fn)();
    };
}

std::shared_ptr<ui::Button> barButton()
{
    return ui::make<ui::Button>(ui::Rect(0, 0, 50, 50));
}

} // namespace

// The two addresses are read once per screen, so a later change of the links file reaches only
// screens made after it.
VxBaseViewController::VxBaseViewController()
    : privacyUrlStr(ShellLinks::privacyPolicy()), serviceUrlStr(ShellLinks::termsOfService()),
      titleLabel(ui::make<ui::Label>(ui::Rect(0, 0, 200, 30)))
{
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    setOverrideUserInterfaceStyle(darkOrLight());
}

VxBaseViewController::~VxBaseViewController() = default;

void VxBaseViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // `isShowBackNavigationItem` is read only here, so it has to be set before the view loads.
    // Without a navigation controller at this point no back button is made.
    if (isShowBackNavigationItem) setBackButton(nullptr);
    navigationItem().setTitleView(titleLabel);
}

void VxBaseViewController::setTitle(const std::string& t)
{
    ui::ViewController::setTitle(t);
    updateTitleLabel();
}

// Copies the title into the label and widens the label when the text needs more room. The label
// starts 200 wide: a title measured at 240 makes it 250, while one of 150 leaves it at 200. It
// never shrinks here, so a short title after a long one keeps the larger width.
void VxBaseViewController::updateTitleLabel()
{
    const std::string& t = title();
    titleLabel->setText(t);
    if (t.empty()) return;
    ui::TextStyle style;
    // Measured with the label's present font, so a font set later does not change the width until
    // the title is set again.
    style.font = titleLabel->font();
    style.width = screenWidth();
    double titleWidth = ui::measureText(localizedString(t), style).width;
    double width = titleLabel->frame().size.width;
    fnd::log("self.titleLabel.frame.width=" + fnd::shortestText(width) +
             ", titleWidth=" + fnd::shortestText(titleWidth));
    if (titleWidth > width) {
        auto f = titleLabel->frame();
        f.size.width = titleWidth + 10;
        titleLabel->setFrame(f);
    }
}

void VxBaseViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    applyTheme("f2f2f6", "1F1F1F");
    becomeFirstResponder();
    ui::Application::shared().beginReceivingRemoteControlEvents();
}

void VxBaseViewController::viewWillDisappear(bool animated)
{
    // Undoes what viewWillAppear set up; an override of either method has to call the base one to
    // keep the first responder and the remote control events paired.
    ui::ViewController::viewWillDisappear(animated);
    resetNavigationBarStyle();
    updateNowPlayingInfo();
    resignFirstResponder();
    ui::Application::shared().endReceivingRemoteControlEvents();
}

// Changes no colours; those are set by applyTheme, from viewWillAppear and toggleDarkMode.
void VxBaseViewController::traitCollectionDidChange(ui::InterfaceStyle)
{
    fnd::log("changed");
}

void VxBaseViewController::toggleDarkMode()
{
    bool dark = !isDark();
    // Has to come before applyTheme, which asks isDark() again to choose its colours.
    VxDarkUtils::shared().applyInterfaceStyle(dark);
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setBool("VxBlacked", dark);
    defaults.synchronize();
    applyTheme("f2f2f6", "1F1F1F");
}

void VxBaseViewController::applyTheme(const std::string& lightBackgroundHex,
                                      const std::string& darkBackgroundHex)
{
    auto font = ui::Font::named("PingFangSC-Medium", 18);
    bool dark = isDark();
    if (dark)
        setNavigationBarStyle("FFFFFF", "1F1F1F", font);
    else
        setNavigationBarStyle("000000", "ffffff", font);
    // The two parameters colour only the view's background; the bar and title colours are fixed
    // above for each mode.
    view().setBackgroundColor(hexColor(dark ? darkBackgroundHex : lightBackgroundHex));
}

void VxBaseViewController::setNavigationBarStyle(const std::string& titleColorHex,
                                                 const std::string& barColorHex,
                                                 const ui::Font& font)
{
    // The label belongs to the screen, so it is styled even when there is no navigation bar to
    // style.
    titleLabel->setTextColor(hexColor(titleColorHex));
    titleLabel->setFont(font);
    auto* nav = navigationController();
    if (!nav) return;
    ui::NavigationBarAppearance look;
    look.backgroundColor = hexColor(barColorHex);
    look.shadowColor = std::nullopt;
    look.titleColor = hexColor(titleColorHex);
    look.titleFont = font;
    nav->navigationBar().setScrollEdgeAppearance(look);
    nav->navigationBar().setOverrideInterfaceStyle(darkOrLight());
}

// The bar belongs to the navigation controller and is shared by the screens in its stack, so a
// leaving screen puts back a neutral look. The title label and the bar's light or dark override
// stay as they are.
void VxBaseViewController::resetNavigationBarStyle()
{
    auto* nav = navigationController();
    if (!nav) return;
    ui::NavigationBarAppearance look;
    look.backgroundColor = ui::Color::white();
    look.shadowColor = std::nullopt;
    look.titleColor = hexColor("#484848");
    look.titleFont = ui::Font::named("PingFangSC-Regular", 14);
    nav->navigationBar().setScrollEdgeAppearance(look);
}

// Gives null when there is no left item or its custom view is not a button. The const_cast is
// there because navigationItem() cannot be called on a const screen; nothing is changed through
// it.
ui::Button* VxBaseViewController::backButton() const
{
    auto& item = const_cast<VxBaseViewController*>(this)->navigationItem().leftBarButtonItem();
    return item ? dynamic_cast<ui::Button*>(item->customView.get()) : nullptr;
}

void VxBaseViewController::setBackButton(std::shared_ptr<ui::Image> image)
{
    if (!navigationController()) return;
    auto button = barButton();
    // Of the button's width of 50 this leaves 24 for the content, while the whole 50 still takes
    // touches.
    button->setContentEdgeInsets({0, 0, 0, 26}); // content at the left
    button->setImage(image ? image : ui::Image::named("icon_close"));
    button->addTarget(ui::TouchUpInside, weakAction(this, &VxBaseViewController::backAction));
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withView(button));
}

void VxBaseViewController::updateBackButtonImage(std::shared_ptr<ui::Image> image)
{
    if (!navigationController()) return;
    if (auto* button = backButton())
        button->setImage(image ? image : ui::Image::named("icon_close"));
}

// Turns the existing back button from an image into a text button; it does nothing before
// setBackButton has made one.
void VxBaseViewController::setBackButtonTitle(const std::string& title, const std::string& colorHex,
                                              const ui::Font& font)
{
    if (!navigationController()) return;
    auto* button = backButton();
    if (!button) return;
    button->setImage(nullptr);
    button->setTitle(title);
    button->setTitleColor(hexColor(colorHex));
    button->titleLabel().setFont(font);
    // The inset that kept the image at the left would cut a title to "...".
    button->setContentEdgeInsets({});
    ui::Rect frame = button->frame();
    // Only widens: from a width of 50, a content width of 71.3 gives 72, and one of 30 keeps 50.
    // Rounding up keeps a fraction of a point from cutting the text.
    frame.size.width = std::max(frame.width(), std::ceil(button->intrinsicContentSize().width));
    button->setFrame(frame);
}

// Makes a new button on each call, replacing the one before. Unlike setBackButton it needs no
// navigation controller, as the item belongs to the screen itself.
void VxBaseViewController::setRightButton(std::shared_ptr<ui::Image> image,
                                          std::optional<std::string> title)
{
    auto button = barButton();
    button->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 14));
    button->setTitleColor(hexColor("484848"));
    button->setTitle(std::move(title));
    button->setImage(std::move(image));
    button->addTarget(ui::TouchUpInside, weakAction(this, &VxBaseViewController::rightAction));
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withView(button));
}

void VxBaseViewController::backAction()
{
    // Presentation is tested first, so a presented screen that also has a navigation controller is
    // dismissed rather than popped.
    if (presentingViewController())
        dismiss(true);
    else if (auto* nav = navigationController())
        nav->popViewController(true);
}

void VxBaseViewController::dismissToRoot(bool animated)
{
    // Down the chain of presenters; the bottom one takes everything above it away.
    std::vector<std::shared_ptr<ui::ViewController>> chain{shared_from_this()};
    while (auto* presenter = chain.back()->presentingViewController())
        chain.push_back(presenter->shared_from_this());
    // The stacks are popped before the dismissal, while the presenters are still linked; `chain`
    // holds strong references, so a screen popped on the way stays alive until the loop is done. A
    // screen that is itself a navigation controller is popped directly, any other through the one
    // it sits in.
    for (auto& screen : chain) {
        auto* nav = dynamic_cast<ui::NavigationController*>(screen.get());
        if (!nav) nav = screen->navigationController();
        if (nav) nav->popToRootViewController(true);
    }
    chain.back()->dismiss(animated);
}

// Publishes what plays, or clears it unless `baseShouldShowPlayBar` is set and returns true. A
// missing or empty name falls back to the app's name, and without a duration hook the duration
// stays unset.
void VxBaseViewController::updateNowPlayingInfo()
{
    NowPlayingInfo info;
    auto name = basePlayAudioName ? basePlayAudioName() : std::nullopt;
    info.title = name && !name->empty() ? *name : "Tembrix";
    info.artworkImageName = "about_icon";
    if (baseAllTracksMaxSecond) info.playbackDuration = baseAllTracksMaxSecond();
    info.playbackRate = 1.0;
    auto& center = NowPlayingInfoCenter::defaultCenter();
    if (baseShouldShowPlayBar && baseShouldShowPlayBar())
        center.setNowPlayingInfo(info);
    else
        center.setNowPlayingInfo(std::nullopt);
}

bool VxBaseViewController::remoteControlReceived(ui::RemoteControlEvent event)
{
    return remoteControlReceived(static_cast<int>(event));
}

// Maps an event code to a hook and tells whether it was handled. Codes 101 to 103 share the stop
// hook, so each of them stops playback. An unknown code, or a hook the screen has not set, returns
// false.
bool VxBaseViewController::remoteControlReceived(int subtype)
{
    // Points at the member instead of copying the function; it is set on every path that gets past
    // the switch.
    const std::function<void()>* hook = nullptr;
    switch (subtype) {
    case 100:
        hook = &basePlayAudio;
        break;
    case 101:
    case 102:
    case 103:
        hook = &baseStopAllPlay;
        break;
    case 104:
        hook = &basePlayNextTrack;
        break;
    case 105:
        hook = &basePlayPreviousTrack;
        break;
    default:
        return false;
    }
    if (!*hook) return false;
    (*hook)();
    return true;
}

void VxBaseViewController::showMainTabIfNeeded()
{
    // The check runs when the queued block does, not at the call, so it sees the shell's state at
    // that later moment. The block captures nothing of this screen, which may be gone by then.
    fnd::mainQueue().async([] {
        auto* shell = ShellState::active();
        if (!shell || shell->haveShowMainTab) return;
        shell->showMainTabs();
    });
}

bool VxBaseViewController::inChina()
{
    return VxTools::inChina();
}

// The lowest y, in this view's coordinates, that the tab bar does not cover. With a view 800 high
// and a visible bar whose top is at 717 the result is 717; with the bar hidden or absent it is
// 800. The minimum keeps the view's own bottom when the bar lies below it.
double VxBaseViewController::visibleBottom()
{
    double bottom = view().bounds().maxY();
    if (auto* tabs = tabBarController(); tabs && !tabs->tabBar().isHidden())
        bottom =
            std::min(bottom, tabs->tabBar().convertRectTo(tabs->tabBar().bounds(), &view()).minY());
    return bottom;
}
