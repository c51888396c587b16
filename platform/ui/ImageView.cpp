/*
 * Shows one picture, its highlighted variant or a running frame animation. No frame counter is
 * stored: shownImage works out the current frame from the time since animationStart, and each draw
 * of something animated asks for the next draw. A timer is used just to end an animation with a
 * repeat count. Both kinds of animation, the list of images and a picture with its own frames,
 * share the same start time.
 */
#include "ui/ImageView.h"

#include "ui/Animation.h"
#include "ui/GraphicsContext.h"

#include "foundation/Timer.h"

#include <cmath>

namespace ui {

ImageView::ImageView()
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame)
{
    setUserInteractionEnabled(false);
}

// Takes the picture's size in points as the frame, at the origin; a null image leaves the frame
// alone.
ImageView::ImageView(std::shared_ptr<Image> im)
{
    setUserInteractionEnabled(false);
    setImage(std::move(im));
    if (picture) setFrame(Rect({0, 0}, picture->size()));
}

ImageView::~ImageView()
{
    if (endTimer) endTimer->invalidate();
}

// Setting the picture already shown does nothing, so its animation does not start over. A new
// animated one restarts the shared clock.
void ImageView::setImage(std::shared_ptr<Image> im)
{
    if (im == picture) return;
    picture = std::move(im);
    if (picture && !picture->frames().empty()) {
        animationStart = currentTime();
        scheduleFrames();
    }
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(std::shared_ptr<Image> im)
{
    highlightedPicture = std::move(im);
    if (highlighted) setNeedsDisplay();
}

void ImageView::setHighlighted(bool h)
{
    if (h == highlighted) return;
    highlighted = h;
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode m)
{
    if (m == mode) return;
    mode = m;
    setNeedsDisplay();
}

void ImageView::setTintColor(std::optional<Color> c)
{
    tint = c;
    setNeedsDisplay();
}

// Calling this during a run starts again from the first frame and replaces the end timer.
void ImageView::startAnimating()
{
    if (animationImages.empty()) return;
    animating = true;
    animationStart = currentTime();
    scheduleFrames();
    setNeedsDisplay();
}

// Reached from callers and from the end timer alike; when nothing runs it does nothing.
void ImageView::stopAnimating()
{
    if (!animating) return;
    animating = false;
    if (endTimer) endTimer->invalidate();
    endTimer.reset();
    setNeedsDisplay();
}

std::shared_ptr<Image> ImageView::shownImage() const
{
    auto pick = [&](const std::vector<std::shared_ptr<Image>>& frames, double total, int repeats,
                    bool& finished) -> std::shared_ptr<Image> {
        if (frames.empty()) return nullptr;
        // Four frames over 2 s last 0.5 s each, so 1.2 s in gives index 2. With two repeats the
        // run is over at index 8, after 4 s.
        double per = total > 0 ? total / frames.size() : 1.0 / 30;
        double elapsed = std::max(0.0, currentTime() - animationStart);
        auto index = size_t(std::floor(elapsed / per));
        if (repeats > 0 && index >= frames.size() * size_t(repeats)) {
            finished = true;
            return frames.back();
        }
        return frames[index % frames.size()];
    };
    bool finished = false;
    if (animating) {
        auto f = pick(animationImages,
                      animationDuration > 0 ? animationDuration : animationImages.size() / 30.0,
                      animationRepeatCount, finished);
        // Once the repeats are used up the plain picture shows, even if the end timer has yet to
        // fire. The highlighted picture plays no part during a run.
        if (!finished) return f;
        return picture;
    }
    auto base = highlighted && highlightedPicture ? highlightedPicture : picture;
    if (base && !base->frames().empty()) {
        // Frames of an animated picture keep their own delays.
        const auto& delays = base->frameDelays();
        // Wraps the time into one round and walks the delays: with 0.1 and 0.3 s, 1.0 s in leaves
        // 0.2, which is past the first and inside the second.
        double total = base->duration(), t = std::fmod(currentTime() - animationStart, total);
        for (size_t i = 0; i < delays.size(); ++i) {
            if (t < delays[i]) return base->frames()[i];
            t -= delays[i];
        }
        // Catches a remainder that rounding leaves just beyond the last delay.
        return base->frames().back();
    }
    return base;
}

Size ImageView::intrinsicContentSize() const
{
    return picture ? picture->size() : Size{-1, -1};
}

void ImageView::draw(GraphicsContext& ctx, const Rect&)
{
    auto im = shownImage();
    if (!im) return;
    if (tint) im = im->tinted(*tint);
    ctx.drawImage(*im, imageRect(mode, im->size(), bounds()));
    // The image at hand is a single frame, perhaps tinted, and has no frames of its own; the
    // stored picture is what tells that more will follow.
    if (animating || !im->frames().empty() || (picture && !picture->frames().empty()))
        setNeedsDisplay(); // next frame
}

void ImageView::didMoveToWindow()
{
    // Rebuilds the timer from the original start, so changing windows does not lengthen a run.
    if (animating) scheduleFrames();
}

void ImageView::scheduleFrames()
{
    // Drawing an animating view asks for the next frame; a counted animation also stops itself.
    setNeedsDisplay();
    if (endTimer) endTimer->invalidate();
    endTimer.reset();
    if (!animating || animationRepeatCount <= 0) return;
    double per = animationDuration > 0 ? animationDuration : animationImages.size() / 30.0;
    // Started at 10 with three rounds of 0.5 s, at 10.4 there are 1.1 s left. An end already past
    // gives a negative value, raised below to a tiny delay.
    double remaining = animationStart + per * animationRepeatCount - currentTime();
    // A weak reference, so a waiting timer does not keep the view alive.
    std::weak_ptr<View> weak = weak_from_this();
    endTimer = fnd::Timer::scheduled(std::max(remaining, 0.0001), fnd::Repeats::No,
                                     [weak](fnd::Timer&) {
                                         if (auto v = weak.lock())
                                             static_cast<ImageView&>(*v).stopAnimating();
                                     },
                                     fnd::RunLoopMode::Common);
}

} // namespace ui
