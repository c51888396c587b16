/*
 * Turns the distance between two fingers into a cumulative scale and moves the recognizer through
 * its states. touchesBegan records the distance when the second finger lands, touchesMoved scales
 * against it and begins past the slop, and lifting or cancelling fails a pinch that had not begun.
 * A start distance of 0 makes moves do nothing.
 */
#include "ui/gestures/PinchGestureRecognizer.h"

#include <cmath>

namespace ui {

namespace {

bool active(GestureState s)
{
    return s == GestureState::Began || s == GestureState::Changed;
}

} // namespace

double PinchGestureRecognizer::spread() const
{
    if (numberOfTouches() < 2) return 0;
    Point a = touches()[0]->windowLocation, b = touches()[1]->windowLocation;
    return std::hypot(b.x - a.x, b.y - a.y);
}

void PinchGestureRecognizer::setScale(double s)
{
    baseScale = s;
    currentScale = s;
    // Measured again so the next move is relative to here: s = 2 set at 100 points gives 3 at 150.
    startDistance = spread();
}

void PinchGestureRecognizer::touchesBegan(const Touches&)
{
    // Once begun, a third finger is ignored.
    if (state() != GestureState::Possible) return;
    if (numberOfTouches() > 2) {
        setState(GestureState::Failed);
        return;
    }
    if (numberOfTouches() == 2) {
        startDistance = downDistance = spread();
        baseScale = currentScale = 1;
    }
}

void PinchGestureRecognizer::touchesMoved(const Touches&)
{
    if (numberOfTouches() < 2 || startDistance <= 0) return;
    double d = spread();
    currentScale = baseScale * d / startDistance;
    if (active(state())) setState(GestureState::Changed);
    else if (state() == GestureState::Possible && std::abs(d - downDistance) > kTouchSlop)
        setState(GestureState::Began);
}

void PinchGestureRecognizer::touchesEnded(const Touches&)
{
    if (active(state())) setState(GestureState::Ended);
    else setState(GestureState::Failed);
}

void PinchGestureRecognizer::touchesCancelled(const Touches&)
{
    if (active(state())) setState(GestureState::Cancelled);
    else setState(GestureState::Failed);
}

void PinchGestureRecognizer::reset()
{
    startDistance = downDistance = 0;
    baseScale = currentScale = 1;
}

} // namespace ui
