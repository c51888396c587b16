/*
 * Puts a scrolling row of feature buttons beside an arrow button. A fixed table supplies the row's
 * data, and the bar registers itself as the row's delegate, so feature taps come back through
 * transfer, which drops disabled ones and forwards the rest to the bar's own delegate. The arrow
 * works apart from this and just moves the row's scroll offset.
 */
#include "EditAudio/VxEditToolbar.h"

#include "Common/Widgets/VxMediaViewTools.h"
#include "EditAudio/VxFeatureView.h"
#include "Common/Widgets/AppConstants.h"
#include "Model/VxEditType.h"

#include "foundation/Log.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/scroll/ScrollView.h"

using ui::Rect;

BtnDataList makeEditFeatureItems()
{
    struct Row
    {
        const char* name;
        const char* icon;
        const char* iconInvalid;
        VxEditType code;
    };
    // The order here is the order of the returned list. The table is shared between calls, while
    // the BtnData objects are made anew, so changing one list leaves another untouched.
    static const Row rows[] = {
        {"Vol", "edit_vol", "edit_vol_invalid", VxEditType::vol},
        {"Pan", "edit_tb_pan", "edit_tb_pan_invalid", VxEditType::pan},
        {"淡化", "edit_fade", "edit_fade_invalid", VxEditType::fade},
        {"Fx", "edit_tb_fx", "edit_tb_fx_invalid", VxEditType::fx},
        {"分割", "edit_split", "edit_split_invalid", VxEditType::split},
        {"变速", "edit_speed_icon", "edit_speed_invalid", VxEditType::speed},
        {"降噪", "edit_reduceNoise", "edit_reduceNoise_invalid", VxEditType::reduceNoise},
        {"插入", "edit_insert", "edit_insert_invalid", VxEditType::insert},
        {"复制", "edit_copy", "edit_copy_invalid", VxEditType::copy},
        {"删除", "edit_delete_icon", "edit_delete_invalid", VxEditType::delete_},
        {"剪切", "edit_cut", "edit_cut_invalid", VxEditType::cut},
        {"粘贴", "edit_paste", "edit_paste_invalid", VxEditType::paste},
    };
    BtnDataList items;
    for (const Row& r : rows) {
        auto item = std::make_shared<BtnData>();
        item->name = r.name;
        item->icon = r.icon;
        item->icon_invalid = r.iconInvalid;
        item->code = int64_t(r.code);
        items.push_back(item);
    }
    return items;
}

void VxEditToolbar::setupViews()
{
    FunctionSubViewStyle style;
    style.font = ui::Font::named("PingFangSC-Regular", 10 * widthScale());
    style.topSpace = 10;
    style.centerSpace = 12;
    style.direction = VxViewDirection::leftRight;
    style.editType = VxEditType::edit;
    style.lightTextColor = "000000";
    style.darkTextColor = "ffffff";
    style.onelineNum = 5;
    style.displayEffect = false;
    featureStyle = style;

    // The row needs the bar as a VxCellDelegate, while sharedFromThis gives a view, hence the
    // cast. The bar must already be owned by a shared pointer, so this cannot move into a
    // constructor.
    auto self = std::dynamic_pointer_cast<VxCellDelegate>(sharedFromThis());
    featureViewBtns = ui::make<VxFeatureView>(makeEditFeatureItems(), self, style,
                                              Rect(16, 0, screenWidth() - 70, 67));
    addSubview(featureViewBtns);
    // Replaces the frame given at creation: the row starts at x 50, clear of the arrow, which ends
    // at 43.
    featureViewBtns->setFrame(Rect(50, 5, bounds().width() - 50, bounds().height() - 5));
    addSubview(left_right_button().sharedFromThis());
}

ui::Button& VxEditToolbar::left_right_button()
{
    if (!arrow) {
        arrow = std::make_shared<ui::Button>(Rect(15, 10, 28, 47));
        arrow->setImage(ui::Image::named("bar_to_left"), ui::StateNormal);
        arrow->setImage(ui::Image::named("bar_to_left"), ui::StateSelected);
        std::weak_ptr<View> weak = sharedFromThis();
        arrow->addTarget(ui::TouchUpInside, [weak](ui::Control& sender) {
            if (auto self = std::dynamic_pointer_cast<VxEditToolbar>(weak.lock()))
                self->buttonAction(static_cast<ui::Button&>(sender));
        });
    }
    return *arrow;
}

void VxEditToolbar::buttonAction(ui::Button& b)
{
    fnd::log("Action..." + std::to_string(b.tag()));
    ui::ScrollView& row = *featureViewBtns->bgScrollView;
    const double o = row.contentOffset().x, f = row.frame().width(), c = row.contentSize().width;
    // Stops when no content is left beyond the right edge, so further taps at the end start no
    // animation.
    if (!(c > o + f)) return;
    // With content 900 wide and a row 300 wide, an offset of 400 goes to 520. From 520 a full step
    // would pass the end, so the target is 600, where the last content meets the right edge.
    const double target = c < o + arrowScrollStep + f ? c - f : o + arrowScrollStep;
    const ui::Point to{target, row.contentOffset().y};
    // The block refers to locals of this method, so it has to run before the method returns.
    ui::animate(
        arrowScrollDuration, [&] { row.setContentOffset(to); }, {}, ui::AnimationCurve::EaseOut);
}

void VxEditToolbar::transfer(const std::any& event)
{
    VxMediaViewTools::playHapticFeedback();
    // The row pointer is empty until setupViews has stored it, so an event before then stops here.
    if (!featureViewBtns || !featureViewBtns->isFeatureEnabled(event)) return;
    if (auto d = delegate.lock()) d->transfer(event);
}
