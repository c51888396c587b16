#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>

namespace ui {

// An action (of a gesture recogniser or a control) that calls a method of a view, holding the
// view weakly: it does nothing once the view is gone, and a view's own recognisers and
// controls never keep it alive.
template <typename V, typename Arg>
std::function<void(Arg&)> weakTarget(V& view, void (V::*method)(Arg&))
{
    std::weak_ptr<View> weak = view.sharedFromThis();
    return [weak, method](Arg& arg) {
        if (auto v = weak.lock()) (static_cast<V&>(*v).*method)(arg);
    };
}

} // namespace ui
