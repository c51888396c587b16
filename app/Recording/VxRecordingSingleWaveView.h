#pragma once

#include "ui/View.h"

enum class WaveSide
{
    left,
    right,
};

// One quarter-ring level meter. The rings are centred on the view's lower corner that faces
// the other meter (bottom right for the left meter), so two meters side by side form a half
// ring. `volumeGain` 100 fills the band; more draws rings beyond it. Main thread only.
class VxRecordingSingleWaveView : public ui::View
{
public:
    VxRecordingSingleWaveView(WaveSide side, const ui::Rect& frame);

    void draw(ui::GraphicsContext& g, const ui::Rect& dirty) override;

    // Rings a meter `width` wide shows for a gain: none at 0 and below.
    static int ringCount(double width, double gain);

    WaveSide side;
    // Written by the owner, which then calls setNeedsDisplay().
    double volumeGain = 0;
};
