#pragma once

#include "ui/View.h"

namespace ui {

// The sample's input part: a name field and a scrolling list of rows in the area given.
void addSampleInputViews(View& screen, const Rect& area);

enum SampleInputTag : long { SampleTextField = 110, SampleList = 111 };

} // namespace ui
