#pragma once

#include "ui/View.h"

#include <memory>

namespace ui {

// A screen that shows what the view layer draws and how it takes input: labels in Latin and
// Chinese, buttons with images and a tap counter, pictures, layer effects. Shown by the
// program until the app's own screens replace it, and rendered by a test.
std::shared_ptr<View> makeSampleScreen(const Rect& frame);

// Tags of the sample's views that tests reach for.
enum SampleTag : long { SampleCounterLabel = 100, SampleTapButton = 101, SampleResetButton = 102 };

} // namespace ui
