/*
 * Shows four centred items in a column: a picture and three lines of text. The constructor sets
 * the title, and `viewDidLoad` runs the base class's setup before `setupViews` adds the items and
 * chains them with constraints. The accessors create the items on first use and fill the private
 * pointers that the constraints then use.
 */
#include "Settings/VxAboutViewController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "ScreenBase/ShellLinks.h"

#include "ui/Constraint.h"
#include "ui/Image.h"

namespace {

// Centred 15-point text, light on the dark theme.
std::shared_ptr<ui::Label> makeIconTitleLabel()
{
    auto label = ui::make<ui::Label>();
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::named("PingFangSC-Regular", 15));
    // The colour is picked when the label is made; nothing here changes it if the theme switches
    // later.
    label->setTextColor(colorFromHex(VxDarkUtils::shared().isDark() ? "#ffffff" : "#222222"));
    return label;
}

} // namespace

VxAboutViewController::VxAboutViewController()
{
    setTitle("关于");
    // Only the height of the existing title label is kept; it is moved to the left edge and
    // stretched over the screen's width.
    auto f = titleLabel->frame();
    titleLabel->setFrame(ui::Rect(0, 0, screenWidth(), f.height()));
}

void VxAboutViewController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setupViews();
}

void VxAboutViewController::setupViews()
{
    auto& page = view();
    // Calling the accessors here is what creates the four views, so the code below can use the
    // pointers directly. They are added before any constraint is made because the constraints
    // refer to the superview.
    for (ui::View* v :
         {static_cast<ui::View*>(&imageView()), static_cast<ui::View*>(&nameLabel()),
          static_cast<ui::View*>(&releaseLabel()), static_cast<ui::View*>(&contactLabel())})
        page.addSubview(v->sharedFromThis());
    icon->makeConstraints([](ui::ConstraintMaker& m) {
        m.size().equalTo(ui::Size{80, 80});
        m.centerX().equalToSuperview();
        m.top().equalToSuperview().offset(120);
    });
    // Each label hangs 10 points below the previous item. The icon covers 120 to 200 from the top,
    // so the name starts at 210. The contact line comes last, so hiding it leaves no gap between
    // the others.
    std::shared_ptr<ui::View> above = icon;
    for (const auto& label : {name, release, contact}) {
        label->makeConstraints([above](ui::ConstraintMaker& m) {
            m.centerX().equalToSuperview();
            m.top().equalTo(ui::bottomOf(above)).offset(10);
        });
        above = label;
    }
}

ui::ImageView& VxAboutViewController::imageView()
{
    if (!icon) icon = ui::make<ui::ImageView>(ui::Image::named("about_icon"));
    return *icon;
}

ui::Label& VxAboutViewController::nameLabel()
{
    if (!name) {
        name = makeIconTitleLabel();
        name->setText("Tembrix");
    }
    return *name;
}

ui::Label& VxAboutViewController::releaseLabel()
{
    if (!release) {
        release = makeIconTitleLabel();
        release->setText(localizedString("版本：") + appVersion());
    }
    return *release;
}

ui::Label& VxAboutViewController::contactLabel()
{
    if (!contact) {
        contact = makeIconTitleLabel();
        const std::string address = ShellLinks::supportContact();
        contact->setText(localizedString("联系方式：") + address);
        contact->setHidden(address.empty()); // no line that says nothing
    }
    return *contact;
}
