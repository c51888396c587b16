/*
 * Folds a waveform's channels into one list of peaks for the plot; points past a short channel's
 * end keep the other channels' largest value, or 0.
 */
#include "Common/VxWavePlotView.h"

#include "media/WaveformReader.h"

#include <algorithm>

void VxWavePlotView::showWaveform(const media::Waveform& waveform)
{
    std::vector<float> peaks(waveform.points(), 0.0f);
    for (const auto& channel : waveform.peaks)
        for (size_t i = 0; i < peaks.size() && i < channel.size(); ++i)
            peaks[i] = std::max(peaks[i], channel[i]);
    setPeaks(std::move(peaks));
}
