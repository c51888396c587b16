/*
 * Fills the plot from a waveform summary at screen resolution, asking for at least one point even
 * when the view has no width yet.
 */
#include "Common/Widgets/VxWavePlotView.h"

#include "media/WaveformSummary.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cmath>

void VxWavePlotView::showWaveform(const media::WaveformSummary& summary)
{
    const double pixels = std::ceil(bounds().width() * ui::Screen::main().scale());
    totalTime = summary.duration();
    setPeaks(summary.peaks(0, totalTime, int(std::clamp(pixels, 1.0, 1e6))));
}
