/*
 * Gathers stateless helpers that make pictures from videos and the window, and that decorate
 * views. Video pictures go from the first decoded frame to PNG bytes held by a VxImage, and
 * pictureOf turns such a stored image back into one a view can show. The project cover takes the
 * same form, starting from captureKeyWindow. Failures come back as null or leave the target
 * without a picture, so callers must check for null.
 */
#include "Common/Widgets/VxMediaViewTools.h"

#include "Common/SystemUtils.h"
#include "Model/VxImage.h"
#include "Network/VxAESUtils.h"

#include "foundation/Bundle.h"
#include "foundation/Date.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "media/StillImage.h"
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace {

bool isTablet()
{
    // The stored device info decides when there is one; the screen is asked just as a fallback.
    auto& info = SystemUtils::shared().deviceInfo;
    return info ? info->isIPad : ui::Screen::main().isTablet();
}

} // namespace

std::shared_ptr<ui::Image> VxMediaViewTools::pictureOf(const VxImage& image)
{
    // Bytes win over the name when an image has both.
    if (!image.data.empty()) return ui::Image::fromData(image.data);
    if (!image.name.empty()) return ui::Image::named(image.name);
    return nullptr;
}

std::shared_ptr<VxImage> VxMediaViewTools::keyWindowCover()
{
    // The numbers must be positive to ask for scaling on a phone; the actual limits are fixed
    // inside captureKeyWindow.
    auto image = captureKeyWindow(80, 60);
    if (!image || !image->surface()) return nullptr;
    std::vector<uint8_t> png;
    // Cairo hands over the PNG in several pieces, so each call appends to the vector passed as
    // closure. The lambda captures nothing, which lets it convert to the C function pointer cairo
    // expects.
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(image->surface(), write, &png) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return VxImage::withData(std::move(png));
}

std::shared_ptr<VxImage> VxMediaViewTools::videoThumbnail(const std::string& videoPath)
{
    auto frame = media::firstVideoFrame(videoPath);
    if (!frame) return nullptr;
    auto png = media::encodePng(*frame);
    if (!png) return nullptr;
    return VxImage::withData(std::move(*png));
}

VxFileModelPtr VxMediaViewTools::makeVideoModel(const std::string& videoPath)
{
    fnd::log("videoUrl == " + videoPath);
    std::string name = std::filesystem::path(videoPath).filename().string();
    // Cuts at the first dot, so "clip.final.mov" becomes "clip" and ".mov" becomes an empty title.
    // With no dot, find returns npos and substr keeps the whole name.
    std::string title = name.substr(0, name.find('.'));
    auto created = fnd::FileManager::creationDate(videoPath);
    // A file whose creation date can't be read is dated now.
    fnd::Timestamp when{created ? *created : fnd::nowSeconds()};
    auto item = VxFileModel::make(title, std::nullopt, std::nullopt, std::nullopt,
                                  VxAESUtils::stringFromDate(when), {}, false, false);
    item->videoUrl = videoPath;
    auto frame = media::firstVideoFrame(videoPath);
    // A failed decode is carried over as a failed PNG result, so the single else branch below logs
    // both kinds of error. It also means frame is valid wherever png is. The item is returned
    // either way, without a picture on failure.
    auto png = frame ? media::encodePng(*frame)
                     : fnd::Result<std::vector<uint8_t>>::failure(frame.message());
    if (png) {
        item->image = VxImage::withData(std::move(*png));
        fnd::log("image----- " + std::to_string(frame->width) + "x" +
                 std::to_string(frame->height));
    } else {
        fnd::log("error --- " + png.message());
    }
    return item;
}

void VxMediaViewTools::setVideoModelImage(VxFileModel& item)
{
    // An existing picture is kept, which avoids decoding again. After a failure the picture is
    // still null, so the next call tries once more.
    if (!item.videoFilePath || item.image) return;
    item.image = videoThumbnail(*item.videoFilePath);
    if (!item.image) fnd::log("setVideoModelImage image is null");
}

std::shared_ptr<ui::ImageView> VxMediaViewTools::addVideoCoverImage(const VxFileModel& item,
                                                                    ui::View& playerView)
{
    if (!item.videoFilePath) return nullptr;
    // The item is const and the thumbnail isn't stored, so an item without a picture costs a
    // decode on every call.
    auto picture = item.image ? item.image : videoThumbnail(*item.videoFilePath);
    auto cover = ui::make<ui::ImageView>(playerView.bounds());
    if (picture) cover->setImage(pictureOf(*picture));
    cover->setContentMode(ui::ContentMode::ScaleAspectFill);
    cover->setClipsToBounds(true);
    // The cover is added even when no picture could be made; the caller gets it back and can
    // remove it later.
    playerView.addSubview(cover);
    return cover;
}

