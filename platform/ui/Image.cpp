/*
 * Loads pictures from files or memory, caches the ones asked for by name, and paints them with
 * cairo. A lookup by name tries the images folder and then a map onto installed icon themes, and
 * hands the file to a loader that keeps either an SVG handle, a pixel surface or a list of frames.
 * Drawing picks its path from which of these an image holds, with a tint taking precedence over
 * the rest. The name cache is one process-wide object behind a mutex, while the rasters kept for
 * SVG pictures belong to their image and have no lock.
 */
#include "ui/Image.h"

#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace ui {

namespace fs = std::filesystem;

// Works purely on sizes and does not clip, so the result may be larger than the bounds. With a
// 100x50 image in a 200x200 box, fit takes min(2, 4) = 2 and gives 200x100 at y 50; fill takes 4
// and gives 400x200 starting at x -100.
Rect imageRect(ContentMode mode, Size im, const Rect& b)
{
    double w = im.width, h = im.height;
    auto place = [&](double x, double y) { return Rect(x, y, w, h); };
    switch (mode) {
    case ContentMode::ScaleToFill: return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // An image with no area would divide by zero below.
        if (w <= 0 || h <= 0) return b;
        double sx = b.width() / w, sy = b.height() / h;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        w *= s, h *= s;
        return place(b.midX() - w / 2, b.midY() - h / 2);
    }
    case ContentMode::Center: return place(b.midX() - w / 2, b.midY() - h / 2);
    case ContentMode::Top: return place(b.midX() - w / 2, b.minY());
    case ContentMode::Bottom: return place(b.midX() - w / 2, b.maxY() - h);
    case ContentMode::Left: return place(b.minX(), b.midY() - h / 2);
    case ContentMode::Right: return place(b.maxX() - w, b.midY() - h / 2);
    case ContentMode::TopLeft: return place(b.minX(), b.minY());
    case ContentMode::TopRight: return place(b.maxX() - w, b.minY());
    case ContentMode::BottomLeft: return place(b.minX(), b.maxY() - h);
    case ContentMode::BottomRight: return place(b.maxX() - w, b.maxY() - h);
    }
    return b;
}

