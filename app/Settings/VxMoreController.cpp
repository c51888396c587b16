/*
 * Builds a page with a fixed header and a scrolling list of rows, and carries out what a tapped
 * row stands for. The layout runs strictly downwards: the header decides where the scroll view
 * starts, and each section is placed from the frame of the item above it, so the setup methods
 * depend on their order. A row's tag leads from the tap through `tapMoreItemView` to
 * `moreItemTapped`, which picks the action. Closing the strip in the header is remembered in the
 * user defaults and moves the list up. Handlers hold the controller weakly, because it owns the
 * views that own them.
 */
#include "Settings/VxMoreController.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "Common/SystemUtils.h"
#include "Common/VxUserDefaultsMgr.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/CustomerServiceView.h"
#include "Common/Widgets/VxContactUsView.h"
#include "Model/VxDeviceInfo.h"
#include "ScreenBase/ShellLinks.h"
#include "ScreenBase/VxWebViewController.h"
#include "Settings/VxMoreItemView.h"
#include "Settings/VxSettingCongroller.h"

#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"
#include "ui/Image.h"
#include "ui/Text.h"
#include "ui/controllers/NavigationController.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/scroll/ScrollView.h"

using ui::Rect;

namespace {
// The header reads this flag and closing the strip clears it, so both must use the same key.
const char* const showStripKey = "more_page_show_wechat";
} // namespace

void VxMoreController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setupViews();
}

void VxMoreController::applyTheme(const std::string&, const std::string&)
{
    // The page is dark in both themes.
    VxBaseViewController::applyTheme("1F1F1F", "1F1F1F");
}

// The header comes first because the list's top depends on whether its strip is visible, and the
// scroll view must exist before either section adds rows to it.
void VxMoreController::setupViews()
{
    const ui::Size V = view().frame().size;
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    setupHeader();
    // The heading ends at 100 and the strip covers 110 to 164, so the list starts at 164 with the
    // strip and at 110 without it.
    const double y =
        strip && !strip->isHidden() ? strip->frame().maxY() : moreLabel().frame().maxY() + 10;
    const double T = isNotchScreen() ? 88 : 64;
    contentScrollView = ui::make<ui::ScrollView>(Rect(0, y, V.width, V.height - T - y));
    view().addSubview(contentScrollView);
    setupMoreApps();
    setupSettingSection();
}

void VxMoreController::setupHeader()
{
    const double W = screenWidth();
    view().addSubview(moreLabel().sharedFromThis());
    moreBtn().setFrame(Rect(W - page_margin - 25, 70, 25, 23));
    // The y of 70 above is provisional: this centres the 23-point button on the heading, whose
    // middle is at 85, which puts its top at 73.5. It also creates nothing new, as both accessors
    // have already run.
    moreBtn().setCenter({moreBtn().center().x, moreLabel().center().y});
    view().addSubview(settingsButton);
    // The accessor creates `strip` before the branches below use it. It exists in both cases; when
    // it is not wanted it is hidden and stays out of the view tree, and `setupViews` reads that
    // hidden flag.
    customerServiceView().setFrame(
        Rect(0, moreLabel().frame().maxY() + 10, view().frame().width(), 54));
    // Both conditions must hold: the region and the stored flag.
    if (inChina() && VxUserDefaultsMgr::boolForKey(showStripKey)) {
        view().addSubview(strip);
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        strip->viewClosed = [weak] {
            if (auto self = std::static_pointer_cast<VxMoreController>(weak.lock()))
                self->closeCustomerService();
        };
    } else {
        strip->setHidden(true);
    }
}

// Adds a row 80 points high at `y` of the scroll view's content and returns it, so that the caller
// can place the next item from its frame. `contentScrollView` must already exist.
std::shared_ptr<VxMoreItemView> VxMoreController::addRow(MoreItemType type,
                                                         const std::string& title,
                                                         const std::string& imageName, double y)
{
    auto row = ui::make<VxMoreItemView>(title, "", imageName, type,
                                        Rect(page_margin, y, screenWidth() - 2 * page_margin, 80));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    row->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto self = std::static_pointer_cast<VxMoreController>(weak.lock()))
                self->tapMoreItemView(g);
        }));
    contentScrollView->addSubview(row);
    return row;
}

