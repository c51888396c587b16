/*
 * Builds a scrolling page from the settingItems table and routes the taps on its rows.
 * viewDidLoad() runs setupViews(), which fills the scroll view through setupSettingItems(),
 * placing each view by the frame of the one before it. A row carries its type in its tag; a tap
 * goes to tapSettingItemView(), which turns the tag back into a type and hands it to
 * settingItemTapped() for the action. The rows are built from the table as it stands at that
 * moment, so a later change to settingItems does not alter the page by itself.
 */
#include "Settings/VxSettingCongroller.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxContactUsView.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxWebViewController.h"
#include "Settings/VxAboutViewController.h"
#include "Settings/VxSettingItemView.h"

#include "ui/Image.h"
#include "ui/Text.h"
#include "ui/controllers/NavigationController.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/scroll/ScrollView.h"

using ui::Rect;

// The last value of each item must be one that settingItemType() accepts, as setupSettingItems()
// leaves out a row whose number it cannot convert. Groups and items appear on the page in the
// order given here.
VxSettingCongroller::VxSettingCongroller()
    : settingItems{
          {"Legal",
           {{"Privacy_Policy", "Privacy Policy", 6},
            {"Terms_Conditions", "Terms & Conditions", 7}}},
          {"More",
           {{"Share_Tembrix_with_friends", "Share Tembrix with friends", 9},
            {"Rate_the_App", "Rate the App", 10}}},
      }
{
}

void VxSettingCongroller::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setupViews();
}

void VxSettingCongroller::applyTheme(const std::string&, const std::string&)
{
    // The rows are white on the dark page in both themes.
    VxBaseViewController::applyTheme("1F1F1F", "1F1F1F");
}

void VxSettingCongroller::setupViews()
{
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    setTitle("");
    setBackButton(ui::Image::named("cm_back"));
    view().addSubview(bgScrollView().sharedFromThis());
    setupSettingItems();
}

// Made on first use and sized from the view's frame at that moment; later calls return the same
// object without resizing it.
ui::ScrollView& VxSettingCongroller::bgScrollView()
{
    if (!scroll)
        scroll =
            ui::make<ui::ScrollView>(Rect(0, 0, view().frame().width(), view().frame().height()));
    return *scroll;
}

