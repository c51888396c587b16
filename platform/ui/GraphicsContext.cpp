/*
 * Draws paths, text and images through cairo and, when given a list, appends a matching record of
 * each drawing call. Shapes are built in a Path of its own and reach cairo only when filled or
 * stroked. The transform is kept twice, in cairo for the drawing and in a stack for the records,
 * so the two have to change together; a matrix set straight on the cairo context would not show in
 * the records. Bars for a plot have a faster way through a coverage mask, used when nothing is
 * recorded.
 */
#include "ui/GraphicsContext.h"

#include "ui/Image.h"
#include "ui/TextLine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

void setSource(cairo_t* cr, Color c)
{
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

} // namespace

// Neither pointer is owned: the cairo context and the list must outlive this object.
GraphicsContext::GraphicsContext(cairo_t* c, std::vector<DrawingRecord>* rec) : cr(c), recording(rec)
{
}

Transform GraphicsContext::current() const
{
    return stack.back();
}

// Maps the path through the transforms applied since construction, so records are in the
// coordinates the view started with. After translate(10, 0), a point at x = 5 is recorded at 15.
DrawingRecord GraphicsContext::makeRecord(DrawingRecord::Kind kind, const Path& p, Color c) const
{
    DrawingRecord r;
    r.kind = kind;
    r.path = current().isIdentity() ? p : p.transformed(current());
    r.color = c;
    return r;
}

// Callers test recording themselves first, which spares them building a record that nobody keeps.
void GraphicsContext::record(DrawingRecord r)
{
    if (recording) recording->push_back(std::move(r));
}

void GraphicsContext::save()
{
    // Covers the transform, clip, line cap and dash, which live in cairo. The fill and stroke
    // colours, line width and current path are members here and are not saved.
    cairo_save(cr);
    stack.push_back(stack.back());
}

void GraphicsContext::restore()
{
    // The first entry stays for good, since current() reads the back of the stack. An unmatched
    // restore would also pop a cairo state saved outside this object, or put the context in an
    // error state.
    if (stack.size() <= 1) return;
    cairo_restore(cr);
    stack.pop_back();
}

void GraphicsContext::translate(double dx, double dy)
{
    cairo_translate(cr, dx, dy);
    // The new transform applies to coordinates first and the earlier ones after it, as in cairo.
    // With translate(10, 0) followed by scale(2, 2), x = 3 becomes 6 and then 16.
    stack.back() = Transform::translation(dx, dy).then(stack.back());
}

void GraphicsContext::scale(double sx, double sy)
{
    cairo_scale(cr, sx, sy);
    stack.back() = Transform::scale(sx, sy).then(stack.back());
}

void GraphicsContext::rotate(double radians)
{
    cairo_rotate(cr, radians);
    stack.back() = Transform::rotation(radians).then(stack.back());
}

void GraphicsContext::clip(const Rect& r)
{
    // Drops any path left in cairo, which would otherwise become part of the clip. Clips only ever
    // intersect, so a wider area comes back through restore alone. They do not affect the records,
    // which keep whole shapes.
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_clip(cr);
}

void GraphicsContext::clip(const Path& p)
{
    p.apply(cr);
    cairo_clip(cr);
}

