#pragma once

#include "foundation/RunLoop.h"

#include <chrono>
#include <functional>
#include <thread>

// Work on other threads (encoders, servers, file readers) takes real time whatever the
// virtual clock does: runs the main queue, virtual time standing still, until done() holds
// or `seconds` of real time have passed. Returns done().
inline bool runMainQueueUntil(const std::function<bool()>& done, double seconds = 60)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        fnd::RunLoop::main().pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