// The half-point line is returned for the same reason as a row: its lower edge can position what
// follows.
std::shared_ptr<ui::View> VxMoreController::addDivider(double y)
{
    auto line = ui::make<ui::View>(Rect(page_margin, y, screenWidth() - 2 * page_margin, 0.5));
    line->setBackgroundColor(colorFromHex("#FFFFFF", 0.5));
    contentScrollView->addSubview(line);
    return line;
}

// Measured from the top of the content, the heading covers 10 to 30, the first row 46 to 126, the
// divider half a point more, and the second row 127.5 to 207.5. Both rows are kept as members, and
// the next section starts from the second one.
void VxMoreController::setupMoreApps()
{
    const double width = view().frame().width();
    moreAppLabel().setFrame(Rect(page_margin, 10, width - 2 * page_margin, 20));
    contentScrollView->addSubview(appsHeading);
    recorderItem = addRow(MoreItemType::Recorder, "Pellumo", "more_app_pellumo",
                          appsHeading->frame().maxY() + 16);
    auto line = addDivider(recorderItem->frame().maxY());
    quorellItem =
        addRow(MoreItemType::Quorell, "Quorell", "more_app_quorell", line->frame().maxY() + 1);
}

// Needs `quorellItem`, so it runs after `setupMoreApps`. With that row ending at 207.5, the
// heading starts at 239.5 and the three rows at 271.5, 351.5 and 432.
void VxMoreController::setupSettingSection()
{
    const double width = view().frame().width();
    settingLabel().setFrame(
        Rect(page_margin, quorellItem->frame().maxY() + 32, width - 2 * page_margin, 20));
    contentScrollView->addSubview(settingsHeading);
    auto share = addRow(MoreItemType::ShareTembrix, "分享Tembrix", "more_item_share_tembrix",
                        settingsHeading->frame().maxY() + 12);
    addDivider(share->frame().maxY());
    // The divider lies over the top half point of the next row.
    auto rate =
        addRow(MoreItemType::Rate_the_App, "Rate the App", "Rate_the_App", share->frame().maxY());
    auto line = addDivider(rate->frame().maxY());
    auto report =
        addRow(MoreItemType::Report_a_bug, "Report a bug", "Report_a_bug", line->frame().maxY());
    // The last row ends at 512, which gives a content height of 532. A filing label covers 542 to
    // 592 instead and raises the height to 612.
    double contentHeight = report->frame().maxY() + 20;
    // Without a configured filing number there is no label to show.
    if (inChina() && !ShellLinks::filingNumber().empty()) {
        Rect f = filingsLabel().frame();
        f.origin.y = report->frame().maxY() + 30;
        filings->setFrame(f);
        contentScrollView->addSubview(filings);
        contentHeight = f.maxY() + 20;
    }
    const auto& device = SystemUtils::shared().deviceInfo;
    // `filings` is null unless the block above made it, hence the check.
    if (device && device->isSE && filings) filings->setHidden(true);
    // Only the height is set; the width stays what it was.
    contentScrollView->setContentSize(
        ui::Size{contentScrollView->contentSize().width, contentHeight});
}

void VxMoreController::settingButtonAction()
{
    // The settings page gets a navigation controller of its own, as it is presented over this page
    // rather than pushed.
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<VxSettingCongroller>());
    nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(nav, true);
}

void VxMoreController::tapMoreItemView(ui::GestureRecognizer& recognizer)
{
    if (!recognizer.view()) return;
    // A tag outside the known range yields no type, and the tap is ignored.
    if (auto type = moreItemType(recognizer.view()->tag())) moreItemTapped(*type);
}

void VxMoreController::moreItemTapped(MoreItemType type)
{
    switch (type) {
    case MoreItemType::ShareTembrix: {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        // Sharing starts in a later turn of the main queue, after the tap has been handled; if the
        // page is gone by then, nothing happens.
        fnd::mainQueue().async([weak] {
            if (auto self = std::static_pointer_cast<VxMoreController>(weak.lock()))
                self->shareApp();
        });
        break;
    }
    case MoreItemType::Rate_the_App:
        openWriteReview();
        break;
    case MoreItemType::Report_a_bug:
        reportBug();
        break;
    case MoreItemType::Recorder:
        openPellumoApp();
        break;
    case MoreItemType::Quorell:
        openQuorellApp();
        break;
    // No row of this page carries these types. They are listed instead of using a default, so that
    // a compiler can warn when a new type is not handled.
    case MoreItemType::Language:
    case MoreItemType::MyCreate:
    case MoreItemType::MyShare:
        break;
    }
}

