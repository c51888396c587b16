/*
 * Turns a gain into a row of images: the view's width gives the number of blocks, the gain gives
 * how many of them are lit, and draw() paints from those two numbers.
 */
#include "Recording/VxRecordingLineWaveView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

VxRecordingLineWaveView::VxRecordingLineWaveView(std::string text, const ui::Rect& frame)
    : ui::View(frame), title(std::move(text)),
      progressImg(ui::Image::named("rec_wave_progress_block")),
      backgroundImg(ui::Image::named("rec_wave_bg_block")), titleLine(title, ui::Font::system(12))
{
    setBackgroundColor(ui::Color::clear());
}

int VxRecordingLineWaveView::blockCount(double viewWidth)
{
    const double bar = std::trunc(viewWidth - kTitleWidth);
    // Too narrow for one block (the width's whole part within ±8): none.
    if (!(bar > kBlockSize) && !(bar < -kBlockSize)) return 0;
    // A bar below -8 gets past the check above, so max() turns its negative count into 0.
    return std::max(0, int(bar) / int(kBlockStep));
}

int VxRecordingLineWaveView::litBlocks(double viewWidth, float gain)
{
    // The clamp keeps the cast to int defined for huge gains.
    const int percent = std::isfinite(gain) ? int(std::clamp(gain, -1e6f, 1e6f)) : 0;
    const int n = blockCount(viewWidth);
    // A width of 105 gives 90 / 9 = 10 blocks; a gain of 55 lights 5.
    return std::clamp(int(int64_t(n) * percent / 100), 0, n);
}

void VxRecordingLineWaveView::draw(ui::GraphicsContext& g, const ui::Rect&)
{
    g.drawText(titleLine, {0, 0}, colorFromHex("#FEFEFF"));
    const int n = blockCount(bounds().width());
    const int lit = litBlocks(bounds().width(), volumeGain);
    for (int i = 0; i < n; ++i) {
        const auto& image = i < lit ? progressImg : backgroundImg;
        if (image) g.drawImage(*image, {kTitleWidth + kBlockStep * i, 4, kBlockSize, kBlockSize});
    }
}
