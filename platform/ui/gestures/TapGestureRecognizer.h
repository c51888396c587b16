#pragma once

#include "ui/GestureRecognizer.h"

namespace ui {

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

} // namespace ui