Rect GraphicsContext::clipBounds() const
{
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void GraphicsContext::setLineCap(LineCap c)
{
    cairo_set_line_cap(cr, c == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : c == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                  : CAIRO_LINE_CAP_BUTT);
}

void GraphicsContext::setLineDash(const std::vector<double>& lengths, double phase)
{
    // An empty list passes a count of 0, which turns dashing off in cairo.
    cairo_set_dash(cr, lengths.data(), int(lengths.size()), phase);
}

void GraphicsContext::moveTo(Point p)
{
    // Points are stored untransformed. The transform in force when the path is filled or stroked
    // applies to all of them, unlike cairo's own path, which fixes each point as it is added.
    path.moveTo(p);
}

void GraphicsContext::lineTo(Point p)
{
    path.lineTo(p);
}

void GraphicsContext::addArc(Point c, double r, double a0, double a1, bool clockwise)
{
    path.addArc(c, r, a0, a1, clockwise);
}

void GraphicsContext::curveTo(Point c1, Point c2, Point end)
{
    path.curveTo(c1, c2, end);
}

void GraphicsContext::closePath()
{
    path.close();
}

void GraphicsContext::addRect(const Rect& r)
{
    path.addRect(r);
}

void GraphicsContext::addPath(const Path& p)
{
    path.append(p);
}

void GraphicsContext::fillPath()
{
    fillPath(path, fill);
    path = Path();
}

void GraphicsContext::strokePath()
{
    strokePath(path, stroke, lineWidth);
    path = Path();
}

void GraphicsContext::fillPath(const Path& p, Color c)
{
    if (p.isEmpty()) return;
    p.apply(cr);
    setSource(cr, c);
    cairo_fill(cr);
    if (recording) record(makeRecord(DrawingRecord::Kind::Fill, p, c));
}

void GraphicsContext::fillPolygon(const std::vector<Point>& points, Color c)
{
    if (points.empty()) return;
    cairo_new_path(cr);
    cairo_move_to(cr, points.front().x, points.front().y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    cairo_close_path(cr);
    setSource(cr, c);
    cairo_fill(cr);
    // The Path is built for the record alone; without one, the points go straight to cairo.
    if (!recording) return;
    Path p;
    p.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        p.lineTo(points[i]);
    p.close();
    record(makeRecord(DrawingRecord::Kind::Fill, p, c));
}

// Tries the mask first, and fills an outline polygon when the mask cannot be used or when a record
// is wanted, since the record needs the outline.
void GraphicsContext::fillMirroredBars(double x0, double step, double x1, double mid,
                                       const std::vector<double>& halves, Color c)
{
    size_t n = halves.size();
    if (n == 0 || (!recording && maskBars(x0, step, x1, mid, halves, c))) return;
    // The top edge left to right, then its mirror image right to left.
    std::vector<Point> outline(4 * n);
    // Each bar writes two points from the front and two from the back, so the polygon runs in one
    // direction. With two bars, the first fills slots 0, 1, 7 and 6 and the second 2, 3, 5 and 4.
    // The last bar is cut at x1: with x0 = 0, step = 10 and x1 = 15 it spans 10 to 15.
    for (size_t i = 0; i < n; ++i) {
        double left = x0 + double(i) * step, right = std::min(left + step, x1);
        outline[2 * i] = {left, mid - halves[i]};
        outline[2 * i + 1] = {right, mid - halves[i]};
        outline[4 * n - 1 - 2 * i] = {left, mid + halves[i]};
        outline[4 * n - 2 - 2 * i] = {right, mid + halves[i]};
    }
    fillPolygon(outline, c);
}

// Returns true when the bars are dealt with, and false when the caller has to draw them another
// way. halves must not be empty, because its largest element is read.
bool GraphicsContext::maskBars(double x0, double step, double x1, double mid,
                               const std::vector<double>& halves, Color c)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The overlap sums below need bars whose edges run along the pixel grid, with neither rotation
    // nor flip. Writing the tests as !(x > 0) also turns away a NaN scale.
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
    // Device pixels the bars can reach inside the clip.
    double highest = *std::max_element(halves.begin(), halves.end());
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    auto devX = [&](double x) { return m.xx * x + m.x0; };
    auto devY = [&](double y) { return m.yy * y + m.y0; };
    // Rounds outwards so that partly covered edge pixels are included: a left edge at device x 2.5
    // starts the mask at 2. Limiting to the clip first keeps the mask no larger than what can
    // show.
    int px0 = int(std::floor(devX(std::max(x0, cx0))));
    int px1 = int(std::ceil(devX(std::min(x1, cx1))));
    int py0 = int(std::floor(devY(std::max(mid - highest, cy0))));
    int py1 = int(std::ceil(devY(std::min(mid + highest, cy1))));
    // Nothing is visible, which counts as done; false would make the caller build a polygon for
    // nothing.
    if (px1 <= px0 || py1 <= py0) return true;
    int w = px1 - px0, h = py1 - py0;
    // Each bar's share of every pixel it touches: the overlap of the pixel with the bar.
    std::vector<float> cover(size_t(w) * size_t(h), 0.0f);
    for (size_t i = 0; i < halves.size(); ++i) {
        double left = x0 + double(i) * step;
        double bx0 = devX(left) - px0, bx1 = devX(std::min(left + step, x1)) - px0;
        double by0 = devY(mid - halves[i]) - py0, by1 = devY(mid + halves[i]) - py0;
        // Bars may begin or end outside the clipped area, so their pixel range is cut to the mask.
        // One wholly outside gets an empty range.
        int xa = std::max(0, int(std::floor(bx0))), xb = std::min(w, int(std::ceil(bx1)));
        int ya = std::max(0, int(std::floor(by0))), yb = std::min(h, int(std::ceil(by1)));
        for (int x = xa; x < xb; ++x) {
            // A bar from 1.25 to 3 covers 0.75 of pixel 1 and all of pixel 2. Multiplied by the
            // vertical share, this gives the covered area of the pixel.
            double wx = std::min(x + 1.0, bx1) - std::max(double(x), bx0);
            for (int y = ya; y < yb; ++y) {
                double wy = std::min(y + 1.0, by1) - std::max(double(y), by0);
                // Adding lets neighbours share a pixel without a seam: if one bar ends a quarter
                // of the way in and the next starts there, 0.25 and 0.75 make a full pixel.
                cover[size_t(y) * size_t(w) + size_t(x)] += float(wx * wy);
            }
        }
    }
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    // On failure cairo returns an error surface, not null, and that still has to be destroyed.
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return false;
    }
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards.
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rounding in the sums can pass 1, which would overflow the byte. A half-covered pixel
            // becomes 128.
            float v = std::min(1.0f, cover[size_t(y) * size_t(w) + size_t(x)]);
            // Rows may be padded, so they are stepped by the stride and not by the width.
            data[size_t(y) * size_t(stride) + size_t(x)] = (unsigned char)std::lround(v * 255);
        }
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    // The mask is already in device pixels, so the matrix must not apply to it again. The clip
    // stays in force, and cairo_restore brings the matrix back without involving the stack.
    cairo_identity_matrix(cr);
    setSource(cr, c);
    cairo_mask_surface(cr, mask, px0, py0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
    return true;
}

