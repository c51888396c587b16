#pragma once

#include "ui/plot/WaveformPlotView.h"

namespace media {
struct Waveform;
}

// The waveform plot of the pages that draw a play line over it: carries the shown file's
// duration and the play position.
class VxWavePlotView : public ui::WaveformPlotView
{
public:
    using WaveformPlotView::WaveformPlotView;

    // Plots the waveform's loudest channel at each point.
    void showWaveform(const media::Waveform& waveform);

    double totalTime = 1;
    double currentPlayTime = 0;
};
