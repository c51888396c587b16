#pragma once

#include <memory>

namespace fnd {

// The one process-wide instance of T, made on first use (safe from any thread) and kept until
// the process ends. T needs a default constructor reachable from here (befriend fnd::sharedInstance).
template <typename T>
const std::shared_ptr<T>& sharedInstance()
{
    static const std::shared_ptr<T>* instance = new std::shared_ptr<T>(new T());
    return *instance;
}

} // namespace fnd
