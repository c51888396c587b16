#pragma once

namespace ui {

// Whether editing text brings up a keyboard drawn over the lower part of the window, as on a
// touch screen. A desktop is typed on with its own keyboard, so here it never does; views that
// would make room for such a keyboard ask this first. Main thread only.
bool onScreenKeyboardShown();

// Tests of the room those views make: pretend editing shows one (until set back to false).
void setOnScreenKeyboardForTesting(bool shown);

} // namespace ui