namespace {

// GIF frame delays in seconds, read from the graphic control blocks; empty for a file that is
// not a well-formed GIF. Bounded: at most 2,000 frames are counted.
std::vector<double> gifDelays(const std::vector<uint8_t>& d)
{
    std::vector<double> out;
    if (d.size() < 13 || d[0] != 'G' || d[1] != 'I' || d[2] != 'F') return out;
    size_t i = 13;
    // The low three bits give the colour table's length: a value of 7 means 3 << 8 = 768 bytes to
    // jump over.
    if (d[10] & 0x80) i += 3u << ((d[10] & 7) + 1);
    double pending = 0.1;
    // Steps over a chain of blocks, each led by its length, up to the zero length that ends it. A
    // cut-off file can push i past the end, which the outer loop's test then catches.
    auto skipBlocks = [&]() {
        while (i < d.size() && d[i] != 0) i += d[i] + 1;
        ++i;
    };
    // Walks the file block by block without decoding pixels. A trailer, an unknown tag or a
    // cut-off header ends the walk, and the delays gathered so far are returned.
    while (i < d.size() && out.size() < 2000) {
        uint8_t tag = d[i++];
        if (tag == 0x3B) break;
        if (tag == 0x21) {
            if (i >= d.size()) break;
            uint8_t label = d[i++];
            if (label == 0xF9 && i + 4 < d.size() && d[i] >= 4) {
                // The delay is little-endian in hundredths of a second: bytes 2C 01 make 300, so 3
                // s. Values of 0 and 1 become 0.1 s, which also keeps delays above zero.
                int cs = d[i + 2] | d[i + 3] << 8;
                pending = cs <= 1 ? 0.1 : cs / 100.0;
            }
            // The index still stands on the block's length byte, so a block just read for its
            // delay is skipped like the others.
            skipBlocks();
        } else if (tag == 0x2C) {
            if (i + 9 > d.size()) break;
            uint8_t flags = d[i + 8];
            i += 9;
            if (flags & 0x80) i += 3u << ((flags & 7) + 1);
            ++i; // LZW minimum code size
            skipBlocks();
            out.push_back(pending);
            // A delay applies to the one frame that follows it; a frame with no control block of
            // its own gets 0.1 s.
            pending = 0.1;
        } else {
            break;
        }
    }
    return out;
}

// Copies the pixels into a new surface that the caller must destroy, or returns null if cairo
// cannot create one. The copy does not depend on the pixbuf afterwards.
cairo_surface_t* surfaceFromPixbuf(const GdkPixbuf* pb)
{
    int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    bool alpha = gdk_pixbuf_get_has_alpha(pb);
    const guchar* src = gdk_pixbuf_read_pixels(pb);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Cairo requires a flush before its pixel memory is touched directly, and the mark_dirty below
    // before it is used for drawing again.
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int dstride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        // Rows are found through each side's own stride, because either may pad its rows.
        const guchar* p = src + size_t(y) * stride;
        uint32_t* q = reinterpret_cast<uint32_t*>(dst + size_t(y) * dstride);
        for (int x = 0; x < w; ++x, p += n) {
            uint32_t a = alpha ? p[3] : 255;
            // Cairo's ARGB32 holds colours premultiplied by alpha while gdk-pixbuf's are not: red
            // 200 at alpha 128 is stored as 200 * 128 / 255 = 100.
            uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            q[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// State shared by the static lookup functions; hold the lock for any access to the other fields.
// The std::less<> comparators let a string_view be looked up without building a string.
struct NamedCache
{
    std::mutex lock;
    fs::path dir;
    std::map<std::string, std::shared_ptr<Image>, std::less<>> images;
    // Names that were looked up in vain, kept so that a repeated request costs no file access and
    // logs nothing more.
    std::set<std::string, std::less<>> missing;
    // name -> (theme file, size in points, colour)
    struct Mapped
    {
        fs::path file;
        Size size;
        std::optional<Color> color;
    };
    std::map<std::string, Mapped, std::less<>> map;
    bool mapLoaded = false;
};

NamedCache& cache()
{
    static NamedCache c;
    return c;
}

// Gives the icon folders in search order; an unset or empty variable falls back to the two
// standard share folders. Empty entries are dropped, as they would turn into a path relative to
// the working directory.
std::vector<fs::path> iconRoots()
{
    std::vector<fs::path> roots;
    const char* xdg = std::getenv("XDG_DATA_DIRS");
    std::string dirs = xdg && *xdg ? xdg : "/usr/local/share:/usr/share";
    std::stringstream ss(dirs);
    for (std::string d; std::getline(ss, d, ':');)
        if (!d.empty()) roots.push_back(fs::path(d) / "icons");
    return roots;
}

// Reads lines of the form "name file WxH colour", the last two optional. The caller must hold the
// cache lock. Entries whose file exists nowhere are left out, and a name given twice keeps its
// last usable line.
void loadMap(NamedCache& c)
{
    // Set before reading, so a folder without a map file is tried once rather than on each lookup.
    c.mapLoaded = true;
    std::ifstream in(c.dir / "icons.map");
    auto roots = iconRoots();
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name, file, size, color;
        if (!(ls >> name >> file) || name.starts_with("#")) continue;
        ls >> size >> color;
        NamedCache::Mapped m;
        // Our own pictures are relative to the images folder, theme icons to the icon roots.
        if (fs::exists(c.dir / file)) m.file = c.dir / file;
        // The empty check makes the first root that has the file win.
        for (auto& r : roots)
            if (m.file.empty() && fs::exists(r / file)) m.file = r / file;
        if (m.file.empty()) continue;
        // For "24x18", atof stops at the x and reads 24, and the second call starts just after it
        // and reads 18. A third word without an x sets no size.
        if (auto x = size.find('x'); x != std::string::npos)
            m.size = {std::atof(size.c_str()), std::atof(size.c_str() + x + 1)};
        if (!color.empty()) m.color = Color::fromHex(color);
        c.map[name] = m;
    }
}

} // namespace

// Gives back the references this object holds. Images cannot be copied, and code that shares a
// handle or surface with another image takes a reference for it, so the counts balance.
Image::~Image()
{
    if (svg) g_object_unref(svg);
    if (pixels) cairo_surface_destroy(pixels);
    for (auto& r : rasters)
        if (r.pixels) cairo_surface_destroy(r.pixels);
}

// Cached pictures, failed names and the map all describe the old folder, so they go together under
// one lock. Pictures already handed out live on through their shared pointers.
void Image::setImagesDirectory(fs::path dir)
{
    auto& c = cache();
    std::lock_guard g(c.lock);
    c.dir = std::move(dir);
    c.images.clear();
    c.missing.clear();
    c.map.clear();
    c.mapLoaded = false;
}

// Fills in the default on first use and returns a copy, which stays valid once the lock is
// released.
fs::path Image::imagesDirectory()
{
    auto& c = cache();
    std::lock_guard g(c.lock);
    if (c.dir.empty()) c.dir = fnd::Bundle::main().resourcesPath() / "images";
    return c.dir;
}

// The empty path also forgets a folder set earlier; the next lookup goes back to the bundle's.
void Image::clearCache()
{
    setImagesDirectory({});
}

// Tries svg, @3x, @2x, png, gif and then the icon map; a candidate that exists but fails to load
// lets the next one have its turn. The cache hands out the same shared object to each caller.
std::shared_ptr<Image> Image::named(std::string_view name)
{
    // Must come before the lock below: imagesDirectory takes the same mutex, which is not
    // recursive.
    fs::path dir = imagesDirectory();
    auto& c = cache();
    {
        std::lock_guard g(c.lock);
        if (auto it = c.images.find(name); it != c.images.end()) return it->second;
        if (c.missing.count(name)) return nullptr;
    }
    std::string n(name);
    std::shared_ptr<Image> image;
    // Keeps a name inside the images folder. An empty name, or one with a slash or two dots, skips
    // the search and ends up among the missing ones.
    if (!n.empty() && n.find('/') == std::string::npos && n.find("..") == std::string::npos) {
        if (fs::exists(dir / (n + ".svg"))) image = fromFile(dir / (n + ".svg"));
        // The suffix is also the scale, so a 90x60 pixel @3x file measures 30x20 points.
        for (int s : {3, 2})
            if (!image && fs::exists(dir / (n + "@" + std::to_string(s) + "x.png")))
                image = fromFile(dir / (n + "@" + std::to_string(s) + "x.png"), s);
        if (!image && fs::exists(dir / (n + ".png"))) image = fromFile(dir / (n + ".png"));
        if (!image && fs::exists(dir / (n + ".gif"))) image = fromFile(dir / (n + ".gif"));
        if (!image) {
            // The entry is copied out so the picture can be loaded without holding the lock.
            std::optional<NamedCache::Mapped> m;
            {
                std::lock_guard g(c.lock);
                if (!c.mapLoaded) loadMap(c);
                if (auto it = c.map.find(n); it != c.map.end()) m = it->second;
            }
            if (m) {
                image = fromFile(m->file);
                // A size from the map replaces the file's own; drawing stretches the picture to
                // its destination either way.
                if (image && m->size.width > 0 && m->size.height > 0) image->pointSize = m->size;
                if (image && m->color) {
                    Size sz = image->pointSize;
                    image = image->tinted(*m->color);
                    image->pointSize = sz;
                }
            }
        }
    }
    std::lock_guard g(c.lock);
    if (!image) {
        c.missing.insert(n);
        fnd::log("Image named \"" + n + "\" not found");
        return nullptr;
    }
    c.images[n] = image;
    return image;
}

// Sends files ending in exactly ".svg" to librsvg and the rest to fromPixbufFile. Logs and returns
// null on failure.
std::shared_ptr<Image> Image::fromFile(const fs::path& path, double scale)
{
    if (path.extension() == ".svg") {
        GError* err = nullptr;
        RsvgHandle* h = rsvg_handle_new_from_file(path.c_str(), &err);
        if (!h) {
            fnd::log("Cannot read picture " + path.string() + ": " +
                     (err ? err->message : "unknown error"));
            if (err) g_error_free(err);
            return nullptr;
        }
        std::shared_ptr<Image> im(new Image());
        im->svg = h;
        double w = 0, hgt = 0;
        // An SVG sized in percentages, for one, has no size in pixels; the logical extents of the
        // whole document serve instead.
        if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt)) {
            RsvgRectangle ink, logical;
            rsvg_handle_get_geometry_for_layer(h, nullptr, nullptr, &ink, &logical, nullptr);
            w = logical.width, hgt = logical.height;
        }
        im->pointSize = {w / scale, hgt / scale};
        return im;
    }
    return fromPixbufFile(path, scale);
}

