#pragma once

#include "ui/Image.h"
#include "ui/TextLine.h"
#include "ui/View.h"

#include <memory>
#include <string>

// A level bar: a short title at the left, then a row of 8-point blocks, lit from the left for
// the percentage `volumeGain` (0 and below none, 100 and above all). Main thread only.
class VxRecordingLineWaveView : public ui::View
{
public:
    VxRecordingLineWaveView(std::string title, const ui::Rect& frame);

    void draw(ui::GraphicsContext& g, const ui::Rect& dirty) override;

    // Blocks that fit a bar of the view's width, and how many of them a gain lights.
    static int blockCount(double viewWidth);
    static int litBlocks(double viewWidth, float gain);

    static constexpr double kTitleWidth = 15;
    static constexpr double kBlockSize = 8;
    static constexpr double kBlockStep = 9;

    std::string title;
    std::shared_ptr<ui::Image> progressImg;
    std::shared_ptr<ui::Image> backgroundImg;
    // Written by the owner, which then calls setNeedsDisplay().
    float volumeGain = 0;

private:
    ui::TextLine titleLine;
};
