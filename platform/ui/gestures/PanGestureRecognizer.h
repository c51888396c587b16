#pragma once

#include "ui/GestureRecognizer.h"

#include <deque>

namespace ui {

// A drag: recognised once the touches' centroid moved more than kTouchSlop from where the first
// finger went down. As desktop drags do, it then reports Began at the touch-down point (no
// translation yet) and the motion so far as a Changed in the same event, then Changed on every
// move and Ended when the fingers lift. Translation counts from the touch-down point; velocity
// is measured over the last 0.1 s.
class PanGestureRecognizer : public GestureRecognizer
{
public:
    using GestureRecognizer::GestureRecognizer;
    size_t minimumNumberOfTouches = 1;
    size_t maximumNumberOfTouches = 10;

    // Movement since the touch-down point in v's coordinates (null: the window's); a
    // translation set with setTranslation counts from that value.
    Point translationIn(const View* v) const;
    void setTranslation(Point t, const View* v);
    // Points per second in v's coordinates.
    Point velocityIn(const View* v) const;

protected:
    void touchesBegan(const Touches& t) override;
    void touchesMoved(const Touches& t) override;
    void touchesEnded(const Touches& t) override;
    void touchesCancelled(const Touches& t) override;
    void reset() override;
    void announceBegan() override;

private:
    Point centroid() const;
    void follow(double time);
    Point origin;          // window point translation counts from
    Point lastTranslation; // window vector at the last event
    size_t lastCount = 0;
    struct Sample
    {
        double time;
        Point point;
    };
    std::deque<Sample> samples;
};

// Maps a vector in window coordinates into v's coordinates (null: unchanged), ignoring where
// the view sits: only its scale and rotation apply.
Point windowVectorTo(const View* v, Point windowVector);

} // namespace ui
