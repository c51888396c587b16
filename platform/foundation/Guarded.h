#pragma once

#include "foundation/Log.h"

#include <exception>
#include <string>

// Inside the foundation library only.
namespace fnd::detail {

// Runs a block handed to a queue, timer or observer; an exception it throws ends there with a
// console line instead of ending the process.
template <typename F>
void runGuarded(const char* where, F&& block)
{
    try {
        block();
    } catch (const std::exception& e) {
        log(std::string(where) + ": a block threw: " + e.what());
    } catch (...) {
        log(std::string(where) + ": a block threw");
    }
}

} // namespace fnd::detail
