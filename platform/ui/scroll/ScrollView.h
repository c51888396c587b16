#pragma once

#include "ui/View.h"

#include <memory>
#include <optional>

namespace fnd {
class Timer;
}

namespace ui {

class ScrollView;
class PanGestureRecognizer;

// What a scroll view tells its delegate. Did-scroll comes for every change of the offset,
// also for offsets set in code.
class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
};

// Shows a part of a larger content: the content offset is the origin of the bounds. Dragged
// by its pan recogniser (the main run loop is in its tracking mode while a drag lasts), moved
// on by its momentum after a flick, springs back when dragged past an edge (bounce), scrolled
// by the mouse wheel (a wheel burst counts as a drag without momentum; with Shift held a
// vertical wheel scrolls sideways), and moved in code
// directly or animated. A drag that starts along an axis the view cannot scroll is left to
// the recognisers of outer views. Clips its content. Main thread only.
class ScrollView : public View
{
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Size contentSize() const { return content; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    // Animated: moves there over kScrollAnimationDuration, with did-scroll on every frame.
    void setContentOffset(Point p, bool animated = false);
    // The largest offset that shows content to the edge (never negative).
    Point maximumContentOffset() const;

    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { scrollDelegate = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return scrollDelegate.lock(); }

    bool isScrollEnabled() const { return scrollEnabled; }
    void setScrollEnabled(bool e);
    bool bounces = true;
    // Bounce (and take drags) along an axis even when the content fits.
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    // Stops on multiples of the bounds size.
    bool pagingEnabled = false;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    // Share of the speed kept per millisecond while decelerating.
    double decelerationRate = 0.998;

    bool isDragging() const { return dragging; }
    bool isDecelerating() const { return decelerating; }
    // Whether the content can move along the axis (content larger, or bouncing always).
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    PanGestureRecognizer& panGestureRecognizer() const { return *pan; }

    void setBounds(const Rect& b) override;
    bool scrollWheel(const WheelEvent& e) override;
    void layoutSubviews() override;

    static constexpr double kScrollAnimationDuration = 0.3;
    // Below this speed (points per second) a released drag does not decelerate.
    static constexpr double kMinimumFlingSpeed = 50;

protected:
    // Runs when the offset changed, before the delegate hears of it (subclasses lay out the
    // rows that came into view).
    virtual void contentOffsetDidChange() {}
    // Whether the last touch-down stopped a moving content (a tap then selects nothing).
    bool touchStoppedScrolling() const { return stoppedByTouch; }

private:
    friend class ScrollPanRecognizer;
    void touchWentDown();
    void handlePan();
    void endDrag(Point velocity);
    Point clamped(Point p) const;
    Point pageTarget(Point velocity) const;
    void startMotion(bool decelerate, Point target, Point velocity);
    void stepMotion();
    void stopMotion();
    void showIndicators(bool on);
    void placeIndicators();

    Size content;
    std::weak_ptr<ScrollViewDelegate> scrollDelegate;
    std::shared_ptr<PanGestureRecognizer> pan;
    bool scrollEnabled = true;
    bool dragging = false;
    bool decelerating = false;
    bool wheeling = false;
    bool trackingMode = false;
    bool stoppedByTouch = false;
    Point dragStart;

    // A deceleration (from a velocity) or an animation (to a target) moving the offset.
    struct Motion
    {
        bool decelerate = false;
        double startTime = 0;
        Point from;
        Point to;
        Point velocity;
        double duration = 0;
    };
    std::optional<Motion> motion;
    std::shared_ptr<fnd::Timer> timer;
    std::shared_ptr<View> verticalIndicator;
    std::shared_ptr<View> horizontalIndicator;
};

} // namespace ui
