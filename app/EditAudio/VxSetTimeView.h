#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>

class VxChangeTimeView;

// A start and an end time with a millisecond stepper for each: the start stays at or below the
// end, the end between the start and the duration. Main thread only.
class VxSetTimeView : public ui::View
{
public:
    using View::View;

    double startTime = 0;
    double endTime = 0;
    std::shared_ptr<VxChangeTimeView> startTimeView;
    std::shared_ptr<VxChangeTimeView> endTimeView;
    // Receive the new time in seconds after each step of the start / end stepper.
    std::function<void(double)> changeStartTimeClosure;
    std::function<void(double)> changeEndTimeClosure;

    // Shows the two times (seconds) of a range within 0...duration; makes the steppers on
    // first use, side by side.
    void setTimes(double start, double end, double duration);

private:
    void makeSteppers();
    void startChanged(double t);
    void endChanged(double t);
};
