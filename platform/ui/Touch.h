#pragma once

#include "ui/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// How far (points) a touch may move and still count as a tap; a drag starts beyond it.
inline constexpr double kTouchSlop = 10;

// One finger (or the mouse) from touch-down to lift-off. Locations are kept in window
// coordinates and converted on request.
class Touch
{
public:
    int identifier = 0;
    TouchPhase phase = TouchPhase::Began;
    double timestamp = 0;
    int tapCount = 1;
    // The view hit at touch-down; the touch goes to it until it ends.
    std::shared_ptr<View> view;
    Window* window = nullptr;
    Point windowLocation;
    Point previousWindowLocation;
    Point startWindowLocation;
    // Whether a recogniser cancelled delivery of this touch to its view.
    bool cancelledForView = false;
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers;

    // Location in a view's coordinates (null: the window's).
    Point locationIn(const View* v) const;
    Point previousLocationIn(const View* v) const;
};

using Touches = std::vector<std::shared_ptr<Touch>>;

} // namespace ui
