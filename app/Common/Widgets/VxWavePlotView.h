#pragma once

#include "ui/plot/WaveformPlotView.h"

namespace media {
class WaveformSummary;
}

// The waveform plot of the pages that draw a play line over it: carries the shown file's
// duration and the play position.
class VxWavePlotView : public ui::WaveformPlotView
{
public:
    using WaveformPlotView::WaveformPlotView;

    // Plots the whole file, one point a pixel of the current width, and takes its duration.
    // Main thread only.
    void showWaveform(const media::WaveformSummary& summary);

    double totalTime = 1;
    double currentPlayTime = 0;
};
