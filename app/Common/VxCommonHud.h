#pragma once

#include "ui/dialogs/ProgressHud.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The app's one entry to the progress and hint overlays; all class-level. Overlays go on the
// key window. Main thread only.
class VxCommonHud
{
public:
    using Completion = std::function<void()>;

    static void showLoading(const std::optional<std::string>& text);
    static void updateLoadingText(const std::string& text);
    static void hideLoading();

    static void showSucceedHint(const std::optional<std::string>& text, Completion completion,
                                float disappearTime = 3);
    static void showFailedHint(const std::optional<std::string>& text, Completion completion,
                               float disappearTime = 2);
    static void showInformationHint(const std::optional<std::string>& text, Completion completion,
                                    float disappearTime = 3);
    // Auto-hiding hint with an icon; it stays at most 3 seconds.
    static void showAutoHidHint(const std::optional<std::string>& text,
                                const std::string& imageName, Completion completion,
                                float disappearTime);
    // Text-only tip for 1.5 seconds.
    static void showTipsHint(const std::optional<std::string>& text);
    static void showTipsHint(const std::optional<std::string>& text, const std::string& hexColor);
    static void showTipsHint(const std::optional<std::string>& text, double y, double delayTime);
    static void showAlertHint(const std::optional<std::string>& text, Completion completion,
                              ui::View& host);

    // The overlays now in the two slots (tests and callers that restyle them).
    static std::shared_ptr<ui::ProgressHud> loadingHud();
    static std::shared_ptr<ui::ProgressHud> hintHud();
};