std::shared_ptr<ui::Image> VxMediaViewTools::captureKeyWindow(double width, double height)
{
    auto* window = ui::Window::keyWindow();
    if (!window) return nullptr;
    cairo_surface_t* shot = window->render();
    if (!shot) return nullptr;
    double scale = window->scale();
    bool tablet = isTablet();
    // Overwriting the arguments makes them positive, so a tablet goes past the full-size return
    // below even when called with zeros.
    if (tablet) width = 200, height = 150;
    auto full = ui::Image::fromSurface(shot, scale);
    // The arguments serve as a switch between full size and scaled; their values don't set the
    // result's size. Written this way, NaN also counts as full size.
    if (!(width > 0 && height > 0)) {
        // This function holds a reference to the rendered surface and must release it on every
        // path out, as the two early returns and the scaling path do.
        cairo_surface_destroy(shot);
        return full;
    }
    const double limitW = tablet ? 200 : 80, limitH = tablet ? 150 : 60;
    const ui::Size size = full->size();
    // Small windows are returned as they are, so the factor below is less than 1 and never
    // enlarges.
    if (size.width <= limitW && size.height <= limitH) {
        cairo_surface_destroy(shot);
        return full;
    }
    // The smaller ratio fits both sides and keeps the proportions: a 400 x 800 window on a phone
    // gives min(0.2, 0.075) = 0.075 and a 30 x 60 picture.
    double k = std::min(limitW / size.width, limitH / size.height);
    // A very flat or narrow window could round to 0 on one side; at least one pixel is kept.
    int w = std::max(1, static_cast<int>(std::lround(size.width * k)));
    int h = std::max(1, static_cast<int>(std::lround(size.height * k)));
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(small);
    // Divides by the surface's pixel size, not by the size in points, because cairo draws the
    // source in pixels; on a window with scale 2 the two differ.
    cairo_scale(cr, static_cast<double>(w) / cairo_image_surface_get_width(shot),
                static_cast<double>(h) / cairo_image_surface_get_height(shot));
    cairo_set_source_surface(cr, shot, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(shot);
    auto thumb = ui::Image::fromSurface(small, 1.0);
    cairo_surface_destroy(small);
    return thumb;
}

ui::Path VxMediaViewTools::roundedRectPath(const ui::Rect& r, double topLeft, double topRight,
                                           double bottomLeft, double bottomRight)
{
    constexpr double pi = std::numbers::pi;
    ui::Path p;
    // Angles grow clockwise with y pointing down: for a corner at (0, 0) and radius 10 this arc
    // goes from (0, 10) to (10, 0). The arcs follow the outline, so bottom right comes before
    // bottom left, unlike the parameters. Radii aren't limited here; two on the same side should
    // not add up to more than its length.
    p.addArc({r.minX() + topLeft, r.minY() + topLeft}, topLeft, pi, 3 * pi / 2);
    p.addArc({r.maxX() - topRight, r.minY() + topRight}, topRight, 3 * pi / 2, 2 * pi);
    p.addArc({r.maxX() - bottomRight, r.maxY() - bottomRight}, bottomRight, 0, pi / 2);
    p.addArc({r.minX() + bottomLeft, r.maxY() - bottomLeft}, bottomLeft, pi / 2, pi);
    p.close();
    return p;
}

void VxMediaViewTools::addShadow(ui::View& view, const std::string& colorHex, ui::Size offset)
{
    auto& layer = view.layer();
    // A colour text that can't be parsed falls back to plain black, without the 0.6 alpha.
    layer.setShadowColor(ui::Color::fromHex(colorHex, 0.6).value_or(ui::Color::black()));
    layer.setShadowOffset(offset);
    layer.setShadowOpacity(1.0);
    layer.setShadowRadius(18);
    // The shadow lies outside the view's bounds, so clipping would cut it off.
    view.setClipsToBounds(false);
}

void VxMediaViewTools::playHapticFeedback() {}

void VxMediaViewTools::playBundleGif(ui::ImageView& view, const std::string& fileName)
{
    auto path = fnd::Bundle::main().pathForResource(fileName, "");
    if (!path) return;
    auto gif = ui::Image::fromFile(*path);
    if (!gif) return;
    auto frames = gif->frames();
    // A picture without separate frames is played as a single one, which also makes frames.front()
    // below valid.
    if (frames.empty()) frames.push_back(gif);
    double total = 0;
    // The duration is that of one full pass: delays of 0.1, 0.1 and 0.2 give 0.4.
    for (double d : gif->frameDelays())
        total += d;
    view.setImage(frames.front());
    view.animationImages = frames;
    view.animationDuration = total;
    // Zero means repeat without end. The animation fields are filled before startAnimating so that
    // it starts with this picture's frames and timing.
    view.animationRepeatCount = 0;
    view.startAnimating();
}
