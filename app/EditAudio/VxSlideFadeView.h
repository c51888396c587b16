#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class GestureRecognizer;
class ImageView;
class Label;
} // namespace ui

// One fade-length row of the clip panel: a title, a red scale of 0 to 10 seconds with a round
// knob, and the chosen length. Lengths have one decimal and stop at half the clip for clips
// shorter than 20 seconds. Make with ui::make<VxSlideFadeView>(title, frame); the inside is
// laid out once, from the width it is made with. Main thread only.
class VxSlideFadeView : public ui::View
{
public:
    static constexpr double maxSeconds = 10;

    VxSlideFadeView(std::string title, const ui::Rect& frame);
    void setupViews() override;

    // Length of the clip in seconds; set before the user touches the row.
    double totelTime = 0;
    // The chosen length.
    double timeSecond = 10;
    // Called with the length when a drag ends and after a tap, never during a drag.
    std::function<void(double)> fideTimeChange;

    // Shows a length (not limited) and places the knob on it.
    void setTime(double seconds);

    std::shared_ptr<ui::Label> swTitleLabel;
    std::shared_ptr<ui::View> line;
    std::shared_ptr<ui::View> maskLine;
    std::shared_ptr<ui::View> sliderBg; // the knob's 40 x 40 touch area
    std::shared_ptr<ui::ImageView> slider;
    std::shared_ptr<ui::Label> timeLabel;

private:
    double leftEnd() const;  // the knob's x at 0 s
    double rightEnd() const; // the knob's x at 10 s
    double upperLimit() const;
    double lengthAt(double knobX) const;
    void moveKnobTo(double x);
    void showTime();
    void layoutSlider();
    void panGestureAction(ui::GestureRecognizer& g);
    void fadeTapRecognizer(ui::GestureRecognizer& g);

    std::string title;
    double slideInitPos = 0;
    double initLocationX = 0;
};
