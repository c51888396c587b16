#pragma once

#include "ui/View.h"

// A column of lane toolbars beside the timeline. It scrolls with the lanes, under the ruler,
// which stays at the top of the visible lanes; so it shows and takes touches only below a
// line that follows the ruler. Main thread only.
class VxToolbarColumn : public ui::View
{
public:
    using View::View;

    // Nothing above `y` (the column's coordinates) shows or takes touches; 0 or less shows all.
    void setHiddenAbove(double y);

    bool pointInside(ui::Point p) const override;

private:
    double hiddenTop = 0;
};