// Reads the whole file and lets fromData judge it by content, so the extension has no say in how
// the bytes are decoded.
std::shared_ptr<Image> Image::fromPixbufFile(const fs::path& path, double scale)
{
    auto bytes = fnd::FileManager::readFile(path);
    if (!bytes || bytes->empty()) {
        fnd::log("Cannot read picture " + path.string());
        return nullptr;
    }
    return fromData(*bytes, scale);
}

// Tells SVG by its first characters and leaves other formats to gdk-pixbuf. The bytes are needed
// just for the length of the call; null comes back for empty or undecodable input.
std::shared_ptr<Image> Image::fromData(const uint8_t* bytes, size_t size, double scale)
{
    if (!bytes || size == 0) return nullptr;
    std::string_view head(reinterpret_cast<const char*>(bytes), std::min<size_t>(size, 5));
    if (head.starts_with("<?xml") || head.starts_with("<svg")) {
        GError* err = nullptr;
        RsvgHandle* h = rsvg_handle_new_from_data(bytes, size, &err);
        if (!h) {
            if (err) g_error_free(err);
            return nullptr;
        }
        std::shared_ptr<Image> im(new Image());
        im->svg = h;
        double w = 0, hgt = 0;
        rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt);
        im->pointSize = {w / scale, hgt / scale};
        return im;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* err = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, bytes, size, &err) &&
              gdk_pixbuf_loader_close(loader, &err);
    if (!ok) {
        if (err) g_error_free(err);
        // gdk-pixbuf wants a loader closed before its last reference goes, also after a failed
        // write.
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
        return nullptr;
    }
    std::shared_ptr<Image> im;
    GdkPixbufAnimation* anim = gdk_pixbuf_loader_get_animation(loader);
    std::vector<uint8_t> data(bytes, bytes + size);
    auto delays = gifDelays(data);
    // Frames are unpacked only if gdk-pixbuf sees an animation and the GIF reader found at least
    // two delays; otherwise the picture is loaded as a still one.
    if (anim && !gdk_pixbuf_animation_is_static_image(anim) && delays.size() > 1) {
        std::vector<std::shared_ptr<Image>> frames;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GTimeVal t{0, 0};
        GdkPixbufAnimationIter* it = gdk_pixbuf_animation_get_iter(anim, &t);
        for (size_t i = 0; i < delays.size(); ++i) {
            cairo_surface_t* s = surfaceFromPixbuf(gdk_pixbuf_animation_iter_get_pixbuf(it));
            if (!s) break;
            frames.push_back(fromSurface(s, scale));
            cairo_surface_destroy(s);
            int ms = gdk_pixbuf_animation_iter_get_delay_time(it);
            // Milliseconds become microseconds here. The minimum of 1 keeps the clock moving when
            // the delay is zero or, for a frame shown for ever, -1.
            g_time_val_add(&t, glong(std::max(ms, 1)) * 1000);
            gdk_pixbuf_animation_iter_advance(it, &t);
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_unref(it);
        double total = 0;
        for (size_t i = 0; i < frames.size(); ++i) total += delays[i];
        im = animated(std::move(frames), total);
        // animated() has spread the total evenly, so the real delays replace its own: 0.1 and 0.3
        // s first become 0.2 each, then 0.1 and 0.3 again.
        if (im) im->delays.assign(delays.begin(), delays.begin() + im->frameImages.size());
    } else if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader)) {
        // Photos carry their orientation in EXIF; apply it as the platform does.
        GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(pb);
        cairo_surface_t* s = surfaceFromPixbuf(upright ? upright : pb);
        if (upright) g_object_unref(upright);
        if (s) {
            im = fromSurface(s, scale);
            cairo_surface_destroy(s);
        }
    }
    // The loader owns the animation and the pixbuf used above, so it is released after their
    // pixels have been copied.
    g_object_unref(loader);
    return im;
}

