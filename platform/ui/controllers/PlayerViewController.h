#pragma once

#include "ui/controllers/ViewController.h"

#include <memory>

namespace fnd {
class Timer;
}
namespace media {
class VideoFrameSource;
struct VideoFrame;
} // namespace media

namespace ui {

// How a film fills the player's view.
enum class VideoGravity
{
    ResizeAspect,     // whole, centred, letterboxed over the background colour
    ResizeAspectFill, // covers the view, cut at its edges
    Resize,           // stretched to the view
};

// A screen that shows a player's film, without playback controls: a child screen of the
// page that plays it. Its view shows the frame due now over the view's background colour
// (black at first), with the content overlay view above the picture. A main-loop timer at the
// film's frame rate (at most 60 a second) swaps in the frame whose time has come; the frames
// are decoded and converted off the main thread, which only draws them.
//
// Main thread only.
class PlayerViewController : public ViewController
{
public:
    ~PlayerViewController() override;

    void setPlayer(std::shared_ptr<media::VideoFrameSource> player);
    const std::shared_ptr<media::VideoFrameSource>& player() const { return source; }
    void setVideoGravity(VideoGravity gravity);
    VideoGravity videoGravity() const { return gravity; }
    // Views over the picture (a still shown until playback starts, say).
    View& contentOverlayView();
    // Where the picture is drawn, in the view's coordinates; empty until its size is known.
    Rect videoBounds() const;
    // The frame on screen now; null before the first.
    const std::shared_ptr<const media::VideoFrame>& shownFrame() const { return shown; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    class FilmView;
    void tick();
    void startTimer();
    void updatePictureSize();

    std::shared_ptr<media::VideoFrameSource> source;
    VideoGravity gravity = VideoGravity::ResizeAspect;
    std::shared_ptr<FilmView> film;
    std::shared_ptr<View> overlay;
    std::shared_ptr<const media::VideoFrame> shown;
    std::shared_ptr<fnd::Timer> timer;
    double timerRate = 0;
};

} // namespace ui
