#include "ui/GraphicsContext.h"

#include "ui/Image.h"
#include "ui/TextLine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace ui {

namespace {

void setSource(cairo_t* cr, Color c)
{
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

} // namespace

GraphicsContext::GraphicsContext(cairo_t* c, std::vector<DrawingRecord>* rec) : cr(c), recording(rec)
{
}

Transform GraphicsContext::current() const
{
    return stack.back();
}

DrawingRecord GraphicsContext::makeRecord(DrawingRecord::Kind kind, const Path& p, Color c) const
{
    DrawingRecord r;
    r.kind = kind;
    r.path = current().isIdentity() ? p : p.transformed(current());
    r.color = c;
    return r;
}

void GraphicsContext::record(DrawingRecord r)
{
    if (recording) recording->push_back(std::move(r));
}

void GraphicsContext::save()
{
    cairo_save(cr);
    stack.push_back(stack.back());
}

void GraphicsContext::restore()
{
    if (stack.size() <= 1) return;
    cairo_restore(cr);
    stack.pop_back();
}

void GraphicsContext::translate(double dx, double dy)
{
    cairo_translate(cr, dx, dy);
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
    cairo_set_dash(cr, lengths.data(), int(lengths.size()), phase);
}

void GraphicsContext::moveTo(Point p)
{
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
    if (!recording) return;
    Path p;
    p.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        p.lineTo(points[i]);
    p.close();
    record(makeRecord(DrawingRecord::Kind::Fill, p, c));
}

void GraphicsContext::strokePath(const Path& p, Color c, double width)
{
    if (p.isEmpty()) return;
    p.apply(cr);
    setSource(cr, c);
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
    drawText(text, Rect(topLeft, {INFINITY, INFINITY}), TextStyle{font}, color);
}

void GraphicsContext::drawText(const std::string& text, const Rect& box, TextStyle style,
                               Color color)
{
    if (text.empty()) return;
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
        r.rect = current().apply(rect);
        record(std::move(r));
    }
}

} // namespace ui
