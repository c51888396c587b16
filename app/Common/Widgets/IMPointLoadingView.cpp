/*
 * Spins a loading image by stepping its rotation from a repeating timer. Starting schedules the
 * timer and shows the view, each tick turns the image one step further, and stopping hides the
 * view and drops the timer.
 */
#include "Common/Widgets/IMPointLoadingView.h"

#include "foundation/RunLoop.h"
#include "foundation/Timer.h"
#include "ui/Image.h"

#include <numbers>

IMPointLoadingView::~IMPointLoadingView()
{
    if (animationTimer) animationTimer->invalidate();
}

std::shared_ptr<IMPointLoadingView> IMPointLoadingView::viewWithPointLoading()
{
    return std::make_shared<IMPointLoadingView>(ui::Image::named("common_point_loading"));
}

void IMPointLoadingView::startAnimating()
{
    if (animationTimer) {
        animationTimer->invalidate();
        animationTimer.reset();
    }
    // The timer holds the view, as a running spinner keeps itself alive until stopped.
    auto self = std::static_pointer_cast<IMPointLoadingView>(sharedFromThis());
    animationTimer = fnd::Timer::scheduled(
        0.1, fnd::Repeats::Yes, [self](fnd::Timer& t) { self->timerEventFunc(t); },
        fnd::RunLoopMode::Default);
    animationTimer->fire();
    setHidden(false);
}

void IMPointLoadingView::stopAnimating()
{
    setHidden(true);
    if (animationTimer) {
        // The view holds the timer and the timer's closure holds the view, so dropping the timer
        // here also breaks that cycle.
        animationTimer->invalidate();
        animationTimer.reset();
    }
}

void IMPointLoadingView::timerEventFunc(fnd::Timer&)
{
    angle += std::numbers::pi / 4;
    // The small tolerance absorbs rounding in the running sum, so the eighth step of pi/4 wraps to
    // 0 even if it lands just under 2*pi.
    if (angle >= 2 * std::numbers::pi - 1e-9) angle = 0;
    setTransform(ui::Transform::rotation(angle));
}
