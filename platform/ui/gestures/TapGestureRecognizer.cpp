/*
 * Recognizes a tap by ruling others out: too many fingers fail it at touch down, a finger past the
 * slop fails it later. mostTouches keeps the highest finger count, and the verdict waits for the
 * last lift, when that count must equal the required one. reset clears it for the next gesture.
 */
#include "ui/gestures/TapGestureRecognizer.h"

#include <cmath>

namespace ui {

void TapGestureRecognizer::touchesBegan(const Touches&)
{
    mostTouches = std::max(mostTouches, numberOfTouches());
    if (mostTouches > numberOfTouchesRequired) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const Touches& t)
{
    for (auto& touch : t) {
        // Distance from where this finger went down: the first location it was seen at.
        Point d = touch->windowLocation - touch->startWindowLocation;
        if (std::hypot(d.x, d.y) > kTouchSlop) {
            setState(GestureState::Failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const Touches& t)
{
    // The lift position counts as a move too; a failure here shows in the state test below.
    touchesMoved(t);
    if (state() != GestureState::Possible) return;
    if (t.size() < numberOfTouches()) return; // fingers still down
    if (mostTouches == numberOfTouchesRequired) setState(Recognized);
    else setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesCancelled(const Touches&)
{
    setState(GestureState::Failed);
}

void TapGestureRecognizer::reset()
{
    mostTouches = 0;
}

bool isTapOfAnotherView(const View& v, const GestureRecognizer& g)
{
    return g.view() != &v && dynamic_cast<const TapGestureRecognizer*>(&g);
}

} // namespace ui
