#pragma once

#include "ui/View.h"

#include <functional>
#include <vector>

namespace ui {

// Control states, combinable; Normal is none of them.
enum ControlState : unsigned {
    StateNormal = 0,
    StateHighlighted = 1,
    StateDisabled = 2,
    StateSelected = 4,
};

enum ControlEvent : unsigned {
    TouchDown = 1 << 0,
    TouchDragInside = 1 << 2,
    TouchDragOutside = 1 << 3,
    TouchUpInside = 1 << 6,
    TouchUpOutside = 1 << 7,
    TouchCancel = 1 << 8,
    ValueChanged = 1 << 12,
    EditingDidBegin = 1 << 16,
    EditingChanged = 1 << 17,
    EditingDidEnd = 1 << 18,
    EditingDidEndOnExit = 1 << 19,
    AllTouchEvents = 0x0fff,
};

// A view that tracks a touch and sends events to its targets: touch-down, drags, touch-up
// inside or outside, cancel. Its own tap beats tap recognisers of its ancestors.
class Control : public View
{
public:
    using Action = std::function<void(Control& sender)>;
    using View::View;

    // Calls action for any of events; the id removes it again.
    int addTarget(unsigned events, Action action);
    void removeTarget(int id);
    void removeAllTargets(unsigned events = ~0u);
    void sendActions(unsigned event);
    bool hasTargets(unsigned event) const;

    bool isEnabled() const { return enabled; }
    void setEnabled(bool e);
    bool isSelected() const { return selected; }
    void setSelected(bool s);
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool h);
    bool isTracking() const { return tracking; }
    unsigned state() const;
    // Called when enabled, selected or highlighted changed.
    virtual void stateDidChange() {}

    bool acceptsTouches() const override;
    void touchesBegan(const Touches& t) override;
    void touchesMoved(const Touches& t) override;
    void touchesEnded(const Touches& t) override;
    void touchesCancelled(const Touches& t) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& g) override;

    // Hooks for subclasses (sliders...): return false from begin to ignore the touch.
    virtual bool beginTracking(const Touch&) { return true; }
    virtual bool continueTracking(const Touch&) { return true; }
    virtual void endTracking(const Touch*) {}

    // A touch still counts as inside this far outside the bounds.
    static constexpr double kTrackingSlop = 70;

private:
    bool isInsideForTracking(const Touch& t) const;
    struct Target
    {
        int id;
        unsigned events;
        Action action;
    };
    std::vector<Target> targets;
    int nextId = 1;
    bool enabled = true;
    bool selected = false;
    bool highlighted = false;
    bool tracking = false;
    bool wasInside = false;
};

} // namespace ui
