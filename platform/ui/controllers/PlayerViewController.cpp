/*
 * Pulls frames from the source on a repeating timer and draws the latest one through cairo. Each
 * tick asks for the frame due now and marks the film view for drawing only when it differs from
 * the shown one. videoBounds is the shared geometry: drawing scales the frame into it, and
 * updatePictureSize derives from it the pixel size asked of the source. A new player, a new
 * gravity or a layout pass works that size out again.
 */
#include "ui/controllers/PlayerViewController.h"

#include "foundation/Timer.h"
#include "media/VideoFrameSource.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/Screen.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

ContentMode modeFor(VideoGravity g)
{
    switch (g) {
    case VideoGravity::ResizeAspect:
        return ContentMode::ScaleAspectFit;
    case VideoGravity::ResizeAspectFill:
        return ContentMode::ScaleAspectFill;
    case VideoGravity::Resize:
        return ContentMode::ScaleToFill;
    }
    return ContentMode::ScaleAspectFit;
}

} // namespace

// Draws the controller's shown frame into the picture rectangle.
class PlayerViewController::FilmView : public View
{
public:
    // The owner is a plain pointer, since the view may be held longer than the controller; the
    // controller's destructor clears it.
    explicit FilmView(PlayerViewController* owner) : owner(owner) {}
    void draw(GraphicsContext& ctx, const Rect&) override
    {
        // The conditional yields a copy of the shared pointer, so the pixels stay alive for the
        // whole draw.
        const auto& frame = owner ? owner->shownFrame() : nullptr;
        if (!frame || frame->width <= 0 || frame->height <= 0) return;
        const Rect dest = owner->videoBounds();
        if (dest.width() <= 0 || dest.height() <= 0) return;
        // Cairo borrows the pixels without copying them, so the surface must not outlive the
        // frame.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            const_cast<unsigned char*>(frame->pixels.data()), CAIRO_FORMAT_ARGB32, frame->width,
            frame->height, frame->stride);
        cairo_t* cr = ctx.cairo();
        cairo_save(cr);
        // With ResizeAspectFill the picture is larger than the view, so the overhang is cut here.
        cairo_rectangle(cr, 0, 0, bounds().width(), bounds().height());
        cairo_clip(cr);
        cairo_translate(cr, dest.x(), dest.y());
        // A frame 640 wide in a rectangle 320 wide scales by 0.5. This comes before the source is
        // set, because cairo ties a source to the transform in force at that moment.
        cairo_scale(cr, dest.width() / frame->width, dest.height() / frame->height);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(surface);
    }
    PlayerViewController* owner = nullptr; // cleared when the controller goes
};

PlayerViewController::~PlayerViewController()
{
    if (timer) timer->invalidate();
    if (film) film->owner = nullptr;
}

void PlayerViewController::viewDidLoad()
{
    View& root = view();
    root.setBackgroundColor(Color::black());
    root.setClipsToBounds(true);
    const Rect whole = root.bounds();
    film = make<FilmView>(this);
    film->setFrame(whole);
    film->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    film->setUserInteractionEnabled(false);
    root.addSubview(film);
    overlay = make<View>(whole);
    overlay->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    root.addSubview(overlay);
}

void PlayerViewController::viewDidLayoutSubviews()
{
    updatePictureSize();
}

void PlayerViewController::setPlayer(std::shared_ptr<media::VideoFrameSource> player)
{
    if (player == source) return;
    source = std::move(player);
    // The old film's last frame must not be drawn in the new film's rectangle.
    shown.reset();
    // The film view used below is made in viewDidLoad. A null player passes through here too:
    // startTimer then stops the old timer and starts none.
    loadViewIfNeeded();
    film->setNeedsDisplay();
    updatePictureSize();
    startTimer();
}

void PlayerViewController::setVideoGravity(VideoGravity g)
{
    if (g == gravity) return;
    gravity = g;
    updatePictureSize();
    if (film) film->setNeedsDisplay();
}

View& PlayerViewController::contentOverlayView()
{
    loadViewIfNeeded();
    return *overlay;
}

Rect PlayerViewController::videoBounds() const
{
    if (!source || !isViewLoaded()) return {};
    const double w = source->presentationWidth();
    const double h = source->presentationHeight();
    if (w <= 0 || h <= 0) return {};
    const Rect area = film ? film->bounds() : Rect{};
    return imageRect(modeFor(gravity), Size{w, h}, area);
}

void PlayerViewController::updatePictureSize()
{
    const Rect r = videoBounds();
    if (!source || r.width() <= 0 || r.height() <= 0) return;
    const double scale = Screen::main().scale();
    // Never larger than the film itself: scaling up is left to drawing.
    const int w = std::min<int>(source->presentationWidth(),
                                std::max(1, static_cast<int>(std::lround(r.width() * scale))));
    // A rectangle 400 by 225 at scale 2 asks for 800 by 450; a film of 640 by 360 stays at its own
    // size. The lower bound of 1 keeps a tiny rectangle from rounding to zero.
    const int h = std::min<int>(source->presentationHeight(),
                                std::max(1, static_cast<int>(std::lround(r.height() * scale))));
    source->setPictureSize(w, h);
}

void PlayerViewController::startTimer()
{
    if (timer) timer->invalidate();
    timer.reset();
    if (!source) return;
    const double fps = source->nominalFrameRate();
    // 24 stays 24, 120 becomes 60, and a rate not known yet counts as 60.
    timerRate = fps > 0 ? std::min(fps, 60.0) : 60.0;
    // Held weakly, so the timer doesn't keep the controller alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    timer = fnd::Timer::scheduled(1.0 / timerRate, fnd::Repeats::Yes, [weak](fnd::Timer&) {
        if (auto self = std::static_pointer_cast<PlayerViewController>(weak.lock())) self->tick();
    });
}

void PlayerViewController::tick()
{
    if (!source) return;
    // The rate and size are known once the film has opened.
    const double fps = source->nominalFrameRate();
    // Compares the capped rate: a film at 120 would otherwise differ from the timer's 60 and
    // restart it on each tick.
    if (fps > 0 && std::min(fps, 60.0) != timerRate) {
        updatePictureSize();
        startTimer();
    }
    std::shared_ptr<const media::VideoFrame> due = source->frameDueNow();
    // The same frame object means nothing new to draw.
    if (due == shown) return;
    shown = std::move(due);
    film->setNeedsDisplay();
}

} // namespace ui
