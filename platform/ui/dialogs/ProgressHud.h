#pragma once

#include "ui/Button.h"
#include "ui/Color.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <functional>
#include <memory>

namespace fnd {
class Timer;
}

namespace ui {

// A spinner of twelve strokes turning in steps while it animates.
class SpinnerView : public View
{
public:
    SpinnerView();
    ~SpinnerView() override;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer != nullptr; }
    Color color = Color::white();
    int step() const { return phase; }
    Size intrinsicContentSize() const override { return {37, 37}; }
    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    std::shared_ptr<fnd::Timer> timer;
    int phase = 0;
};

enum class HudMode
{
    Indeterminate,
    CustomView,
    Text
};

// An overlay that covers a host view and blocks its touches: a rounded bezel holding a spinner
// or a custom view, a main label and a details label. Shows and hides with a fade; hiding
// after a delay runs the completion once, after it has gone.
class ProgressHud : public View
{
public:
    static std::shared_ptr<ProgressHud> show(View& host, bool animated);
    void hide(bool animated, double afterDelay = 0);
    bool isShowing() const { return !hiding; }

    HudMode mode() const { return hudMode; }
    void setMode(HudMode m);
    void setCustomView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& customView() const { return custom; }
    Label& label() { return *mainLabel; }
    Label& detailsLabel() { return *details; }
    View& bezel() { return *bezelView; }
    SpinnerView& spinner() { return *spin; }
    // A button under the labels that runs `action` (the overlay stays until its owner hides
    // it); no action removes it.
    void setAction(const std::string& title, std::function<void()> action);
    Button* actionButton() { return button.get(); }
    // Space around the bezel's content; a square bezel has equal sides.
    double margin = 20;
    bool square = false;
    std::function<void()> completion;

    void setupViews() override;
    void layoutSubviews() override;
    void touchesBegan(const Touches&) override {}
    void touchesEnded(const Touches&) override {}

private:
    void finish();
    HudMode hudMode = HudMode::Indeterminate;
    std::shared_ptr<View> bezelView;
    std::shared_ptr<SpinnerView> spin;
    std::shared_ptr<View> custom;
    std::shared_ptr<Label> mainLabel, details;
    std::shared_ptr<Button> button;
    bool hiding = false;
    int hideGeneration = 0;
};

} // namespace ui
