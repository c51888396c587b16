#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _RsvgHandle RsvgHandle;

namespace ui {

// How an image fills a view's bounds.
enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left,
                         Right, TopLeft, TopRight, BottomLeft, BottomRight };

// Where an image of this size goes inside bounds for a content mode.
Rect imageRect(ContentMode mode, Size image, const Rect& bounds);

// A picture with a size in points: vector (SVG, drawn sharp at any size), raster (PNG, JPEG,
// GIF... through gdk-pixbuf) or a sequence of frames with their delays.
class Image
{
public:
    // A picture from the app's images: resources/images/<name>.svg, <name>@3x.png,
    // <name>@2x.png or <name>.png, else through resources/images/icons.map onto an installed
    // icon theme. A name that resolves nowhere logs one line (once) and gives null.
    static std::shared_ptr<Image> named(std::string_view name);
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path, double scale = 1);
    static std::shared_ptr<Image> fromData(const uint8_t* bytes, size_t size, double scale = 1);
    static std::shared_ptr<Image> fromData(const std::vector<uint8_t>& data, double scale = 1)
    {
        return fromData(data.data(), data.size(), scale);
    }
    // Takes a reference to an ARGB32 surface whose pixels are scale times the points.
    static std::shared_ptr<Image> fromSurface(cairo_surface_t* surface, double scale = 1);
    // An animated image of these frames, shown for duration seconds in all.
    static std::shared_ptr<Image> animated(std::vector<std::shared_ptr<Image>> frames,
                                           double duration);
    // Where named images are looked up; default: the images folder of the main bundle.
    static void setImagesDirectory(std::filesystem::path dir);
    static std::filesystem::path imagesDirectory();
    // Drops the cache of named images (tests that change the folder).
    static void clearCache();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    Size size() const { return pointSize; }
    double scale() const { return pixelScale; }
    bool isVector() const { return svg != nullptr; }
    // Frames of an animated image (empty for a still one) and their delays in seconds.
    const std::vector<std::shared_ptr<Image>>& frames() const { return frameImages; }
    const std::vector<double>& frameDelays() const { return delays; }
    double duration() const;

    // This picture drawn in one colour (its alpha kept), as template images are tinted.
    std::shared_ptr<Image> tinted(Color color) const;

    // Draws the picture scaled into dest (in the context's user space). A vector picture drawn
    // upright on whole device pixels twice at one pixel size keeps a raster of that size.
    // Main thread only.
    void draw(cairo_t* cr, const Rect& dest, double alpha = 1) const;
    // Pixel surface of a raster image (null for vector ones).
    cairo_surface_t* surface() const { return pixels; }

private:
    Image() = default;
    static std::shared_ptr<Image> fromPixbufFile(const std::filesystem::path& path, double scale);
    // Draws a kept raster of the vector picture when there is one for dest; false otherwise.
    bool drawKeptRaster(cairo_t* cr, const Rect& dest, double alpha) const;

    Size pointSize;
    double pixelScale = 1;
    RsvgHandle* svg = nullptr;
    cairo_surface_t* pixels = nullptr;
    std::shared_ptr<const Image> tintOf;
    Color tint;
    std::vector<std::shared_ptr<Image>> frameImages;
    std::vector<double> delays;
    // Pixel sizes a vector picture was drawn at, with their rasters (null: drawn once so far).
    struct Raster
    {
        int width = 0, height = 0;
        cairo_surface_t* pixels = nullptr;
    };
    mutable std::vector<Raster> rasters;
};

} // namespace ui
