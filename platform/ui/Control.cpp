/*
 * Turns touches delivered to a view into control events and calls the targets registered for them.
 * A touch is followed from touchesBegan until it ends, is cancelled or continueTracking declines
 * it; the tracking flag marks that span, and the later touch handlers do nothing outside it. The
 * state setters call stateDidChange and ask for a redraw only when the value really differs.
 */
#include "ui/Control.h"

#include "ui/gestures/TapGestureRecognizer.h"

#include <algorithm>

namespace ui {

int Control::addTarget(unsigned events, Action action)
{
    int id = nextId++;
    targets.push_back({id, events, std::move(action)});
    return id;
}

void Control::removeTarget(int id)
{
    std::erase_if(targets, [&](auto& t) { return t.id == id; });
}

void Control::removeAllTargets(unsigned events)
{
    // A target may listen for several events: one added for TouchDown | TouchUpInside keeps
    // TouchDown when only TouchUpInside is cleared, and goes once no bit is left.
    for (auto& t : targets) t.events &= ~events;
    std::erase_if(targets, [](auto& t) { return t.events == 0; });
}

bool Control::hasTargets(unsigned event) const
{
    return std::any_of(targets.begin(), targets.end(), [&](auto& t) { return t.events & event; });
}

void Control::sendActions(unsigned event)
{
    auto keep = sharedFromThis(); // an action may remove this control
    // Copied out first, because an action may add or remove targets while the loop runs. An action
    // removed by an earlier one in the same round is still called.
    std::vector<Action> due;
    for (auto& t : targets)
        if (t.events & event) due.push_back(t.action);
    for (auto& a : due)
        if (a) a(*this);
}

unsigned Control::state() const
{
    unsigned s = StateNormal;
    if (highlighted) s |= StateHighlighted;
    if (!enabled) s |= StateDisabled;
    if (selected) s |= StateSelected;
    return s;
}

void Control::setEnabled(bool e)
{
    if (e == enabled) return;
    enabled = e;
    // Written directly rather than through setHighlighted, so one stateDidChange covers both
    // changes.
    if (!e) highlighted = false;
    stateDidChange();
    setNeedsDisplay();
}

void Control::setSelected(bool s)
{
    if (s == selected) return;
    selected = s;
    stateDidChange();
    setNeedsDisplay();
}

void Control::setHighlighted(bool h)
{
    if (h == highlighted) return;
    highlighted = h;
    stateDidChange();
    setNeedsDisplay();
}

bool Control::acceptsTouches() const
{
    return enabled && View::acceptsTouches();
}

bool Control::isInsideForTracking(const Touch& t) const
{
    // A negative inset grows the rectangle: bounds of 100 x 40 at the origin accept x from -70 to
    // just under 170.
    return bounds().insetBy(-kTrackingSlop, -kTrackingSlop).contains(t.locationIn(this));
}

void Control::touchesBegan(const Touches& t)
{
    // Further touches are ignored while one is being tracked.
    if (tracking || t.empty() || !enabled) return;
    if (!beginTracking(*t.front())) return;
    tracking = true;
    wasInside = true;
    setHighlighted(true);
    sendActions(TouchDown);
}

void Control::touchesMoved(const Touches& t)
{
    if (!tracking || t.empty()) return;
    bool inside = isInsideForTracking(*t.front());
    if (inside != highlighted) setHighlighted(inside);
    wasInside = inside;
    sendActions(inside ? TouchDragInside : TouchDragOutside);
    // A declined touch stops without an up or cancel event.
    if (!continueTracking(*t.front())) {
        tracking = false;
        setHighlighted(false);
        endTracking(t.front().get());
    }
}

void Control::touchesEnded(const Touches& t)
{
    if (!tracking || t.empty()) return;
    tracking = false;
    // Actions run last, so they already see the control untracked and unhighlighted.
    bool inside = isInsideForTracking(*t.front());
    setHighlighted(false);
    endTracking(t.front().get());
    sendActions(inside ? TouchUpInside : TouchUpOutside);
}

void Control::touchesCancelled(const Touches&)
{
    if (!tracking) return;
    tracking = false;
    setHighlighted(false);
    // Null tells the hook that there is no final touch position.
    endTracking(nullptr);
    sendActions(TouchCancel);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& g)
{
    return !isTapOfAnotherView(*this, g);
}

} // namespace ui
