#pragma once

#include "foundation/Singleton.h"
#include "foundation/Timer.h"

#include <cstdint>
#include <functional>
#include <memory>

// Polls the server for new messages every 300 seconds, the first time as soon as it is made.
// Main thread only.
class VxHttpScheduleService
{
public:
    static constexpr double pollInterval = 300;

    // The one instance, made on first use; making it starts the timer and polls once.
    static const std::shared_ptr<VxHttpScheduleService>& shared();

    ~VxHttpScheduleService();

    // The timer's action.
    void pollMessages();

    // Runs at every poll. FIXME: the message request joins with the message centre; until then
    // a poll only counts.
    std::function<void()> onPoll;
    int64_t pollCount() const { return polls; }
    const std::shared_ptr<fnd::Timer>& timer() const { return pollTimer; }

private:
    friend const std::shared_ptr<VxHttpScheduleService>&
    fnd::sharedInstance<VxHttpScheduleService>();
    VxHttpScheduleService();
    std::shared_ptr<fnd::Timer> pollTimer;
    int64_t polls = 0;
};