void VxMoreController::reportBug()
{
    // A form left from an earlier tap is taken out first, so this page holds one form at a time.
    if (contactUsView) {
        contactUsView->removeFromSuperview();
        contactUsView.reset();
    }
    contactUsView = VxContactUsView::addTo(*this);
    contactUsView->showForTopic(TopicType::Bug_Report, "错误上报");
    // With a callback present the form stores each report it sends as a message.
    contactUsView->messageSend = [](const VxMessageModelPtr&) {};
}

void VxMoreController::filingsAction()
{
    auto page = std::make_shared<VxWebViewController>(ShellLinks::filingLookupPage(), "备案信息");
    page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(page, true);
}

void VxMoreController::closeCustomerService()
{
    strip->setHidden(true);
    auto& defaults = fnd::UserDefaults::standard();
    // Stored at once, so the strip stays away when the page is next built.
    defaults.setBool(showStripKey, false);
    defaults.synchronize();
    Rect f = contentScrollView->frame();
    // The list takes over the strip's place: its top moves from 164 up to 110. Hiding the strip
    // does not change its frame, so the position can still be read here.
    const double y = strip->frame().minY();
    contentScrollView->setFrame(Rect(f.minX(), y, f.width(), view().frame().height() - y));
}

ui::Label& VxMoreController::moreLabel()
{
    if (!heading) {
        heading = ui::make<ui::Label>(Rect(page_margin, 70, 200, 30));
        heading->setFont(ui::Font::named("PingFangSC-Regular", 30));
        heading->setTextColor(colorFromHex("#FEFEFF"));
        heading->setText("More");
    }
    return *heading;
}

CustomerServiceView& VxMoreController::customerServiceView()
{
    // The frame at y 0 is provisional; `setupHeader` moves the strip below the heading.
    if (!strip) strip = ui::make<CustomerServiceView>(Rect(0, 0, view().frame().width(), 54));
    return *strip;
}

// The label has no frame yet; each section places it before adding it.
static std::shared_ptr<ui::Label> sectionLabel(const std::string& text, double size)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::named("PingFangSC-Medium", size));
    label->setTextColor(colorFromHex("#FDFDFD"));
    label->setText(text);
    return label;
}

ui::Label& VxMoreController::moreAppLabel()
{
    if (!appsHeading) appsHeading = sectionLabel("More apps from this developer", 12);
    return *appsHeading;
}

ui::Label& VxMoreController::settingLabel()
{
    if (!settingsHeading) settingsHeading = sectionLabel("Settings", 18);
    return *settingsHeading;
}

ui::Button& VxMoreController::moreBtn()
{
    if (!settingsButton) {
        settingsButton = ui::make<ui::Button>();
        settingsButton->setImage(ui::Image::named("more_setting"));
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        settingsButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<VxMoreController>(weak.lock()))
                self->settingButtonAction();
        });
    }
    return *settingsButton;
}

ui::Button& VxMoreController::filingsLabel()
{
    if (!filings) {
        const double W = screenWidth();
        filings = ui::make<ui::Button>();
        const auto font = ui::Font::named("PingFangSC-Medium", 12);
        // The title has to be set before the measuring below, which reads the text back from the
        // button's label.
        filings->setTitle(ShellLinks::filingNumber());
        filings->setTitleColor(ui::Color::white());
        filings->titleLabel().setFont(font);
        filings->titleLabel().setUnderlined(true);
        ui::TextStyle style;
        style.font = font;
        style.width = W;
        const double width = ui::measureText(filings->titleLabel().text(), style).width + 10;
        // Centred on the screen, with 10 points added to the text: a text 120 wide on a screen of
        // 390 gives a button 130 wide at x 130. The y of 0 is replaced in `setupSettingSection`,
        // once the last row's position is known.
        filings->setFrame(Rect((W - width) / 2, 0, width, 50));
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        filings->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<VxMoreController>(weak.lock()))
                self->filingsAction();
        });
    }
    return *filings;
}
