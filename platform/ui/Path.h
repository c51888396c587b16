#pragma once

#include "ui/Geometry.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace ui {

// A vector outline: move, line, arc, curve and close; used for drawing and as a layer mask.
class Path
{
public:
    enum class Op { Move, Line, Arc, Curve, Close };
    struct Element
    {
        Op op;
        // Move/Line: p[0]. Curve: p[0], p[1] control points, p[2] end.
        // Arc: p[0] centre, radius, start and end angles (radians), clockwise on screen if true.
        Point p[3];
        double radius = 0, startAngle = 0, endAngle = 0;
        bool clockwise = true;
        bool operator==(const Element&) const = default;
    };

    void moveTo(Point p);
    void lineTo(Point p);
    // An arc of a circle; joined by a line from the current point, as with the platform's arcs.
    void addArc(Point centre, double radius, double startAngle, double endAngle,
                bool clockwise = true);
    void curveTo(Point c1, Point c2, Point end);
    void close();
    void addRect(const Rect& r);
    void addEllipse(const Rect& r);
    void append(const Path& other);

    static Path rect(const Rect& r);
    static Path ellipse(const Rect& r);
    // A rectangle whose corners are quarter circles of these radii (0 is a square corner);
    // radii larger than half a side are reduced to fit.
    static Path roundedRect(const Rect& r, double topLeft, double topRight, double bottomLeft,
                            double bottomRight);
    static Path roundedRect(const Rect& r, double radius)
    {
        return roundedRect(r, radius, radius, radius, radius);
    }

    const std::vector<Element>& elements() const { return items; }
    bool isEmpty() const { return items.empty(); }
    Rect bounds() const;
    Path transformed(const Transform& t) const;
    bool operator==(const Path&) const = default;

    // Emits this outline as the current path of a Cairo context (after a new path).
    void apply(cairo_t* cr) const;

private:
    std::vector<Element> items;
};

} // namespace ui
