/*
 * Keeps an outline as an ordered list of elements and replays it into Cairo on request. The shape
 * builders only append moves, lines, arcs and curves, so bounds, transformed and apply need to
 * handle just the basic operations. Order matters: each line, arc or curve continues from where
 * the element before it ended.
 */
#include "ui/Path.h"

#include <cairo.h>

#include <numbers>

namespace ui {

void Path::moveTo(Point p)
{
    items.push_back({Op::Move, {p}});
}

void Path::lineTo(Point p)
{
    items.push_back({Op::Line, {p}});
}

void Path::addArc(Point centre, double radius, double startAngle, double endAngle, bool clockwise)
{
    Element e{Op::Arc, {centre}};
    e.radius = radius;
    e.startAngle = startAngle;
    e.endAngle = endAngle;
    e.clockwise = clockwise;
    items.push_back(e);
}

void Path::curveTo(Point c1, Point c2, Point end)
{
    items.push_back({Op::Curve, {c1, c2, end}});
}

void Path::close()
{
    items.push_back({Op::Close, {}});
}

void Path::addRect(const Rect& r)
{
    // Three lines are enough, because close draws the fourth side back to the start.
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addEllipse(const Rect& r)
{
    // Four Bézier quarters, so that the path stays exact under any transform.
    const double k = 0.5522847498;
    // Curves run from the rightmost point through bottom, left and top: for a 100 by 50 rectangle
    // at the origin, (100, 25), (50, 50), (0, 25), (50, 0) and back.
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    close();
}

void Path::append(const Path& other)
{
    items.insert(items.end(), other.items.begin(), other.items.end());
}

Path Path::rect(const Rect& r)
{
    Path p;
    p.addRect(r);
    return p;
}

Path Path::ellipse(const Rect& r)
{
    Path p;
    p.addEllipse(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double tl, double tr, double bl, double br)
{
    // Each radius is held to half the shorter side, so 30 on a 100 by 20 rectangle becomes 10. The
    // inner max keeps the clamp's upper end from falling below its lower end, which std::clamp
    // does not allow.
    double limit = std::min(r.width(), r.height()) / 2;
    auto fit = [&](double v) { return std::clamp(v, 0.0, std::max(0.0, limit)); };
    tl = fit(tl), tr = fit(tr), bl = fit(bl), br = fit(br);
    const double pi = std::numbers::pi;
    Path p;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    p.moveTo({x0 + tl, y0});
    p.lineTo({x1 - tr, y0});
    // With y pointing down, -pi/2 is straight up, so this arc leads from the top edge to the right
    // edge. A zero radius needs no arc, as the line has already reached the corner.
    if (tr > 0) p.addArc({x1 - tr, y0 + tr}, tr, -pi / 2, 0);
    p.lineTo({x1, y1 - br});
    if (br > 0) p.addArc({x1 - br, y1 - br}, br, 0, pi / 2);
    p.lineTo({x0 + bl, y1});
    if (bl > 0) p.addArc({x0 + bl, y1 - bl}, bl, pi / 2, pi);
    p.lineTo({x0, y0 + tl});
    if (tl > 0) p.addArc({x0 + tl, y0 + tl}, tl, pi, 3 * pi / 2);
    p.close();
    return p;
}

Rect Path::bounds() const
{
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Point q) {
        // The first point seeds the box; otherwise an outline away from the origin would be
        // stretched to include (0, 0).
        if (!any) x0 = x1 = q.x, y0 = y1 = q.y, any = true;
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    };
    for (auto& e : items) {
        switch (e.op) {
        case Op::Move:
        case Op::Line: add(e.p[0]); break;
        case Op::Curve:
            // A curve stays within the hull of its ends and control points, so the box may be
            // larger than the curve but does not cut it.
            for (auto& q : e.p) add(q);
            break;
        case Op::Arc:
            // Takes the whole circle, even for a short arc.
            add({e.p[0].x - e.radius, e.p[0].y - e.radius});
            add({e.p[0].x + e.radius, e.p[0].y + e.radius});
            break;
        case Op::Close: break;
        }
    }
    return any ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

Path Path::transformed(const Transform& t) const
{
    // Arcs become curves so that rotation and uneven scale stay exact.
    Path out;
    const double pi = std::numbers::pi;
    for (auto& e : items) {
        switch (e.op) {
        case Op::Move: out.moveTo(t.apply(e.p[0])); break;
        case Op::Line: out.lineTo(t.apply(e.p[0])); break;
        case Op::Curve: out.curveTo(t.apply(e.p[0]), t.apply(e.p[1]), t.apply(e.p[2])); break;
        case Op::Close: out.close(); break;
        case Op::Arc: {
            double a0 = e.startAngle, a1 = e.endAngle;
            // Turns the end angle until it lies in the drawing direction, as Cairo does: clockwise
            // from 3pi/2 to 0 becomes 3pi/2 to 2pi, a quarter turn.
            if (e.clockwise) {
                while (a1 < a0) a1 += 2 * pi;
            } else {
                while (a1 > a0) a1 -= 2 * pi;
            }
            // Pieces span at most a quarter circle, which one curve follows closely. At least one
            // piece keeps the division below valid when the sweep is zero.
            int n = std::max(1, int(std::ceil(std::abs(a1 - a0) / (pi / 2))));
            double step = (a1 - a0) / n, c = e.p[0].x, d = e.p[0].y, r = e.radius;
            // Handle length relative to the radius, about 0.5523 for a quarter. It turns negative
            // with a counterclockwise step, so the tangent formulas below serve both directions.
            double k = 4.0 / 3.0 * std::tan(step / 4);
            Point start{c + r * std::cos(a0), d + r * std::sin(a0)};
            if (out.items.empty()) out.moveTo(t.apply(start));
            else out.lineTo(t.apply(start));
            for (int i = 0; i < n; ++i) {
                double s = a0 + i * step, f = s + step;
                Point p0{c + r * std::cos(s), d + r * std::sin(s)};
                Point p3{c + r * std::cos(f), d + r * std::sin(f)};
                Point p1{p0.x - k * r * std::sin(s), p0.y + k * r * std::cos(s)};
                Point p2{p3.x + k * r * std::sin(f), p3.y - k * r * std::cos(f)};
                out.curveTo(t.apply(p1), t.apply(p2), t.apply(p3));
            }
            break;
        }
        }
    }
    return out;
}

void Path::apply(cairo_t* cr) const
{
    cairo_new_path(cr);
    for (auto& e : items) {
        switch (e.op) {
        case Op::Move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
        case Op::Line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
        case Op::Curve:
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case Op::Arc:
            if (e.clockwise)
                cairo_arc(cr, e.p[0].x, e.p[0].y, e.radius, e.startAngle, e.endAngle);
            else cairo_arc_negative(cr, e.p[0].x, e.p[0].y, e.radius, e.startAngle, e.endAngle);
            break;
        case Op::Close: cairo_close_path(cr); break;
        }
    }
}

} // namespace ui
