#pragma once

#include "ui/GestureRecognizer.h"

namespace ui {

// Two fingers moving apart or together. scale is cumulative: the fingers' distance over their
// distance when the second one went down (times a scale set with setScale). Begins once that
// distance changed by more than kTouchSlop; ends when a finger lifts.
class PinchGestureRecognizer : public GestureRecognizer
{
public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return currentScale; }
    // From now on the scale counts from s.
    void setScale(double s);

protected:
    void touchesBegan(const Touches& t) override;
    void touchesMoved(const Touches& t) override;
    void touchesEnded(const Touches& t) override;
    void touchesCancelled(const Touches& t) override;
    void reset() override;

private:
    double spread() const;
    double startDistance = 0; // distance the scale counts from
    double baseScale = 1;
    double currentScale = 1;
    double downDistance = 0; // distance when the second finger went down
};

} // namespace ui
