#pragma once

#include "foundation/Dispatch.h"

#include <functional>
#include <memory>

namespace ui {

// Runs fn with the view on a later turn of the main run loop; the view is held weakly, so
// nothing happens once it is gone.
template <typename V>
void runLater(const std::shared_ptr<V>& view, std::function<void(V&)> fn)
{
    std::weak_ptr<V> weak = view;
    fnd::mainQueue().async([weak, fn = std::move(fn)] {
        if (auto v = weak.lock()) fn(*v);
    });
}

// The same after a delay in seconds (on fnd::now(), so virtual in tests).
template <typename V>
void runAfter(double seconds, const std::shared_ptr<V>& view, std::function<void(V&)> fn)
{
    std::weak_ptr<V> weak = view;
    fnd::mainQueue().asyncAfter(seconds, [weak, fn = std::move(fn)] {
        if (auto v = weak.lock()) fn(*v);
    });
}

} // namespace ui
