#pragma once

#include "foundation/Timer.h"
#include "ui/Control.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class View;
} // namespace ui
class VxWavePlotView;

// The play button, waveform and play line that the player bar and the tool items' result strips
// share, and their repeating 0.2 s play timer. Main thread only.
namespace VxEffectsStrip {

// 40 x 40 at x 10, "bgm_play" / "bgm_stop" (selected), `action` on touch-up inside.
std::shared_ptr<ui::Button> makePlayButton(std::function<void(ui::Control&)> action);
// The buffer plot, gain 1, colour "4c96a9" on black.
std::shared_ptr<VxWavePlotView> makeWaveView(const ui::Rect& frame);
// 1 x 30, "#DB3F3F", corner radius 0.5.
std::shared_ptr<ui::View> makePlayLine();
// Reads the file's waveform into the view; false when it gives none.
bool showWaveform(VxWavePlotView& view, const std::string& path, double totalTime);
// A repeating 0.2 s timer, fired at once, that calls `tick` on the view while it lives.
template <typename V> std::shared_ptr<fnd::Timer> startTimer(V& owner, void (V::*tick)())
{
    std::weak_ptr<ui::View> weak = owner.sharedFromThis();
    auto timer = fnd::Timer::scheduled(0.2, fnd::Repeats::Yes, [weak, tick](fnd::Timer& t) {
        auto v = weak.lock();
        if (!v) return t.invalidate();
        (static_cast<V&>(*v).*tick)();
    });
    return timer;
}

} // namespace VxEffectsStrip
