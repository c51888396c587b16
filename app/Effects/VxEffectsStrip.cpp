/*
 * Makes the button, plot and line of a play strip, and fills a plot from a file's waveform. The
 * makers return views without a parent, so the caller places, adds and keeps them.
 */
#include "Effects/VxEffectsStrip.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxWavePlotView.h"

#include "foundation/Log.h"
#include "media/WaveformSummary.h"
#include "ui/Button.h"
#include "ui/Image.h"

namespace VxEffectsStrip {

std::shared_ptr<ui::Button> makePlayButton(std::function<void(ui::Control&)> action)
{
    // The origin is a starting value; the player bar sets its own frame to centre the button.
    auto b = std::make_shared<ui::Button>(ui::Rect(10, 0, 40, 40));
    b->setImage(ui::Image::named("bgm_play"), ui::StateNormal);
    b->setImage(ui::Image::named("bgm_stop"), ui::StateSelected);
    b->addTarget(ui::TouchUpInside, std::move(action));
    return b;
}

std::shared_ptr<VxWavePlotView> makeWaveView(const ui::Rect& frame)
{
    auto w = std::make_shared<VxWavePlotView>(frame);
    w->setGain(1.0);
    w->setColor(colorFromHex("4c96a9"));
    w->setBackgroundColor(colorFromHex("#000000"));
    w->currentPlayTime = 0;
    return w;
}

std::shared_ptr<ui::View> makePlayLine()
{
    auto line = std::make_shared<ui::View>(ui::Rect(0, 0, 1, 30));
    line->setBackgroundColor(colorFromHex("#DB3F3F"));
    line->layer().setCornerRadius(0.5);
    return line;
}

bool showWaveform(VxWavePlotView& view, const std::string& path, double totalTime)
{
    auto summary = media::WaveformSummary::load(path);
    // The load can fail, or succeed and still hold no summary. Either way the view is left as it
    // was.
    if (!summary || !summary.value()) {
        fnd::log("loadWaveform failed: " + path);
        return false;
    }
    view.showWaveform(*summary.value());
    fnd::log("loadWaveform bufferSize=" + std::to_string(view.peaks().size()));
    // The length comes from the caller, not from the summary, and is set before the redraw is
    // requested.
    view.totalTime = totalTime;
    view.setNeedsDisplay();
    return true;
}

} // namespace VxEffectsStrip