// Shares the surface instead of copying it, and the caller still has to drop its own reference. At
// scale 2, a 180 pixel width gives 90 points; a scale of zero or less counts as 1.
std::shared_ptr<Image> Image::fromSurface(cairo_surface_t* surface, double scale)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    std::shared_ptr<Image> im(new Image());
    im->pixels = cairo_surface_reference(surface);
    im->pixelScale = scale > 0 ? scale : 1;
    im->pointSize = {cairo_image_surface_get_width(surface) / im->pixelScale,
                     cairo_image_surface_get_height(surface) / im->pixelScale};
    return im;
}

// Null frames are dropped before the time is divided, and null is returned if none remain. The
// first frame sets size and scale. Four frames over 2 s get 0.5 s each; without a duration each
// gets 1/30 s.
std::shared_ptr<Image> Image::animated(std::vector<std::shared_ptr<Image>> frames, double duration)
{
    std::erase(frames, nullptr);
    if (frames.empty()) return nullptr;
    std::shared_ptr<Image> im(new Image());
    im->pointSize = frames[0]->size();
    im->pixelScale = frames[0]->scale();
    double each = duration > 0 ? duration / frames.size() : 1.0 / 30;
    im->delays.assign(frames.size(), each);
    im->frameImages = std::move(frames);
    return im;
}

