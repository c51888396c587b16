#pragma once

#include "ui/Image.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace fnd {
class Timer;
}

namespace ui {

// Shows an image in its bounds by its content mode (scale to fill by default), or runs a
// frame animation. Takes no touches unless enabled. An animated image plays by itself.
class ImageView : public View
{
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(std::shared_ptr<Image> image);
    ~ImageView() override;

    const std::shared_ptr<Image>& image() const { return picture; }
    void setImage(std::shared_ptr<Image> im);
    const std::shared_ptr<Image>& highlightedImage() const { return highlightedPicture; }
    void setHighlightedImage(std::shared_ptr<Image> im);
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool h);
    ContentMode contentMode() const { return mode; }
    void setContentMode(ContentMode m);
    // Draws the image's alpha in this colour when set (template images).
    void setTintColor(std::optional<Color> c);

    // Frame animation: the images shown in turn over animationDuration (default: 1/30 s a
    // frame), repeated animationRepeatCount times (0: until stopped).
    std::vector<std::shared_ptr<Image>> animationImages;
    double animationDuration = 0;
    int animationRepeatCount = 0;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating; }
    // The picture shown now (a frame while animating).
    std::shared_ptr<Image> shownImage() const;

    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;
    void didMoveToWindow() override;

private:
    void scheduleFrames();
    std::shared_ptr<Image> picture;
    std::shared_ptr<Image> highlightedPicture;
    bool highlighted = false;
    ContentMode mode = ContentMode::ScaleToFill;
    std::optional<Color> tint;
    bool animating = false;
    double animationStart = 0;
    std::shared_ptr<fnd::Timer> endTimer;
};

} // namespace ui
