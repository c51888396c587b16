/*
 * Moves the origin of the view's bounds over a larger content, driven by a pan, the mouse wheel,
 * or a timer. Every source ends in setBounds, which updates the indicators, then lets the subclass
 * react, then tells the delegate. A pan runs through handlePan to endDrag, which either stops
 * there or fills in a Motion and calls startMotion; the timer then calls stepMotion until the
 * motion is done. The optional motion and the timer are set and cleared together, and stopMotion
 * drops both before a new source takes over. Delegate calls can change this state or release the
 * view, so the code holds a reference to itself and checks the state again after them.
 */
#include "ui/scroll/ScrollView.h"

#include "foundation/RunLoop.h"
#include "foundation/Timer.h"
#include "ui/Animation.h"
#include "ui/Events.h"
#include "ui/gestures/PanGestureRecognizer.h"

#include <cmath>
#include <utility>

namespace ui {

namespace {

constexpr double kFrameInterval = 1.0 / 60;
// Deceleration ends once the speed falls below this (points per second).
constexpr double kRestSpeed = 5;
// A released page flick moves on a page when projected this far (seconds of its speed).
constexpr double kPageProjection = 0.15;
constexpr double kIndicatorWidth = 3;
constexpr double kIndicatorInset = 2;
constexpr double kIndicatorMinLength = 20;

// Cubic slow-down from 0 to 1: fast at first, so half the time covers 0.875 of the way.
double easeOut(double u)
{
    double v = 1 - u;
    return 1 - v * v * v;
}

} // namespace

// The scroll view's own pan: a touch-down on moving content stops it.
class ScrollPanRecognizer : public PanGestureRecognizer
{
public:
    using PanGestureRecognizer::PanGestureRecognizer;

protected:
    void touchesBegan(const Touches& t) override
    {
        // Passes on a touch-down only when the touches that just began are all the recogniser
        // counts, so a finger added later does not overwrite stoppedByTouch.
        if (numberOfTouches() == t.size())
            if (auto* s = dynamic_cast<ScrollView*>(view())) s->touchWentDown();
        PanGestureRecognizer::touchesBegan(t);
    }
};

ScrollView::ScrollView() : ScrollView(Rect()) {}

ScrollView::ScrollView(const Rect& frame) : View(frame)
{
    setClipsToBounds(true);
    pan = std::make_shared<ScrollPanRecognizer>([](GestureRecognizer& g) {
        if (auto* s = dynamic_cast<ScrollView*>(g.view())) s->handlePan();
    });
    pan->shouldBegin = [](GestureRecognizer& g) {
        auto* s = dynamic_cast<ScrollView*>(g.view());
        if (!s || !s->scrollEnabled) return false;
        // Along an axis it cannot scroll, the drag belongs to someone else.
        Point t = static_cast<PanGestureRecognizer&>(g).translationIn(s);
        // The larger part of the movement picks the axis, and a tie counts as vertical. A drag of
        // (8, 3) in a view that only scrolls vertically is refused.
        return std::abs(t.x) > std::abs(t.y) ? s->canScrollHorizontally()
                                             : s->canScrollVertically();
    };
    addGestureRecognizer(pan);
}

// A view destroyed in the middle of a drag still has its tracking mode pushed on the main run
// loop. It is popped here, as no later endDrag will do it.
ScrollView::~ScrollView()
{
    if (timer) timer->invalidate();
    if (trackingMode) fnd::RunLoop::main().popMode();
}

// The offset is left as it is, even if it now lies beyond the new maximum.
void ScrollView::setContentSize(Size s)
{
    if (s == content) return;
    content = s;
    placeIndicators();
    setNeedsLayout();
}

Point ScrollView::maximumContentOffset() const
{
    Rect b = bounds();
    return {std::max(0.0, content.width - b.width()), std::max(0.0, content.height - b.height())};
}

// The maximum is never below 0, which std::clamp needs: its lower limit must not exceed the upper
// one.
Point ScrollView::clamped(Point p) const
{
    Point m = maximumContentOffset();
    return {std::clamp(p.x, 0.0, m.x), std::clamp(p.y, 0.0, m.y)};
}

bool ScrollView::canScrollHorizontally() const
{
    return content.width > bounds().width() || (bounces && alwaysBounceHorizontal);
}

bool ScrollView::canScrollVertically() const
{
    return content.height > bounds().height() || (bounces && alwaysBounceVertical);
}

// Disabling the recogniser covers drags only; scrollWheel tests the flag itself.
void ScrollView::setScrollEnabled(bool e)
{
    scrollEnabled = e;
    pan->setEnabled(e);
}

// Any running motion is stopped first, or its next step would overwrite the new offset. The point
// is not clamped, so code may place the content past an edge. An animated call to the current
// offset ends here without any did-scroll.
void ScrollView::setContentOffset(Point p, bool animated)
{
    stopMotion();
    if (!animated) {
        setBounds(Rect(p, bounds().size));
        return;
    }
    if (p == contentOffset()) return;
    Motion m;
    m.from = contentOffset();
    m.to = p;
    m.duration = kScrollAnimationDuration;
    m.startTime = currentTime();
    motion = m;
    startMotion(false, p, {});
}

// A change of size alone stops after the base call: neither the subclass hook nor the delegate
// hears of it.
void ScrollView::setBounds(const Rect& b)
{
    Point old = bounds().origin;
    View::setBounds(b);
    if (bounds().origin == old) return;
    placeIndicators();
    auto keep = sharedFromThis(); // the delegate may drop this view
    contentOffsetDidChange();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::layoutSubviews()
{
    placeIndicators();
}

// Dragging

void ScrollView::touchWentDown()
{
    // Has to be read before stopMotion, which clears the motion. An animation started from code is
    // stopped too but does not set the flag; only the motion after a drag does.
    stoppedByTouch = motion && motion->decelerate;
    if (motion) stopMotion();
}

void ScrollView::handlePan()
{
    auto keep = sharedFromThis();
    switch (pan->state()) {
    case GestureState::Began: {
        stopMotion();
        wheeling = false;
        dragging = true;
        // Taken after stopMotion, so it is the offset at rest. Each later change is worked out
        // from this point and the whole translation, not from the previous step, so moving the
        // finger back retraces the same offsets.
        dragStart = contentOffset();
        if (!trackingMode) {
            trackingMode = true;
            fnd::RunLoop::main().pushMode(fnd::RunLoopMode::Tracking);
        }
        showIndicators(true);
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
        // Falls through so that the distance the finger covered before the pan was recognised is
        // applied at once.
        [[fallthrough]];
    }
    case GestureState::Changed: {
        Point t = pan->translationIn(this);
        Point want{dragStart.x - t.x, dragStart.y - t.y};
        Point lim = clamped(want);
        Point p = contentOffset();
        // Past an edge the content follows at half the finger's pace, or stops there.
        auto axis = [&](bool can, double w, double l, double cur) {
            if (!can) return cur;
            // With a maximum offset of 600, a drag asking for 700 gives 600 + 100 / 2 = 650 when
            // bouncing, and 600 when not. Inside the range w equals l, so the content follows the
            // finger exactly.
            return bounces ? l + (w - l) / 2 : l;
        };
        p.x = axis(canScrollHorizontally(), want.x, lim.x, p.x);
        p.y = axis(canScrollVertically(), want.y, lim.y, p.y);
        setBounds(Rect(p, bounds().size));
        break;
    }
    case GestureState::Ended: {
        Point v = pan->velocityIn(this);
        // The offset grows as the finger moves up or left, hence the changed signs.
        endDrag({-v.x, -v.y});
        break;
    }
    // Zero velocity rules out a fling, but content past an edge still springs back and a paged
    // view still settles on a page.
    case GestureState::Cancelled: endDrag({}); break;
    default: break;
    }
}

// Picks the page to rest on, at most one away from the page where the drag began. With pages of
// 300, a start at 300 and a release at 380, a speed of 400 projects to 440 and rounds back to page
// 1, while 600 projects to 470 and goes on to page 2, offset 600.
Point ScrollView::pageTarget(Point v) const
{
    Rect b = bounds();
    Point p = contentOffset();
    auto axis = [&](double pos, double start, double speed, double page, double max) {
        if (page <= 0) return pos;
        double startPage = std::round(start / page);
        double want = std::round((pos + speed * kPageProjection) / page);
        want = std::clamp(want, startPage - 1, startPage + 1);
        return std::clamp(want * page, 0.0, max);
    };
    Point m = maximumContentOffset();
    return {axis(p.x, dragStart.x, v.x, b.width(), m.x), axis(p.y, dragStart.y, v.y, b.height(), m.y)};
}

// Ends the drag state before the delegate is told, then chooses how to go on: to a page, by
// momentum, back to the edge, or not at all.
void ScrollView::endDrag(Point v)
{
    dragging = false;
    if (trackingMode) {
        trackingMode = false;
        fnd::RunLoop::main().popMode();
    }
    if (!canScrollHorizontally()) v.x = 0;
    if (!canScrollVertically()) v.y = 0;
    Point p = contentOffset();
    Point target = clamped(p);
    bool physics = false;
    if (pagingEnabled) target = pageTarget(v);
    else if (target == p && std::hypot(v.x, v.y) >= kMinimumFlingSpeed) physics = true;
    bool willDecelerate = physics || target != p;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
    // The delegate may have begun a new drag or an animated move during the call; that one is kept
    // and this release starts nothing.
    if (!willDecelerate || dragging || motion) {
        if (!dragging && !motion) showIndicators(false);
        return;
    }
    Motion m;
    // Set for page moves and spring-backs as well, so these also end with
    // scrollViewDidEndDecelerating.
    m.decelerate = true;
    m.from = p;
    m.to = target;
    m.velocity = v;
    m.startTime = currentTime();
    m.duration = kScrollAnimationDuration;
    motion = m;
    startMotion(physics, target, v);
}

// Motion

void ScrollView::startMotion(bool physics, Point target, Point v)
{
    Motion& m = *motion;
    if (physics) {
        // Exponential slow-down: speed v * r^(1000 t); travel v * k * (1 - r^(1000 t)).
        double r = std::clamp(decelerationRate, 0.5, 0.9999);
        double speed = std::max(std::abs(v.x), std::abs(v.y));
        // Time until the speed has dropped to kRestSpeed. At rate 0.998 and 1000 points per
        // second, this is ln(0.005) / (1000 ln 0.998), about 2.65 s, and the travel below comes to
        // about 497 points.
        m.duration = std::log(kRestSpeed / speed) / (1000 * std::log(r));
        double k = -1 / (1000 * std::log(r));
        double f = 1 - std::pow(r, 1000 * m.duration);
        m.to = clamped({m.from.x + v.x * k * f, m.from.y + v.y * k * f});
        m.velocity = v;
    } else {
        // Zero velocity is how stepMotion tells an eased move to a target from a momentum one.
        m.velocity = {};
        m.to = target;
    }
    decelerating = m.decelerate;
    showIndicators(true);
    if (timer) timer->invalidate();
    // The timer holds the view weakly, so a running motion does not keep it alive.
    std::weak_ptr<View> weak = sharedFromThis();
    timer = fnd::Timer::scheduled(
        kFrameInterval, fnd::Repeats::Yes,
        [weak](fnd::Timer&) {
            if (auto v = weak.lock()) static_cast<ScrollView&>(*v).stepMotion();
        },
        fnd::RunLoopMode::Common);
}

void ScrollView::stepMotion()
{
    if (!motion) return;
    auto keep = sharedFromThis();
    Motion m = *motion;
    double t = currentTime() - m.startTime;
    bool done = t >= m.duration;
    // The default is the exact target, so a late last frame still lands on it.
    Point p = m.to;
    if (!done && m.velocity != Point{}) {
        double r = std::clamp(decelerationRate, 0.5, 0.9999);
        double k = -1 / (1000 * std::log(r));
        double f = 1 - std::pow(r, 1000 * t);
        p = clamped({m.from.x + m.velocity.x * k * f, m.from.y + m.velocity.y * k * f});
        // The target was clamped as well, so the two match early only when the edges cut the
        // travel short. A diagonal fling that hits one edge goes on along the other axis.
        done = p == m.to; // stopped at an edge
    } else if (!done) {
        double u = easeOut(t / m.duration);
        p = {m.from.x + (m.to.x - m.from.x) * u, m.from.y + (m.to.y - m.from.y) * u};
    }
    if (done) {
        // Cleared before setBounds, so that a motion started from a did-scroll call is not wiped
        // out here.
        motion.reset();
        if (timer) timer->invalidate();
        timer.reset();
        decelerating = false;
    }
    setBounds(Rect(p, bounds().size));
    if (!done) return;
    if (!dragging) showIndicators(false);
    if (m.decelerate)
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::stopMotion()
{
    if (timer) timer->invalidate();
    timer.reset();
    motion.reset();
    decelerating = false;
}

// Wheel

bool ScrollView::scrollWheel(const WheelEvent& e)
{
    if (!scrollEnabled) return false;
    auto keep = sharedFromThis();
    if (e.phase == WheelPhase::Ended) {
        // An end without a burst, for example after events this view passed up, is not reported as
        // a drag.
        if (!wheeling) return false;
        wheeling = false;
        dragging = false;
        showIndicators(false);
        if (auto d = delegate()) d->scrollViewDidEndDragging(*this, false);
        return true;
    }
    double wx = e.dx, wy = e.dy;
    // Shift turns a vertical wheel sideways, as desktop programs do.
    if (e.hasModifier(ModShift) && wx == 0) std::swap(wx, wy);
    double dx = canScrollHorizontally() ? wx : 0;
    double dy = canScrollVertically() ? wy : 0;
    // Returns false when nothing is left along an axis this view can scroll.
    if (dx == 0 && dy == 0) return false;
    if (dragging && !wheeling) return true; // a finger has it
    if (!wheeling) {
        stopMotion();
        wheeling = true;
        dragging = true;
        showIndicators(true);
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    }
    Point p = contentOffset();
    // Clamped at the edges, so the wheel never bounces.
    setBounds(Rect(clamped({p.x + dx, p.y + dy}), bounds().size));
    return true;
}

// Indicators

void ScrollView::showIndicators(bool on)
{
    // Makes the indicator view on first use and afterwards only hides or shows it.
    auto one = [&](std::shared_ptr<View>& v, bool wanted) {
        if (!wanted) {
            if (v) v->setHidden(true);
            return;
        }
        if (!v) {
            v = std::make_shared<View>();
            v->setUserInteractionEnabled(false);
            v->setBackgroundColor(Color::gray(0, 0.35));
            v->layer().setCornerRadius(kIndicatorWidth / 2);
        }
        // Subviews added since the last time would cover the indicator, so it is raised again.
        if (v->superview() != this) addSubview(v);
        else bringSubviewToFront(v.get());
        v->setHidden(false);
    };
    Rect b = bounds();
    // Always-bounce does not count here: content that fits gets no indicator.
    one(verticalIndicator, on && showsVerticalScrollIndicator && content.height > b.height());
    one(horizontalIndicator, on && showsHorizontalScrollIndicator && content.width > b.width());
    placeIndicators();
}

// Indicators are subviews and would scroll away with the content, so their frames are moved along
// with the bounds on every change of offset.
void ScrollView::placeIndicators()
{
    Rect b = bounds();
    auto length = [](double visible, double total) {
        return std::max(kIndicatorMinLength, visible * visible / total);
    };
    if (verticalIndicator && !verticalIndicator->isHidden() && content.height > b.height()) {
        // A view 404 high over content of 1600 has a 400 track and a length of 400 * 400 / 1600 =
        // 100, leaving 300 to travel. Halfway down, the indicator sits 150 below the start of the
        // track.
        double len = length(b.height() - 2 * kIndicatorInset, content.height);
        // During a bounce the offset leaves its range; the clamp keeps the indicator within the
        // track.
        double share = std::clamp(b.y() / (content.height - b.height()), 0.0, 1.0);
        double travel = b.height() - 2 * kIndicatorInset - len;
        verticalIndicator->setFrame(Rect(b.maxX() - kIndicatorInset - kIndicatorWidth,
                                         b.y() + kIndicatorInset + travel * share,
                                         kIndicatorWidth, len));
    }
    if (horizontalIndicator && !horizontalIndicator->isHidden() && content.width > b.width()) {
        double len = length(b.width() - 2 * kIndicatorInset, content.width);
        double share = std::clamp(b.x() / (content.width - b.width()), 0.0, 1.0);
        double travel = b.width() - 2 * kIndicatorInset - len;
        horizontalIndicator->setFrame(Rect(b.x() + kIndicatorInset + travel * share,
                                           b.maxY() - kIndicatorInset - kIndicatorWidth, len,
                                           kIndicatorWidth));
    }
}

} // namespace ui
