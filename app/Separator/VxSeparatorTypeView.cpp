/*
 * Builds one row of fixed proportions: icon at the left, two lines of text beside it, arrow at the
 * right edge. The subviews are made by accessors on first use, so `setupViews` can be the only
 * place that arranges them and the private pointers may still be null before it runs. All of them
 * sit inside the background view, and every frame is worked out once from the row's bounds.
 */
#include "Separator/VxSeparatorTypeView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Text.h"

#include <algorithm>

using ui::Rect;

VxSeparatorTypeView::VxSeparatorTypeView(const Rect& frame, int trackNum, std::string title)
    : View(frame), trackNum(trackNum), title(std::move(title))
{
}

void VxSeparatorTypeView::setupViews()
{
    // The tag tells whoever handles the tap which split was chosen; a missing count becomes 0.
    setTag(trackNum.value_or(0));
    setBackgroundColor(ui::Color::clear());
    addSubview(bgView().sharedFromThis());
    bgView().addSubview(leftMusicImageView().sharedFromThis());
    bgView().addSubview(titleLabel().sharedFromThis());
    bgView().addSubview(numLabel().sharedFromThis());
    bgView().addSubview(rightArrowImageView().sharedFromThis());

    const std::string countText =
        std::to_string(trackNum.value_or(0)) + " " + localizedString("Stems");
    // The text is set and then measured with the label's own font, so the width matches what is
    // drawn. The cap at the screen width comes before the 8 spare points are added.
    numLabel().setText(countText);
    const double countWidth =
        std::min(ui::measureText(countText, numLabel().font()).width, screenWidth()) + 8;
    titleLabel().setText(title.value_or(""));

    const double h = bounds().height();
    // In a row 80 high the icon spans y 15 to 65. The title takes 15 to 37 and the count 39 to 65,
    // so the two texts line up with the icon's top and bottom edges, both starting at x 75.
    const Rect iconFrame(10, (h - 50) / 2, 55, 50);
    leftMusicImageView().setFrame(iconFrame);
    const double textX = iconFrame.maxX() + 10;
    titleLabel().setFrame(Rect(textX, iconFrame.minY(), bounds().width() - textX, 22));
    numLabel().setFrame(Rect(textX, iconFrame.maxY() - 26, countWidth, 26));
    // Without the picture the arrow still gets an 8 by 14 frame, so the layout needs no special
    // case.
    const ui::Size arrowSize =
        rightArrowImageView().image() ? rightArrowImageView().image()->size() : ui::Size{8, 14};
    rightArrowImageView().setFrame(Rect(bounds().width() - 10 - arrowSize.width,
                                        (h - arrowSize.height) / 2, arrowSize.width,
                                        arrowSize.height));
}

// The size is taken from the bounds at the first call and is not updated here afterwards, so the
// row needs its final frame by then.
ui::View& VxSeparatorTypeView::bgView()
{
    if (!background) {
        background = ui::make<ui::View>(Rect(0, 0, bounds().width(), bounds().height()));
        background->setBackgroundColor(colorFromHex("#414141"));
        background->layer().setCornerRadius(6);
        // The background covers the whole row; with its interaction off, the row itself is the
        // target of a tap.
        background->setUserInteractionEnabled(false);
    }
    return *background;
}

ui::ImageView& VxSeparatorTypeView::leftMusicImageView()
{
    if (!icon) {
        icon = ui::make<ui::ImageView>();
        icon->setImage(ui::Image::named("icon_sep_type"));
    }
    return *icon;
}

ui::Label& VxSeparatorTypeView::numLabel()
{
    if (!count) {
        count = ui::make<ui::Label>();
        count->setFont(ui::Font::named("PingFangSC-Regular", 18));
        count->setTextColor(colorFromHex("#FEFEFF"));
        count->setTextAlignment(ui::TextAlignment::Left);
        count->setNumberOfLines(1);
    }
    return *count;
}

ui::Label& VxSeparatorTypeView::titleLabel()
{
    if (!stems) {
        stems = ui::make<ui::Label>();
        stems->setFont(ui::Font::named("PingFangSC-Regular", 13));
        stems->setTextColor(ui::Color{0.82, 0.82, 0.82, 1});
        stems->setTextAlignment(ui::TextAlignment::Left);
        stems->setNumberOfLines(1);
    }
    return *stems;
}

ui::ImageView& VxSeparatorTypeView::rightArrowImageView()
{
    if (!arrow) {
        arrow = ui::make<ui::ImageView>();
        arrow->setImage(ui::Image::named("right_arrow"));
    }
    return *arrow;
}
