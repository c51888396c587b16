/*
 * Shows a progress box over a host view: a spinner or custom view, two labels and an optional
 * button, stacked in a centred bezel. show adds it to the host and starts the spinner; changes to
 * the mode, custom view or button ask for a new layout, which measures the visible parts and sizes
 * the bezel around them. hide, at once or after a delay, ends in finish, which removes the box and
 * then runs the completion.
 */
#include "ui/dialogs/ProgressHud.h"

#include "foundation/Timer.h"
#include "ui/Animation.h"
#include "ui/Deferred.h"
#include "ui/GraphicsContext.h"

#include <cmath>
#include <numbers>

namespace ui {

namespace {
constexpr double kFadeSeconds = 0.3;
// Also the number of steps per second, so the spinner turns once a second.
constexpr int kStrokes = 12;
} // namespace

SpinnerView::SpinnerView()
{
    setUserInteractionEnabled(false);
    setHidden(true);
}

SpinnerView::~SpinnerView()
{
    if (timer) timer->invalidate();
}

void SpinnerView::startAnimating()
{
    // Starting twice would otherwise leave two timers running, each advancing the phase.
    if (timer) timer->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    timer = fnd::Timer::scheduled(
        1.0 / kStrokes, fnd::Repeats::Yes,
        [weak](fnd::Timer& t) {
            auto v = std::static_pointer_cast<SpinnerView>(weak.lock());
            // The timer does not keep the view alive; once the view is gone, the timer stops
            // itself.
            if (!v) return t.invalidate();
            v->phase = (v->phase + 1) % kStrokes;
            v->setNeedsDisplay();
        },
        fnd::RunLoopMode::Common);
    setHidden(false);
}

void SpinnerView::stopAnimating()
{
    if (timer) timer->invalidate();
    timer.reset();
    setHidden(true);
}

void SpinnerView::draw(GraphicsContext& ctx, const Rect&)
{
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    ctx.setLineWidth(r * 0.16);
    ctx.setLineCap(GraphicsContext::LineCap::Round);
    for (int i = 0; i < kStrokes; ++i) {
        double a = 2 * std::numbers::pi * i / kStrokes - std::numbers::pi / 2;
        // The steps since the bright stroke passed position i; adding kStrokes keeps it from going
        // negative. At phase 3, stroke 3 has age 0 and full alpha, stroke 2 has age 1 and about
        // 0.93, and stroke 4 has age 11 and about 0.22.
        int age = (phase - i + kStrokes) % kStrokes;
        ctx.setStrokeColor(color.withAlpha(color.alpha * (1 - age / double(kStrokes) * 0.85)));
        ctx.moveTo({b.midX() + std::cos(a) * r * 0.45, b.midY() + std::sin(a) * r * 0.45});
        ctx.lineTo({b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9});
        ctx.strokePath();
    }
}

std::shared_ptr<ProgressHud> ProgressHud::show(View& host, bool animated)
{
    auto hud = make<ProgressHud>();
    hud->setFrame(host.bounds());
    hud->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    host.addSubview(hud);
    hud->spin->startAnimating();
    if (animated) {
        // The fade needs a start at 0 that is not itself animated, even if the caller is inside an
        // animation.
        performWithoutAnimation([&] { hud->setAlpha(0); });
        animate(kFadeSeconds, [&] { hud->setAlpha(1); });
    }
    return hud;
}

void ProgressHud::setupViews()
{
    bezelView = make<View>();
    bezelView->setBackgroundColor(Color::gray(0.1, 0.8));
    bezelView->layer().setCornerRadius(5);
    addSubview(bezelView);
    spin = make<SpinnerView>();
    bezelView->addSubview(spin);
    mainLabel = make<Label>();
    mainLabel->setFont(Font::system(16, FontWeight::Semibold));
    details = make<Label>();
    details->setFont(Font::system(12, FontWeight::Semibold));
    for (auto& l : {mainLabel, details}) {
        l->setTextColor(Color::white());
        l->setTextAlignment(TextAlignment::Center);
        l->setNumberOfLines(0);
        bezelView->addSubview(l);
    }
}

void ProgressHud::setMode(HudMode m)
{
    hudMode = m;
    if (m == HudMode::Indeterminate)
        spin->startAnimating();
    else
        spin->stopAnimating();
    if (custom) custom->setHidden(m != HudMode::CustomView);
    setNeedsLayout();
}

void ProgressHud::setCustomView(std::shared_ptr<View> v)
{
    if (custom) custom->removeFromSuperview();
    custom = std::move(v);
    if (custom) {
        bezelView->addSubview(custom);
        // Stays hidden until the mode is CustomView, so setMode and setCustomView can be called in
        // either order.
        custom->setHidden(hudMode != HudMode::CustomView);
    }
    setNeedsLayout();
}

// Replaces the button of an earlier call; an empty action just removes it.
void ProgressHud::setAction(const std::string& title, std::function<void()> action)
{
    if (button) button->removeFromSuperview();
    button.reset();
    if (action) {
        button = make<Button>();
        button->setTitle(title);
        button->setTitleColor(Color::white());
        button->layer().setCornerRadius(6);
        button->layer().setBorderWidth(1);
        button->layer().setBorderColor(Color::white());
        button->addTarget(TouchUpInside, [action = std::move(action)](Control&) { action(); });
        bezelView->addSubview(button);
    }
    setNeedsLayout();
}

void ProgressHud::layoutSubviews()
{
    Rect b = bounds();
    // Leaves one margin inside the bezel and one outside it on both sides: at a width of 320 and a
    // margin of 20, content gets at most 240.
    double maxWidth = b.width() - 4 * margin;
    View* top = hudMode == HudMode::Indeterminate ? spin.get()
                : hudMode == HudMode::CustomView  ? custom.get()
                                                  : nullptr;
    std::vector<std::pair<View*, Size>> rows;
    if (top) {
        // Its own size: the frame of a turned view is the box around it, larger at every step.
        Size s = top->bounds().size;
        // A view without a size yet is asked for its intrinsic size, then for the size that fits.
        if (s.width <= 0 || s.height <= 0) s = top->intrinsicContentSize();
        if (s.width <= 0 || s.height <= 0) s = top->sizeThatFits({maxWidth, maxWidth});
        rows.push_back({top, s});
    }
    for (auto* l : {mainLabel.get(), details.get()}) {
        l->setHidden(l->text().empty());
        if (!l->text().empty()) rows.push_back({l, l->sizeThatFits({maxWidth, 1000})});
    }
    if (button) {
        const Size title = button->titleLabel().sizeThatFits({maxWidth, 100});
        rows.push_back({button.get(), Size{std::max(88.0, title.width + 24), 32}});
    }
    // Adds up the rows with gaps of 4. For rows of 37 by 37 and 80 by 20 and a margin of 20, w is
    // 120 and h is 101; a square bezel becomes 120 by 120.
    double w = 0, h = 0;
    for (auto& [v, s] : rows) {
        w = std::max(w, std::min(s.width, maxWidth));
        h += s.height;
    }
    if (rows.size() > 1) h += 4 * double(rows.size() - 1);
    w += 2 * margin;
    h += 2 * margin;
    if (square) w = h = std::max(w, h);
    bezelView->setFrame(Rect(b.midX() - w / 2, b.midY() - h / 2, w, h));
    double y = (h - (h - 2 * margin)) / 2;
    double content = 0;
    for (auto& [v, s] : rows)
        content += s.height;
    if (rows.size() > 1) content += 4 * double(rows.size() - 1);
    // Centres the stack, since a square bezel can be taller than its content: in the example
    // above, 61 of content in 120 starts at 29.5.
    y = (h - content) / 2;
    for (auto& [v, s] : rows) {
        double vw = std::min(s.width, maxWidth);
        v->setFrame(Rect((w - vw) / 2, y, vw, s.height));
        y += s.height + 4;
    }
}

void ProgressHud::hide(bool animated, double afterDelay)
{
    // A later hide outdates one still waiting. After hide(true, 2) and then hide(false, 0), the
    // second removes the box at once, and the delayed call finds a newer generation and returns.
    // The captured self keeps the box alive until then.
    int generation = ++hideGeneration;
    auto self = std::static_pointer_cast<ProgressHud>(shared_from_this());
    auto go = [self, generation, animated] {
        if (generation != self->hideGeneration || !self->superview()) return;
        self->hiding = true;
        if (!animated) return self->finish();
        animate(
            kFadeSeconds, [&] { self->setAlpha(0); }, [self](bool) { self->finish(); });
    };
    if (afterDelay > 0)
        fnd::mainQueue().asyncAfter(afterDelay, go);
    else
        go();
}

void ProgressHud::finish()
{
    spin->stopAnimating();
    removeFromSuperview();
    // Two overlapping fades can both end here, so the completion is taken out before it is called
    // and runs once. It is set to null by hand because a moved-from std::function is not sure to
    // be empty.
    if (auto c = std::move(completion)) {
        completion = nullptr;
        c();
    }
}

} // namespace ui