void GraphicsContext::strokePath(const Path& p, Color c, double width)
{
    if (p.isEmpty()) return;
    p.apply(cr);
    setSource(cr, c);
    // The width is in current units, so a scale widens the line too. Cap and dash come from what
    // was last set in cairo.
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    if (recording) {
        DrawingRecord r = makeRecord(DrawingRecord::Kind::Stroke, p, c);
        r.lineWidth = width;
        record(std::move(r));
    }
}

void GraphicsContext::fillRect(const Rect& r)
{
    fillPath(Path::rect(r), fill);
}

void GraphicsContext::strokeRect(const Rect& r)
{
    strokePath(Path::rect(r), stroke, lineWidth);
}

void GraphicsContext::fillEllipse(const Rect& r)
{
    fillPath(Path::ellipse(r), fill);
}

void GraphicsContext::drawText(const std::string& text, Point topLeft, const Font& font,
                               Color color)
{
    // An unbounded box makes the wrapping width infinite, leaving newlines to break the text.
    drawText(text, Rect(topLeft, {INFINITY, INFINITY}), TextStyle{font}, color);
}

void GraphicsContext::drawText(const std::string& text, const Rect& box, TextStyle style,
                               Color color)
{
    if (text.empty()) return;
    // style is a copy, so the caller's width is replaced without being changed for them. Only the
    // box's origin and width count here; its height does not limit the text.
    style.width = box.width();
    PangoLayout* layout = makeTextLayout(cr, text, style);
    cairo_save(cr);
    setSource(cr, color);
    cairo_move_to(cr, box.x(), box.y());
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    recordText(text, box.origin, style.font, color);
}

void GraphicsContext::drawText(const TextLine& line, Point topLeft, Color color)
{
    // A line without a layout draws nothing and leaves no record.
    if (!line.layout()) return;
    cairo_save(cr);
    setSource(cr, color);
    cairo_move_to(cr, topLeft.x, topLeft.y);
    pango_cairo_show_layout(cr, line.layoutFor(cr));
    cairo_restore(cr);
    recordText(line.text(), topLeft, line.font(), color);
}

void GraphicsContext::recordText(const std::string& text, Point topLeft, const Font& font,
                                 Color color)
{
    if (!recording) return;
    DrawingRecord r;
    r.kind = DrawingRecord::Kind::Text;
    r.text = text;
    // Only the top-left corner is mapped to the view's coordinates; the font is recorded as given.
    r.point = current().apply(topLeft);
    r.font = font;
    r.color = color;
    record(std::move(r));
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, double alpha)
{
    image.draw(cr, rect, alpha);
    if (recording) {
        DrawingRecord r;
        r.kind = DrawingRecord::Kind::Image;
        // The record keeps where the image went, without its pixels or alpha.
        r.rect = current().apply(rect);
        record(std::move(r));
    }
}

} // namespace ui
