/*
 * Lays out one button per item, left to right in a scrolling strip, and turns a tap on a button
 * into a transfer call. The button's tag links the steps: setupButtons writes the item's code into
 * it, tap converts it back to a VxEditType, and isFeatureEnabled finds a button by it. The scroll
 * view must exist before setupButtons runs, since the buttons go into it.
 */
#include "EditAudio/VxFeatureView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Model/VxEditType.h"

#include "ui/Label.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/Text.h"
#include "ui/scroll/ScrollView.h"

using ui::Rect;

VxFeatureView::VxFeatureView(BtnDataList i, std::weak_ptr<VxCellDelegate> d, FunctionSubViewStyle s,
                             const Rect& frame)
    : View(frame), delegate(std::move(d)), items(std::move(i)), style(std::move(s))
{
}

void VxFeatureView::setupViews()
{
    bgScrollView = std::make_shared<ui::ScrollView>(bounds());
    bgScrollView->setBackgroundColor(ui::Color::clear());
    addSubview(bgScrollView);
    setupButtons(items, style);
    if (!style.displayEffect) bgScrollView->showsHorizontalScrollIndicator = false;
}

void VxFeatureView::setupButtons(const BtnDataList& list, const FunctionSubViewStyle& rowStyle)
{
    btnsViews.clear();
    // Loops over a copy of the list, so that removing a view cannot upset the iteration.
    for (auto& v : std::vector(bgScrollView->subviews()))
        v->removeFromSuperview();

    const double W = bounds().width(), H = bounds().height();
    const ui::Font font = ui::Font::named("PingFangSC-Regular", 12);
    // The recognizers sit on buttons this view holds, so a strong pointer in their closures would
    // form a cycle.
    std::weak_ptr<View> weak = sharedFromThis();
    double x = 0;
    for (auto& item : list) {
        const std::string name = item->name.value_or("");
        ui::TextStyle measure{font, screenWidth()};
        const double t = ui::measureText(localizedString(name), measure).width;
        const double w0 = W / rowStyle.onelineNum;
        // A button gets an equal share of the row unless its title is wider. With a share of 80, a
        // title of 75 keeps 80 and one of 90 gets 100.
        const double w = w0 < t ? t + 10 : w0;

        FunctionSubViewStyle s;
        s.font = font;
        s.topSpace = rowStyle.topSpace;
        s.centerSpace = rowStyle.centerSpace;
        s.direction = VxViewDirection::topBottom;
        s.editType = VxEditType::edit;
        s.title = item->name;
        s.icon = item->icon;
        s.icon_invalid = item->icon_invalid;
        s.lightTextColor = "000000";
        s.darkTextColor = "ffffff";
        s.onelineNum = 4;
        s.displayEffect = true;
        auto button = ui::make<VxFuncSubView>(Rect(x, 0, w, H), s);
        button->captionFollowsTheme = true;
        setThemeTextColor(*button->label, s.lightTextColor, s.darkTextColor);
        button->setTag(long(item->code.value_or(-1)));
        button->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
                if (auto self = std::static_pointer_cast<VxFeatureView>(weak.lock())) self->tap(g);
            }));
        btnsViews.push_back(button);
        bgScrollView->addSubview(button);
        x += w;
    }
    bgScrollView->setContentSize({x + 10, H});
}

void VxFeatureView::tap(ui::GestureRecognizer& recognizer)
{
    ui::View* v = recognizer.view();
    if (!v) return;
    // Stays empty for a tag that is no edit type; the delegate is still called.
    std::any value;
    if (auto type = editTypeFromRaw(v->tag())) value = *type;
    if (auto d = delegate.lock()) d->transfer(value);
}

bool VxFeatureView::isFeatureEnabled(const std::any& value) const
{
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing.
    const auto* type = std::any_cast<VxEditType>(&value);
    if (!type) return false;
    for (auto& b : btnsViews)
        if (b->tag() == long(*type)) return b->isSelected;
    return false;
}
