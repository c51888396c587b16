#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"

#include <functional>
#include <optional>

namespace ui {

class View;

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// Animates the changes a block makes to views' frames, bounds (and so scroll offsets), centres,
// alpha, transforms and background colours. Model values change at once, so a read right after
// sees the new value; the drawing moves from the old value over the duration, on the clock of
// fnd::now() (virtual in tests). completion(finished) runs once at the end, or with false when
// an animation of the same property replaces it. Main thread only.
void animate(double duration, const std::function<void()>& changes,
             std::function<void(bool finished)> completion = {},
             AnimationCurve curve = AnimationCurve::EaseInOut, double delay = 0);

// Changes made inside fn are not animated, even within an animation block.
void performWithoutAnimation(const std::function<void()>& fn);

class Animator
{
public:
    // Moves every animation to now (called by its timer and before drawing).
    static void tick();
    // Ends every running animation at its final value and runs the completions.
    static void finishAll();
    static size_t runningCount();
    // Stops the animations of a view where they are (model values stay).
    static void removeAnimations(View& v);

    // Used by View's setters.
    static bool isRecording();
    enum class Property { Center, Bounds, Alpha, Transform, Background };
    static void record(View& v, Property p, const Rect& from, const Rect& to);
    static void record(View& v, Property p, const Transform& from, const Transform& to);
    static void record(View& v, Property p, std::optional<Color> from, std::optional<Color> to);

    static Point presentedCenter(const View& v);
    static Rect presentedBounds(const View& v);
    static double presentedAlpha(const View& v);
    static Transform presentedTransform(const View& v);
    static std::optional<Color> presentedBackground(const View& v);
    static void viewDestroyed(View& v);
};

} // namespace ui

namespace ui {
// Seconds on the clock animations, touches and frame animations use.
double currentTime();
} // namespace ui
