#pragma once

#include "ui/GestureRecognizer.h"

#include <memory>

namespace fnd {
class Timer;
}

namespace ui {

// A press held for minimumPressDuration without moving more than allowableMovement: Began
// then, Changed on moves, Ended when the fingers lift. Lifting or moving too far before that
// fails it. The timer runs in every run-loop mode.
class LongPressGestureRecognizer : public GestureRecognizer
{
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration = 0.5;
    double allowableMovement = kTouchSlop;
    size_t numberOfTouchesRequired = 1;

protected:
    void touchesBegan(const Touches& t) override;
    void touchesMoved(const Touches& t) override;
    void touchesEnded(const Touches& t) override;
    void touchesCancelled(const Touches& t) override;
    void reset() override;

private:
    void stopTimer();
    std::shared_ptr<fnd::Timer> timer;
};

} // namespace ui
