#include "EditAudio/VxToolbarColumn.h"

#include "ui/Layer.h"
#include "ui/Path.h"

#include <algorithm>

void VxToolbarColumn::setHiddenAbove(double y)
{
    y = std::max(0.0, y);
    if (y == hiddenTop) return;
    hiddenTop = y;
    // The column grows as lanes come: the mask reaches far below any height it gets.
    constexpr double below = 1e6;
    if (y > 0)
        layer().setMask(ui::Path::rect(ui::Rect(0, y, bounds().width(), below)));
    else
        layer().setMask(std::nullopt);
}

bool VxToolbarColumn::pointInside(ui::Point p) const
{
    return p.y >= hiddenTop && View::pointInside(p);
}
