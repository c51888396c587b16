#include "ui/gestures/PanGestureRecognizer.h"

#include "ui/View.h"

#include <cmath>

namespace ui {

namespace {

constexpr double kVelocityWindow = 0.1;

bool active(GestureState s)
{
    return s == GestureState::Began || s == GestureState::Changed;
}

} // namespace

Point windowVectorTo(const View* v, Point w)
{
    if (!v) return w;
    Transform t = v->transformToRoot().inverted();
    return {t.a * w.x + t.c * w.y, t.b * w.x + t.d * w.y};
}

Point PanGestureRecognizer::centroid() const
{
    return locationIn(nullptr);
}

Point PanGestureRecognizer::translationIn(const View* v) const
{
    return windowVectorTo(v, lastTranslation);
}

void PanGestureRecognizer::setTranslation(Point t, const View* v)
{
    // The window vector that maps onto t in v's coordinates.
    Point w = t;
    if (v) {
        Transform m = v->transformToRoot();
        w = {m.a * t.x + m.c * t.y, m.b * t.x + m.d * t.y};
    }
    lastTranslation = w;
    origin = centroid() - w;
}

Point PanGestureRecognizer::velocityIn(const View* v) const
{
    if (samples.size() < 2) return {};
    const Sample& a = samples.front();
    const Sample& b = samples.back();
    double dt = b.time - a.time;
    if (dt <= 0) return {};
    return windowVectorTo(v, {(b.point.x - a.point.x) / dt, (b.point.y - a.point.y) / dt});
}

void PanGestureRecognizer::follow(double time)
{
    Point c = centroid();
    // A finger added or lifted moves the centroid: keep the translation where it was.
    if (numberOfTouches() != lastCount) {
        origin = c - lastTranslation;
        lastCount = numberOfTouches();
        samples.clear();
    }
    lastTranslation = c - origin;
    samples.push_back({time, c});
    while (samples.size() > 1 && time - samples.front().time > kVelocityWindow)
        samples.pop_front();
}

void PanGestureRecognizer::touchesBegan(const Touches& t)
{
    if (lastCount == 0) {
        origin = centroid();
        lastCount = numberOfTouches();
        lastTranslation = {};
    }
    if (state() == GestureState::Possible && numberOfTouches() > maximumNumberOfTouches) {
        setState(GestureState::Failed);
        return;
    }
    follow(t.front()->timestamp);
}

void PanGestureRecognizer::touchesMoved(const Touches& t)
{
    follow(t.front()->timestamp);
    if (active(state())) {
        setState(GestureState::Changed);
        return;
    }
    if (state() != GestureState::Possible || numberOfTouches() < minimumNumberOfTouches) return;
    if (std::hypot(lastTranslation.x, lastTranslation.y) > kTouchSlop)
        setState(GestureState::Began);
}

void PanGestureRecognizer::announceBegan()
{
    // Handlers keep the point of Began and follow the changes: reported from the touch-down
    // point, the slop and a fast move that is recognised and lifted at once still count.
    const Point moved = lastTranslation;
    reportedShift = moved;
    lastTranslation = {};
    runActions();
    reportedShift = {};
    lastTranslation = centroid() - origin; // also after an action set the translation
    if (state() == GestureState::Began && moved != Point{}) setState(GestureState::Changed);
}

void PanGestureRecognizer::touchesEnded(const Touches& t)
{
    follow(t.front()->timestamp); // a finger held still before lifting has no speed
    bool allUp = t.size() >= numberOfTouches();
    if (!allUp && numberOfTouches() - t.size() >= minimumNumberOfTouches) return;
    if (active(state())) setState(GestureState::Ended);
    else setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesCancelled(const Touches&)
{
    if (active(state())) setState(GestureState::Cancelled);
    else setState(GestureState::Failed);
}

void PanGestureRecognizer::reset()
{
    origin = lastTranslation = {};
    lastCount = 0;
    samples.clear();
}

} // namespace ui
