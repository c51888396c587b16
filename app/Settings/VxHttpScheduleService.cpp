#include "Settings/VxHttpScheduleService.h"

const std::shared_ptr<VxHttpScheduleService>& VxHttpScheduleService::shared()
{
    return fnd::sharedInstance<VxHttpScheduleService>();
}

VxHttpScheduleService::VxHttpScheduleService()
{
    // The service lives for the whole process, so the timer may hold a plain pointer.
    pollTimer = fnd::Timer::scheduled(
        pollInterval, fnd::Repeats::Yes, [this](fnd::Timer&) { pollMessages(); },
        fnd::RunLoopMode::Default);
    pollTimer->fire();
}

VxHttpScheduleService::~VxHttpScheduleService()
{
    if (pollTimer) pollTimer->invalidate();
}

void VxHttpScheduleService::pollMessages()
{
    ++polls;
    if (onPoll) onPoll();
}
