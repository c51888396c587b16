#pragma once

#include "ui/GestureRecognizer.h"

namespace ui {

class View;

// A single tap: the touches go down and come up without moving more than kTouchSlop points.
class TapGestureRecognizer : public GestureRecognizer
{
public:
    using GestureRecognizer::GestureRecognizer;
    size_t numberOfTouchesRequired = 1;

protected:
    void touchesBegan(const Touches& t) override;
    void touchesMoved(const Touches& t) override;
    void touchesEnded(const Touches& t) override;
    void touchesCancelled(const Touches& t) override;
    void reset() override;

private:
    size_t mostTouches = 0;
};

// Whether g is a tap of a view other than v (an ancestor's): a control's or a text input's own
// handling of the touch goes first, so such a tap may not begin on v.
bool isTapOfAnotherView(const View& v, const GestureRecognizer& g);

} // namespace ui