// Nothing here removes earlier views, so a second call would lay a second set of rows over the
// first.
void VxSettingCongroller::setupSettingItems()
{
    const double W = screenWidth();
    auto& content = bgScrollView();
    // A running frame: each view is placed below it and then replaces it. This seed puts the first
    // heading at y = 35 to 60, the first row at 61 to 131 and its divider at 132, so the second
    // row starts at 133.5.
    Rect last(page_margin, 0, W - 2 * page_margin, 20);
    const auto font = ui::Font::named("PingFangSC-Regular", 15);
    // The rows' recognizers keep their handlers, and the page holds the rows through its views. A
    // strong pointer in the handlers would close that circle and keep the page alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    for (const auto& group : settingItems) {
        auto heading = ui::make<ui::Label>(Rect(page_margin, last.maxY() + 15, last.width(), 25));
        heading->setFont(ui::Font::named("PingFangSC-Regular", 20));
        heading->setTextColor(colorFromHex("#C7C7C7"));
        heading->setText(group.groupName);
        content.addSubview(heading);
        last = heading->frame();
        for (const auto& item : group.items) {
            auto type = settingItemType(item.type);
            // The running frame is untouched here, so a skipped item leaves no gap between its
            // neighbours.
            if (!type) continue;
            auto row = ui::make<VxSettingItemView>(
                item.title, item.icon, *type, Rect(page_margin, last.maxY() + 1, last.width(), 70));
            row->addGestureRecognizer(
                std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
                    // weak_from_this() yields the base controller type, hence the cast back. A tap
                    // that arrives after the page is gone does nothing.
                    if (auto self = std::static_pointer_cast<VxSettingCongroller>(weak.lock()))
                        self->tapSettingItemView(g);
                }));
            row->setUserInteractionEnabled(true);
            content.addSubview(row);
            auto divider = ui::make<ui::View>(
                Rect(page_margin, row->frame().maxY() + 1, row->frame().width(), 0.5));
            divider->setBackgroundColor(colorFromHex("#FFFFFF", 0.5));
            content.addSubview(divider);
            last = divider->frame();
        }
    }

    auto version = ui::make<ui::Label>();
    version->setFont(font);
    version->setTextColor(colorFromHex("#999999"));
    version->setText("version");
    ui::TextStyle style;
    style.font = font;
    style.width = W;
    // The label is cut to its measured text plus 10, because the number label starts exactly where
    // this one ends; the 10 is the visible space between them.
    const double width = ui::measureText(version->text(), style).width + 10;
    version->setFrame(Rect(page_margin, last.maxY() + 10, width, 18));
    content.addSubview(version);
    auto number =
        ui::make<ui::Label>(Rect(version->frame().maxX(), version->frame().minY(), 80, 18));
    number->setFont(font);
    number->setTextColor(colorFromHex("#999999"));
    number->setText(appVersion());
    content.addSubview(number);
    // The version line is the way to the about page.
    versionTitle = ui::make<ui::View>(
        Rect(page_margin, version->frame().minY(), number->frame().maxX() - page_margin, 18));
    // This view spans both labels, from the left margin to the right end of the number, and is
    // added after them, so one recognizer serves the whole line.
    versionTitle->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = std::static_pointer_cast<VxSettingCongroller>(weak.lock()))
                self->showAbout();
        }));
    content.addSubview(versionTitle);

    // The height counts from the last divider, not from the version line. That line uses 10 + 18
    // of the 100, which leaves 72 free beneath it.
    content.setContentSize(ui::Size{content.frame().width(), last.maxY() + 100});
}

// Relies on the tag that the row's setupViews() sets from its type. A recognizer without a view,
// or a tag that is no valid type, is ignored.
void VxSettingCongroller::tapSettingItemView(ui::GestureRecognizer& recognizer)
{
    if (!recognizer.view()) return;
    if (auto type = settingItemType(recognizer.view()->tag())) settingItemTapped(*type);
}

void VxSettingCongroller::settingItemTapped(SettingItemType type)
{
    switch (type) {
    case SettingItemType::Privacy_Policy:
    case SettingItemType::Terms_Conditions: {
        // Both legal texts open in the same web page class; this flag picks the address and the
        // title together, so the two must stay in step.
        const bool privacy = type == SettingItemType::Privacy_Policy;
        auto page = std::make_shared<VxWebViewController>(privacy ? privacyUrlStr : serviceUrlStr,
                                                          privacy ? "隐私政策" : "使用条款");
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        present(page, true);
        break;
    }
    case SettingItemType::Share_Tembrix_with_friends:
        shareApp();
        break;
    case SettingItemType::Rate_the_App:
        openWriteReview();
        break;
    // This case and the next two share one form and differ just in the topic passed on.
    case SettingItemType::Quick_Help_Center:
        showContactUs(TopicType::Question);
        break;
    case SettingItemType::Give_us_feedback:
        showContactUs(TopicType::Request);
        break;
    case SettingItemType::Report_a_bug:
        showContactUs(TopicType::Bug_Report);
        break;
    case SettingItemType::Follow_us_on_Instagram:
        break;
    }
}

// The form is added to this page on first use and then kept, so a later call switches the topic of
// the existing form instead of stacking another one.
void VxSettingCongroller::showContactUs(TopicType topic)
{
    if (!contactUsView) contactUsView = VxContactUsView::addTo(*this);
    contactUsView->showForTopic(topic, topicName(topic));
}

void VxSettingCongroller::showAbout()
{
    VxAnalyseTools::eventTrace("home_click_about");
    // Without a navigation controller nothing is pushed, though the event above has already been
    // traced.
    if (auto* nav = navigationController())
        nav->pushViewController(std::make_shared<VxAboutViewController>(), true);
}
