/*
 * Recognises a press by starting a one-shot timer once the required number of fingers is down. If
 * the timer fires while the state is still Possible, the gesture begins; lifting, cancelling or
 * moving too far stops the timer first. From then on the state decides whether a touch event
 * changes, ends or fails the gesture.
 */
#include "ui/gestures/LongPressGestureRecognizer.h"

#include "foundation/Timer.h"

#include <cmath>

namespace ui {

namespace {

bool active(GestureState s)
{
    return s == GestureState::Began || s == GestureState::Changed;
}

} // namespace

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    stopTimer();
}

void LongPressGestureRecognizer::stopTimer()
{
    if (timer) timer->invalidate();
    timer.reset();
}

void LongPressGestureRecognizer::touchesBegan(const Touches&)
{
    if (state() != GestureState::Possible) return;
    if (numberOfTouches() > numberOfTouchesRequired) {
        stopTimer();
        setState(GestureState::Failed);
        return;
    }
    // Too few fingers is not a failure: the timer waits for the rest, and the hold is counted from
    // the last one needed.
    if (numberOfTouches() < numberOfTouchesRequired) return;
    stopTimer();
    std::weak_ptr<GestureRecognizer> weak = shared_from_this();
    timer = fnd::Timer::scheduled(
        minimumPressDuration, fnd::Repeats::No,
        [weak](fnd::Timer&) {
            auto self = weak.lock();
            if (self && self->state() == GestureState::Possible && self->numberOfTouches() > 0)
                static_cast<LongPressGestureRecognizer&>(*self).setState(GestureState::Began);
        },
        fnd::RunLoopMode::Common);
}

void LongPressGestureRecognizer::touchesMoved(const Touches& t)
{
    // Once begun, the press may move any distance.
    if (active(state())) {
        setState(GestureState::Changed);
        return;
    }
    // Each finger is measured from its own start, also before the timer runs; moving exactly the
    // allowed distance still passes.
    for (auto& touch : t) {
        Point d = touch->windowLocation - touch->startWindowLocation;
        if (std::hypot(d.x, d.y) > allowableMovement) {
            stopTimer();
            setState(GestureState::Failed);
            return;
        }
    }
}

// The first lift ends or fails the gesture, even if other fingers remain down.
void LongPressGestureRecognizer::touchesEnded(const Touches&)
{
    stopTimer();
    if (active(state())) setState(GestureState::Ended);
    else setState(GestureState::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const Touches&)
{
    stopTimer();
    if (active(state())) setState(GestureState::Cancelled);
    else setState(GestureState::Failed);
}

void LongPressGestureRecognizer::reset()
{
    stopTimer();
}

} // namespace ui
