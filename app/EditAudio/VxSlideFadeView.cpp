/*
 * Converts a knob position on a line into a fade length in seconds and back. Drags and taps go
 * through moveKnobTo, which limits the position, stores the length in timeSecond and redraws;
 * setTime stores a given length and redraws the same way. The knob is placed from timeSecond, not
 * from the raw touch, so it agrees with the label. The closure runs when a drag ends or on a tap,
 * not during a drag or from setTime.
 */
#include "EditAudio/VxSlideFadeView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/NumberText.h"
#include "ui/DecimalText.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

namespace {

constexpr double knobHalf = 20; // half the knob's touch area

std::shared_ptr<ui::Label> makeRowLabel(const Rect& frame, ui::TextAlignment alignment)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::named("PingFangSC-Regular", 14));
    setThemeTextColor(*label, "84848A", "#FEFEFF");
    label->setTextAlignment(alignment);
    return label;
}

} // namespace

VxSlideFadeView::VxSlideFadeView(std::string title, const Rect& frame)
    : View(frame), title(std::move(title))
{
}

void VxSlideFadeView::setupViews()
{
    const double W = bounds().width();
    swTitleLabel = makeRowLabel(Rect(0, 4, 80, 20), ui::TextAlignment::Right);
    swTitleLabel->setText(title);
    addSubview(swTitleLabel);

    timeLabel = makeRowLabel(Rect(std::floor(W - 50), 4, 50, 20), ui::TextAlignment::Left);
    timeLabel->setText(fnd::shortestText(timeSecond) + "S");
    addSubview(timeLabel);

    const double left = swTitleLabel->frame().maxX() + 20;
    // With a row 375 wide the time label starts at 325 and the title ends at 80, so the line runs
    // from 100 to 305.
    line = std::make_shared<View>(Rect(left, 14, timeLabel->frame().minX() - left - 20, 1));
    line->setBackgroundColor(colorFromHex("#ED3B4B"));
    addSubview(line);
    maskLine = std::make_shared<View>(Rect(0, 0, 0, line->bounds().height()));
    maskLine->setBackgroundColor(colorFromHex("#555555"));
    line->addSubview(maskLine);

    sliderBg = std::make_shared<View>(Rect(0, 0, 2 * knobHalf, 2 * knobHalf));
    sliderBg->setBackgroundColor(ui::Color::clear());
    sliderBg->setUserInteractionEnabled(true);
    slider = std::make_shared<ui::ImageView>(ui::Image::named("white_point"));
    slider->setContentMode(ui::ContentMode::Center);
    slider->sizeToFit();
    slider->setCenter({knobHalf, knobHalf});
    sliderBg->addSubview(slider);
    addSubview(sliderBg);

    // Only the knob can be dragged, while a tap counts anywhere on the row.
    sliderBg->addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>(
        ui::weakTarget(*this, &VxSlideFadeView::panGestureAction)));
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::weakTarget(*this, &VxSlideFadeView::fadeTapRecognizer)));
    layoutSlider();
}

void VxSlideFadeView::setTime(double seconds)
{
    timeSecond = seconds;
    showTime();
}

// Knob positions are the left edge of its touch area, so both ends lie half a knob before the
// line's ends, which puts the knob's centre on them.
double VxSlideFadeView::leftEnd() const
{
    return line->frame().minX() - knobHalf;
}

double VxSlideFadeView::rightEnd() const
{
    return line->frame().maxX() - knobHalf;
}

// Under 20 seconds a fade may take at most half of totelTime: 8 seconds stop the knob at the
// position for 4. From 20 on the whole line is open.
double VxSlideFadeView::upperLimit() const
{
    const double step = (rightEnd() - leftEnd()) / maxSeconds;
    return totelTime < 20 ? leftEnd() + totelTime * 0.5 * step : rightEnd();
}

double VxSlideFadeView::lengthAt(double knobX) const
{
    const double step = (rightEnd() - leftEnd()) / maxSeconds;
    // A row too narrow for a scale has only 0.
    if (!(step > 0)) return 0;
    // At 20 points per second, a knob 50 points right of the left end means 2.5 seconds.
    return ui::decimalValue((knobX - leftEnd()) / step, 1);
}

void VxSlideFadeView::moveKnobTo(double x)
{
    // The lower limit wins, so a negative clip length gives 0.
    x = std::max(leftEnd(), std::min(x, upperLimit()));
    timeSecond = lengthAt(x);
    showTime();
}

void VxSlideFadeView::showTime()
{
    timeLabel->setText(fnd::shortestText(timeSecond) + ui::localizedText("S"));
    layoutSlider();
}

void VxSlideFadeView::layoutSlider()
{
    const double step = (rightEnd() - leftEnd()) / maxSeconds;
    // The inverse of lengthAt. setTime applies no limit, so the knob can land beyond the line; the
    // clamp below keeps the grey part within it.
    const double x = leftEnd() + step * timeSecond;
    sliderBg->setFrame(Rect(x, line->frame().minY() - knobHalf, 2 * knobHalf, 2 * knobHalf));
    // Grey from the knob's centre to the right end; red to its left.
    const double from =
        std::clamp(x + knobHalf - line->frame().minX(), 0.0, line->bounds().width());
    maskLine->setFrame(Rect(from, 0, line->bounds().width() - from, line->bounds().height()));
}

void VxSlideFadeView::panGestureAction(ui::GestureRecognizer& g)
{
    // Measured in the row, which stays still, because the knob itself moves during the drag.
    const double x = g.locationIn(this).x;
    switch (g.state()) {
    case ui::GestureState::Began:
        slideInitPos = sliderBg->frame().minX();
        initLocationX = x;
        break;
    case ui::GestureState::Changed:
        // Moves by the finger's travel since the start, so the knob does not jump when gripped off
        // centre: knob at 100, finger from 110 to 140, gives 130.
        moveKnobTo(slideInitPos + (x - initLocationX));
        break;
    case ui::GestureState::Ended:
        if (fideTimeChange) fideTimeChange(timeSecond);
        break;
    default:
        break;
    }
}

void VxSlideFadeView::fadeTapRecognizer(ui::GestureRecognizer& g)
{
    // Brings the knob's centre under the finger: a tap at 200 asks for a left edge of 180.
    moveKnobTo(g.locationIn(this).x - knobHalf);
    if (fideTimeChange) fideTimeChange(timeSecond);
}
