#pragma once

#include "ui/Color.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Label;
}

// A modal overlay over a host view: a rounded bezel holding a custom view, a main label and a
// details label; hides itself animated, after a delay if asked, then leaves its host and runs
// its completion. Main thread only.
class VxHudView : public ui::View
{
public:
    explicit VxHudView(const ui::Rect& frame);

    void setupViews() override;
    void layoutSubviews() override;

    // Adds the overlay to the host and fades it in when animated.
    static std::shared_ptr<VxHudView> showAdded(ui::View& host, bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    bool isHiding() const { return hiding; }

    ui::View& bezelView() { return *bezel; }
    ui::Label& label() { return *mainLabel; }
    ui::Label& detailsLabel() { return *details; }
    // Shown above the labels; none for text only.
    void setCustomView(std::shared_ptr<ui::View> v);
    const std::shared_ptr<ui::View>& customView() const { return custom; }

    bool square = false;
    double margin = 20;
    int blurStyle = 0; // kept for callers; the bezel is drawn flat
    std::function<void()> completionBlock;

    static constexpr double kFadeDuration = 0.3;

private:
    void finishHiding();

    std::shared_ptr<ui::View> bezel;
    std::shared_ptr<ui::Label> mainLabel;
    std::shared_ptr<ui::Label> details;
    std::shared_ptr<ui::View> custom;
    bool hiding = false;
    int hideGeneration = 0;
};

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
    static std::shared_ptr<VxHudView> loadingHud();
    static std::shared_ptr<VxHudView> hintHud();
};
