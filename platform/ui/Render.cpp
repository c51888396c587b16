/*
 * Paints a tree of views through Cairo. drawSubview places a view in its superview's coordinates
 * and calls drawContents, which paints shadow, background, the view's own drawing, subviews and
 * border in that order, and comes back to drawSubview for each child. Each level saves and
 * restores the context, so clips and transforms do not leak to siblings. The image functions wrap
 * this in a new surface, while recordDrawing runs a single view's draw and keeps only the records.
 */
#include "ui/Render.h"

#include "ui/Animation.h"
#include "ui/View.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

namespace {

void setSource(cairo_t* cr, Color c)
{
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

Rect deviceClip(cairo_t* cr)
{
    // Clip extents come in user coordinates; under the identity matrix those are device pixels.
    double x0, y0, x1, y1;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_restore(cr);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect userClip(cairo_t* cr)
{
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Three box blurs in each direction approximate a Gaussian of this sigma (pixels).
void blurAlpha(unsigned char* data, int w, int h, int stride, double sigma)
{
    // Box radius, at least one pixel: sigma 5 gives 5, a window of 11 pixels.
    int r = std::max(1, int(std::lround(sigma * 0.94)));
    std::vector<unsigned char> line(size_t(std::max(w, h)));
    auto pass = [&](unsigned char* base, int n, int step) {
        for (int k = 0; k < 3; ++k) {
            // Works from a copy, since the results overwrite the pixels that later sums still
            // need.
            for (int i = 0; i < n; ++i) line[size_t(i)] = base[size_t(i) * step];
            int sum = 0, win = 2 * r + 1;
            // Pixels beyond the ends count as zero. The window then slides along: with r = 5,
            // moving on from pixel 10 drops pixel 5 and adds pixel 16.
            for (int i = -r; i <= r; ++i) sum += i >= 0 && i < n ? line[size_t(i)] : 0;
            for (int i = 0; i < n; ++i) {
                base[size_t(i) * step] = (unsigned char)(sum / win);
                int out = i - r, in = i + r + 1;
                if (out >= 0) sum -= line[size_t(out)];
                if (in < n) sum += line[size_t(in)];
            }
        }
    };
    // Rows first, then columns, where neighbouring pixels lie a stride apart.
    for (int y = 0; y < h; ++y) pass(data + size_t(y) * stride, w, 1);
    for (int x = 0; x < w; ++x) pass(data + x, h, stride);
}

void drawShadow(cairo_t* cr, View& v)
{
    const Layer& l = v.layer();
    if (l.shadowOpacity() <= 0 || l.shadowColor().alpha <= 0) return;
    Path shape = l.shadowPath() ? *l.shadowPath() : l.boundsOutline();
    // The offset comes before the device transform, so it turns and scales with the view.
    Transform offset = Transform::translation(l.shadowOffset().width, l.shadowOffset().height);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    Transform toDevice{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    // Root of the area scale: a context scaled by 2 both ways gives 2, so a radius of 3 blurs over
    // 6 pixels. Rotation leaves it unchanged.
    double scale = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
    double blur = l.shadowRadius() * scale;
    // The margin leaves room for the blur to fade out instead of ending at the edge of the mask.
    Rect area = offset.then(toDevice).apply(shape.bounds()).insetBy(-2 * blur - 2, -2 * blur - 2);
    // Only the part that can show: the clip plus what blurs into it.
    area = area.intersection(deviceClip(cr).insetBy(-2 * blur, -2 * blur));
    int x0 = int(std::floor(area.minX())), y0 = int(std::floor(area.minY()));
    int w = int(std::ceil(area.maxX())) - x0, h = int(std::ceil(area.maxY())) - y0;
    if (w <= 0 || h <= 0) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create(mask);
    // Moves the area's top left corner to the mask's origin, so the mask need be no larger than
    // the area.
    Transform t = offset.then(toDevice).then(Transform::translation(-x0, -y0));
    cairo_matrix_t mm{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_set_matrix(mc, &mm);
    shape.apply(mc);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_fill(mc);
    cairo_destroy(mc);
    // Cairo must finish its drawing before the pixels are changed directly, and be told afterwards
    // that they changed.
    cairo_surface_flush(mask);
    if (blur > 0.5)
        blurAlpha(cairo_image_surface_get_data(mask), w, h, cairo_image_surface_get_stride(mask),
                  blur / 2);
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    // The mask is already in device pixels; under the view's matrix it would be transformed twice.
    cairo_identity_matrix(cr);
    Color c = l.shadowColor();
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * l.shadowOpacity());
    cairo_mask_surface(cr, mask, x0, y0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

void drawContents(cairo_t* cr, View& v, double alpha);

// The bounds as the current path, with the layer's rounded corners.
void outline(cairo_t* cr, const Layer& l, const Rect& b)
{
    if (l.cornerRadius() > 0) {
        l.boundsOutline().apply(cr);
    } else {
        cairo_new_path(cr);
        cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    }
}

Transform presentedToSuperview(const View& v)
{
    // The transform acts about the centre of the bounds. With bounds (0, 0, 100, 50), centre (200,
    // 80) and no transform, the point (0, 0) goes to (-50, -25) and then to (150, 55).
    Rect b = v.presentationBounds();
    Point c = v.presentationCenter();
    return Transform::translation(-b.x() - b.width() / 2, -b.y() - b.height() / 2)
        .then(v.presentationTransform())
        .then(Transform::translation(c.x, c.y));
}

void drawContents(cairo_t* cr, View& v, double alpha)
{
    Rect b = v.presentationBounds();
    const Layer& l = v.layer();
    bool clipsChildren = v.clipsToBounds() || l.mask();
    Rect visible = userClip(cr);
    // How far the shadow may show outside the bounds: radius 3 with offset (0, -3) gives 6 + 0 + 3
    // = 9.
    double shadowReach = l.shadowOpacity() > 0 ? l.shadowRadius() * 2 +
                                                     std::abs(l.shadowOffset().width) +
                                                     std::abs(l.shadowOffset().height)
                                               : 0;
    bool ownVisible = visible.intersects(b.insetBy(-shadowReach - 1, -shadowReach - 1));
    // Out of sight itself, a view can be skipped only if nothing below it can show: it has no
    // subviews, or they are clipped.
    if (!ownVisible && (clipsChildren || v.subviews().empty())) return;

    // Comes before the mask clip, which would cut off the shadow outside the mask.
    drawShadow(cr, v);
    // A translucent view is painted into a group first and blended once. Blended one by one at
    // 0.5, two overlapping opaque parts would cover 0.75 where they meet.
    bool group = alpha < 1;
    if (group) cairo_push_group(cr);
    cairo_save(cr);
    if (l.mask()) {
        l.mask()->apply(cr);
        cairo_clip(cr);
    }
    if (auto bg = v.presentationBackground(); bg && bg->alpha > 0 && ownVisible) {
        outline(cr, l, b);
        setSource(cr, *bg);
        cairo_fill(cr);
    }
    Rect dirty = visible.intersection(b);
    if (!dirty.isEmpty()) {
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
        cairo_clip(cr);
        GraphicsContext ctx(cr);
        v.draw(ctx, dirty);
        cairo_restore(cr);
    }
    if (!v.subviews().empty()) {
        cairo_save(cr);
        // This clip has its own save and restore, so the border below is not cut by it.
        if (v.clipsToBounds()) {
            outline(cr, l, b);
            cairo_clip(cr);
        }
        const auto& kids = v.subviews();
        // Sorting is needed only when some subview has a z position. The sort is stable, so equal
        // positions keep subview order: 0, 1, 0 draws first, third, second.
        bool ordered = std::any_of(kids.begin(), kids.end(),
                                   [](auto& k) { return k->layer().zPosition() != 0; });
        if (!ordered) {
            for (size_t i = 0; i < kids.size(); ++i) drawSubview(cr, *kids[i]);
        } else {
            std::vector<View*> order;
            for (auto& k : kids) order.push_back(k.get());
            std::stable_sort(order.begin(), order.end(), [](View* a, View* c) {
                return a->layer().zPosition() < c->layer().zPosition();
            });
            for (View* k : order) drawSubview(cr, *k);
        }
        cairo_restore(cr);
    }
    if (l.borderWidth() > 0 && l.borderColor().alpha > 0) {
        // A stroke is centred on its path, so the path moves in by half the width to keep the
        // border inside the bounds. With width 4 and corner radius 10, the path has radius 8 and
        // the outer edge 10.
        double bw = l.borderWidth();
        Rect in = b.insetBy(bw / 2, bw / 2);
        double r = std::max(0.0, l.cornerRadius() - bw / 2);
        auto rr = [&](unsigned c) { return l.maskedCorners() & c ? r : 0.0; };
        Path::roundedRect(in, rr(CornerTopLeft), rr(CornerTopRight), rr(CornerBottomLeft),
                          rr(CornerBottomRight))
            .apply(cr);
        setSource(cr, l.borderColor());
        cairo_set_line_width(cr, bw);
        cairo_stroke(cr);
    }
    // Must precede the pop, as saves have to be balanced within a group.
    cairo_restore(cr);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
}

} // namespace

void drawSubview(cairo_t* cr, View& v)
{
    if (v.isHidden()) return;
    double alpha = v.presentationAlpha();
    // A fully transparent view is skipped along with its subviews.
    if (alpha <= 0) return;
    Transform t = presentedToSuperview(v);
    // Quick reject of views (without subviews that could stick out) far outside the clip.
    if (v.subviews().empty() && v.layer().shadowOpacity() <= 0 &&
        !userClip(cr).intersects(t.apply(v.presentationBounds()).insetBy(-1, -1)))
        return;
    cairo_save(cr);
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr, &m);
    drawContents(cr, v, alpha);
    cairo_restore(cr);
}

void drawView(cairo_t* cr, View& v)
{
    // With alpha passed as 1, the view's own alpha and hidden state are ignored here.
    drawContents(cr, v, 1);
}

cairo_surface_t* renderView(View& v, double scale)
{
    Animator::tick();
    v.layoutIfNeeded();
    Rect b = v.bounds();
    // Rounded up so that a partial pixel is kept, and at least 1 so that an empty view still gives
    // a surface.
    int w = std::max(1, int(std::ceil(b.width() * scale)));
    int h = std::max(1, int(std::ceil(b.height() * scale)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    // Puts the origin of the bounds at the image's top left, also when it is not (0, 0).
    cairo_translate(cr, -b.x(), -b.y());
    drawView(cr, v);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

fnd::Status writePng(cairo_surface_t* surface, const std::filesystem::path& path)
{
    cairo_status_t st = cairo_surface_write_to_png(surface, path.c_str());
    if (st != CAIRO_STATUS_SUCCESS)
        return fnd::Status::failure("Cannot write " + path.string() + ": " +
                                    cairo_status_to_string(st));
    return fnd::Status::success();
}

fnd::Status renderToPng(View& v, const std::filesystem::path& path, double scale)
{
    cairo_surface_t* s = renderView(v, scale);
    auto st = writePng(s, path);
    cairo_surface_destroy(s);
    return st;
}

std::vector<DrawingRecord> recordDrawing(View& v)
{
    return recordDrawing(v, v.bounds());
}

std::vector<DrawingRecord> recordDrawing(View& v, const Rect& part)
{
    v.layoutIfNeeded();
    std::vector<DrawingRecord> out;
    Rect b = part.intersection(v.bounds());
    // Sides of at least 1 keep the extents usable when the part lies outside the bounds.
    cairo_rectangle_t extents{b.x(), b.y(), std::max(1.0, b.width()), std::max(1.0, b.height())};
    cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cairo_t* cr = cairo_create(s);
    GraphicsContext ctx(cr, &out);
    // Calls draw directly, so background, border and shadow are not recorded.
    v.draw(ctx, b);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return out;
}

} // namespace ui
