/*
 * Value types for layout and drawing: points, sizes, insets, rectangles and affine maps, all in
 * double. Operations return new values and leave their operands unchanged. A Rect keeps its size
 * as given, even when negative; the min and max accessors sort the edges, and hit tests and
 * intersections build on them, while insets and offsets work on the stored origin and size.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace ui {

struct Point
{
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size
{
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets
{
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect
{
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // Sorted so that a negative width still gives ordered edges: Rect(10, 0, -4, 5) runs from 6 to
    // 10.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    // A negative size counts as empty too, which unionWith relies on to skip such a rectangle.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Half-open on the far edges, like the platform's point-in-rect test.
    bool contains(Point p) const
    {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    Rect intersection(const Rect& o) const
    {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        // Rectangles that only touch have no overlap. The result then has zero size, which is what
        // makes intersects return false.
        if (x1 <= x0 || y1 <= y0) return Rect(x0, y0, 0, 0);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
    Rect unionWith(const Rect& o) const
    {
        // An empty rectangle adds nothing, not even its origin, so a union can be accumulated
        // starting from Rect().
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    Rect insetBy(double dx, double dy) const
    {
        // Negative amounts grow the rectangle. Insetting by more than half the size makes it
        // negative: a width of 10 inset by 6 becomes -2, which isEmpty reports as empty.
        return Rect(origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy);
    }
    Rect inset(const EdgeInsets& e) const
    {
        return Rect(origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
                    size.height - e.top - e.bottom);
    }
    Rect offsetBy(double dx, double dy) const
    {
        return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
    }
};

// A 2D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Transform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Transform identity() { return {}; }
    static Transform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Transform rotation(double radians)
    {
        // A positive angle turns the x axis towards the y axis: a quarter turn takes (1, 0) to (0,
        // 1), up to rounding.
        double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Compared exactly, so a chain of maps that cancels out only up to rounding is not an
    // identity.
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    bool operator==(const Transform&) const = default;

    // This map applied first, then o.
    Transform then(const Transform& o) const
    {
        // Order matters: translation(10, 0).then(scale(2, 2)) takes x = 1 to 22, while the reverse
        // order takes it to 12.
        return {a * o.a + b * o.c,         a * o.b + b * o.d,        c * o.a + d * o.c,
                c * o.b + d * o.d,         tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Transform inverted() const
    {
        double det = a * d - b * c;
        // A map that flattens the plane, such as a scale by 0, cannot be undone; the identity is
        // returned instead.
        if (det == 0) return {};
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The offset has to go back through the inverted matrix: for x' = 2x + 10 the inverse is
        // 0.5x' - 5.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    Rect apply(const Rect& r) const
    {
        // Maps all four corners and returns the upright box around them, since a rotation can make
        // any corner the outermost. A unit square turned by 45 degrees gives a box about 1.41
        // wide, so applying the inverse to that box does not restore the square.
        Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (auto& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
};

} // namespace ui