double Image::duration() const
{
    double t = 0;
    for (double d : delays) t += d;
    return t;
}

// Paints nothing yet: the result holds just a colour and a private copy that shares this picture's
// handle, surface and frames. The result itself therefore reports no frames, no surface and not
// being a vector. Rasters kept so far are not carried over.
std::shared_ptr<Image> Image::tinted(Color color) const
{
    std::shared_ptr<Image> im(new Image());
    im->pointSize = pointSize;
    im->pixelScale = pixelScale;
    std::shared_ptr<Image> original(new Image());
    original->pointSize = pointSize;
    original->pixelScale = pixelScale;
    if (svg) original->svg = RSVG_HANDLE(g_object_ref(svg));
    if (pixels) original->pixels = cairo_surface_reference(pixels);
    original->frameImages = frameImages;
    // A tinted picture keeps its shape in its own tint: the copy needs both to draw.
    original->tintOf = tintOf;
    original->tint = tint;
    im->tintOf = original;
    im->tint = color;
    return im;
}

// Checks the tint first, since a tinted image holds no picture data of its own. An animated image
// paints its first frame here; choosing a later one is up to the caller. Nothing is painted for an
// empty destination or an image without size.
void Image::draw(cairo_t* cr, const Rect& dest, double alpha) const
{
    if (dest.isEmpty() || pointSize.width <= 0 || pointSize.height <= 0) return;
    if (tintOf) {
        cairo_save(cr);
        // The shape is drawn off-screen and just its alpha is used as a mask. It is drawn at full
        // strength because the opacity is in the source colour: coverage 0.5 under an opaque tint
        // at alpha 0.8 paints 0.4.
        cairo_push_group(cr);
        tintOf->draw(cr, dest, 1);
        cairo_pattern_t* mask = cairo_pop_group(cr);
        cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha * alpha);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
        cairo_restore(cr);
        return;
    }
    if (!frameImages.empty()) {
        frameImages.front()->draw(cr, dest, alpha);
        return;
    }
    if (svg && drawKeptRaster(cr, dest, alpha)) return;
    cairo_save(cr);
    if (svg) {
        // Fading the finished group, not each shape, keeps overlapping shapes from showing through
        // one another.
        if (alpha < 1) cairo_push_group(cr);
        cairo_translate(cr, dest.x(), dest.y());
        cairo_scale(cr, dest.width() / pointSize.width, dest.height() / pointSize.height);
        RsvgRectangle viewport{0, 0, pointSize.width, pointSize.height};
        rsvg_handle_render_document(svg, cr, &viewport, nullptr);
        if (alpha < 1) {
            cairo_pop_group_to_source(cr);
            cairo_identity_matrix(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
    } else if (pixels) {
        int pw = cairo_image_surface_get_width(pixels), ph = cairo_image_surface_get_height(pixels);
        // The clip is needed because the padding below extends the edge pixels without limit; that
        // padding keeps the scaled edges from fading into transparency.
        cairo_rectangle(cr, dest.x(), dest.y(), dest.width(), dest.height());
        cairo_clip(cr);
        cairo_translate(cr, dest.x(), dest.y());
        // Scales by pixels, not points, since the surface is the source: 60 pixels into a width of
        // 20 gives a factor of 1/3.
        cairo_scale(cr, dest.width() / pw, dest.height() / ph);
        cairo_set_source_surface(cr, pixels, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

// The first draw at a pixel size just notes the size and returns false, the second renders the
// raster, and later ones reuse it. On false nothing has been painted and the caller must render
// the SVG itself.
bool Image::drawKeptRaster(cairo_t* cr, const Rect& dest, double alpha) const
{
    constexpr size_t kSizesKept = 4;
    constexpr double kLargestRaster = 1024 * 1024; // pixels
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Rotated, skewed or mirrored contexts are left to direct rendering.
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
    // The raster lands on the pixels drawing would cover only at whole-pixel places and sizes.
    double x = m.xx * dest.x() + m.x0, y = m.yy * dest.y() + m.y0;
    double w = m.xx * dest.width(), h = m.yy * dest.height();
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (!whole(x) || !whole(y) || !whole(w) || !whole(h) || w < 1 || h < 1 ||
        w * h > kLargestRaster)
        return false;
    int pw = int(std::lround(w)), ph = int(std::lround(h));
    auto it = std::find_if(rasters.begin(), rasters.end(),
                           [&](const Raster& r) { return r.width == pw && r.height == ph; });
    if (it == rasters.end()) {
        // A size drawn once (as each frame of a resize is) is not worth a raster yet.
        if (rasters.size() == kSizesKept) {
            if (rasters.front().pixels) cairo_surface_destroy(rasters.front().pixels);
            rasters.erase(rasters.begin());
        }
        rasters.push_back({pw, ph, nullptr});
        return false;
    }
    if (!it->pixels) {
        it->pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
        cairo_t* rc = cairo_create(it->pixels);
        cairo_scale(rc, w / pointSize.width, h / pointSize.height);
        RsvgRectangle viewport{0, 0, pointSize.width, pointSize.height};
        rsvg_handle_render_document(svg, rc, &viewport, nullptr);
        cairo_destroy(rc);
        cairo_surface_flush(it->pixels);
    }
    cairo_save(cr);
    // Coordinates are already in device pixels, so the raster is copied one to one without
    // resampling; rounding removes what the tolerance let through.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, it->pixels, std::round(x), std::round(y));
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    return true;
}

} // namespace ui
