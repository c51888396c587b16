#pragma once

#include "ui/dialogs/ProgressHud.h"

#include <memory>
#include <string>

namespace ui {

class Window;

// What the status overlay does to the screen behind it: nothing (touches pass), a clear mask
// that keeps touches from it, or a dimming mask that also keeps them.
enum class HudMask
{
    None,
    Clear,
    Black
};

// The status overlay: one at a time on the key window, over every screen. A status stays
// until dismissed; success, error and info messages go on their own after a time that grows
// with the text, between the minimum and maximum display times. Main thread only.
class StatusHud
{
public:
    static void show(const std::string& status);
    static void showSuccess(const std::string& text);
    static void showError(const std::string& text);
    static void showInfo(const std::string& text);
    static void dismiss();

    static void setDefaultMaskType(HudMask m);
    static void setMinimumDismissTimeInterval(double seconds);
    static void setMaximumDismissTimeInterval(double seconds);
    // How long a message of this text stays.
    static double displayDuration(const std::string& text);

    // The overlay shown now (tests).
    static std::shared_ptr<ProgressHud> current();
};

} // namespace ui
