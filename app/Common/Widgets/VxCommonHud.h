#pragma once

#include "ui/dialogs/ProgressHud.h"
#include "ui/text/TextField.h"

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
    // The same with a Cancel button that runs `onCancel` and hides the overlay.
    static void showLoading(const std::optional<std::string>& text, Completion onCancel);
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

    // A yes/no alert presented from the key window's root screen; the callback gets 0 and the
    // no title, or 1 and the yes title. An empty title puts the message in its place.
    static void showYesOrNoAlertView(const std::string& yesText, const std::string& noText,
                                     const std::string& title, const std::string& message,
                                     std::function<void(int index, const std::string&)> callback);
    // Refuses edits from position 10 on in the field tagged 12345.
    static bool textFieldShouldChange(ui::TextField& field, ui::TextRange range,
                                      const std::string& replacement);

    // The overlays now in the two slots (tests and callers that restyle them).
    static std::shared_ptr<ui::ProgressHud> loadingHud();
    static std::shared_ptr<ui::ProgressHud> hintHud();
};
