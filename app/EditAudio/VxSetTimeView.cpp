/*
 * Keeps two time steppers from crossing: a step on one stores its new time, moves the other's
 * bound and then calls the matching closure. setTimes creates the steppers when needed and sets
 * their values and bounds afresh.
 */
#include "EditAudio/VxSetTimeView.h"

#include "EditAudio/VxChangeTimeView.h"

using ui::Rect;

void VxSetTimeView::setTimes(double start, double end, double duration)
{
    makeSteppers();
    startTime = start;
    endTime = end;
    startTimeView->setCurrentMsTime(start);
    startTimeView->setMaxMsTime(end);
    endTimeView->setCurrentMsTime(end);
    endTimeView->setMinMsTime(start + 0.001);
    endTimeView->setMaxMsTime(duration);
}

void VxSetTimeView::makeSteppers()
{
    // Later calls keep the existing steppers and their closures.
    if (startTimeView) return;
    const double half = bounds().width() / 2, H = bounds().height();
    // Leaves a gap of 10 in the middle: a width of 300 gives two steppers of 145, at 0 and 155.
    startTimeView = ui::make<VxChangeTimeView>("Start", Rect(0, 0, half - 5, H));
    endTimeView = ui::make<VxChangeTimeView>("End", Rect(half + 5, 0, half - 5, H));
    std::weak_ptr<View> weak = sharedFromThis();
    auto forward = [weak](void (VxSetTimeView::*changed)(double)) {
        return [weak, changed](double t) {
            if (auto v = weak.lock()) (static_cast<VxSetTimeView&>(*v).*changed)(t);
        };
    };
    startTimeView->addClosure = startTimeView->reduClosure = forward(&VxSetTimeView::startChanged);
    endTimeView->addClosure = endTimeView->reduClosure = forward(&VxSetTimeView::endChanged);
    addSubview(startTimeView);
    addSubview(endTimeView);
}

void VxSetTimeView::startChanged(double t)
{
    startTime = t;
    // A step down is allowed from the bound, so the end can reach the start but not pass it.
    endTimeView->setMinMsTime(t + 0.001);
    if (changeStartTimeClosure) changeStartTimeClosure(t);
}

void VxSetTimeView::endChanged(double t)
{
    endTime = t;
    // The bound moves before the closure runs, so a handler finds both steppers already in step.
    startTimeView->setMaxMsTime(t);
    if (changeEndTimeClosure) changeEndTimeClosure(t);
}
