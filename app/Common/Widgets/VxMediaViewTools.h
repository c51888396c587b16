#pragma once

#include "Model/VxFileModel.h"
#include "ui/Geometry.h"
#include "ui/Path.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Image;
class ImageView;
class View;
} // namespace ui

class VxImage;

// The media and view helpers of the tools: library items for picked videos, first-frame
// thumbnails, a small screenshot of the window, rounded paths, shadows, the haptic tick and
// animated pictures. Main thread unless said otherwise.
class VxMediaViewTools
{
public:
    VxMediaViewTools() = delete;

    // A library item for a video file picked from the photo folders: the title is the file
    // name up to its first ".", the creation text the file's date ("yyyy-MM-dd"), videoUrl the
    // path, the picture its first frame. Any thread.
    static VxFileModelPtr makeVideoModel(const std::string& videoPath);
    // When the item has a videoFilePath and no picture yet, its picture becomes the file's
    // first frame ("setVideoModelImage image is null" when there is none).
    static void setVideoModelImage(VxFileModel& item);
    // The first frame of a video file as PNG bytes, or nothing. Any thread.
    static std::shared_ptr<VxImage> videoThumbnail(const std::string& videoPath);
    // The picture a stored image names or holds; nothing for an empty one.
    static std::shared_ptr<ui::Image> pictureOf(const VxImage& image);
    // An image view over `playerView`'s bounds showing the item's picture (or the file's first
    // frame, not stored); nothing when the item has no videoFilePath.
    static std::shared_ptr<ui::ImageView> addVideoCoverImage(const VxFileModel& item,
                                                             ui::View& playerView);
    // A picture of the key window; with width and height positive (always on a tablet) scaled
    // down to fit 80 x 60 points (200 x 150 on a tablet). Nothing without a key window.
    static std::shared_ptr<ui::Image> captureKeyWindow(double width, double height);
    // A project cover: the key window fitted into 80 x 60 points (200 x 150 on a tablet) as
    // PNG bytes; nothing without a key window.
    static std::shared_ptr<VxImage> keyWindowCover();
    // The rectangle with each corner rounded by its own radius.
    static ui::Path roundedRectPath(const ui::Rect& rect, double topLeft, double topRight,
                                    double bottomLeft, double bottomRight);
    // A soft shadow: colour at alpha 0.6, the offset, opacity 1, radius 18; clipping off.
    static void addShadow(ui::View& view, const std::string& colorHex, ui::Size offset);
    // The short tick of a button press. This system has no haptic engine: nothing is felt.
    static void playHapticFeedback();
    // Plays the GIF of the main bundle named `fileName` in the view, looping; a missing or
    // unreadable picture leaves the view as it was.
    static void playBundleGif(ui::ImageView& view, const std::string& fileName);
};
