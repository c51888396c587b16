#pragma once

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Path.h"
#include "ui/Text.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace ui {

class Image;
class TextLine;

// What a view drew, for tests: every fill, stroke, text and image in view coordinates.
struct DrawingRecord
{
    enum class Kind { Fill, Stroke, Text, Image };
    Kind kind = Kind::Fill;
    Path path;        // fill, stroke
    Color color;      // fill, stroke, text
    double lineWidth = 0;
    std::string text; // text
    Point point;      // text: top-left of its box
    Font font;        // text
    Rect rect;        // image: where it went
};

// Drawing for a view's draw override: a current path built with move, line, arc, curve and
// close, filled or stroked in a colour; text; images. Coordinates are the view's points.
class GraphicsContext
{
public:
    // recording may be null; when set, every drawing call is also appended to it.
    explicit GraphicsContext(cairo_t* cr, std::vector<DrawingRecord>* recording = nullptr);

    cairo_t* cairo() const { return cr; }
    void save();
    void restore();
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    void clip(const Rect& r);
    void clip(const Path& p);
    // Part of the view that drawing can reach, in the current coordinates.
    Rect clipBounds() const;

    void setFillColor(Color c) { fill = c; }
    void setStrokeColor(Color c) { stroke = c; }
    void setLineWidth(double w) { lineWidth = w; }
    enum class LineCap { Butt, Round, Square };
    void setLineCap(LineCap c);
    void setLineDash(const std::vector<double>& lengths, double phase = 0);

    void moveTo(Point p);
    void lineTo(Point p);
    void addArc(Point centre, double radius, double startAngle, double endAngle,
                bool clockwise = true);
    void curveTo(Point c1, Point c2, Point end);
    void closePath();
    void addRect(const Rect& r);
    void addPath(const Path& p);
    // Fill or stroke the current path, then start a new one.
    void fillPath();
    void strokePath();
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void fillPath(const Path& p, Color c);
    void strokePath(const Path& p, Color c, double width);
    // The closed outline through these points, filled: one path for many points (a plot's
    // outline) without building a Path.
    void fillPolygon(const std::vector<Point>& points, Color c);
    // Bars side by side, `step` wide from x0 up to x1, reaching halves[i] above and below mid:
    // a plot's mirrored outline. Drawn upright, their cover goes straight into one mask; it
    // records as the outline polygon.
    void fillMirroredBars(double x0, double step, double x1, double mid,
                          const std::vector<double>& halves, Color c);

    // One line (or more for newlines) with its top-left at the point.
    void drawText(const std::string& text, Point topLeft, const Font& font, Color color);
    // Text set in a box with a style (wrapping width is the box's).
    void drawText(const std::string& text, const Rect& box, TextStyle style, Color color);
    // A line laid out before (TextLine.h), with its top-left at the point.
    void drawText(const TextLine& line, Point topLeft, Color color);
    void drawImage(const Image& image, const Rect& rect, double alpha = 1);

private:
    void record(DrawingRecord r);
    void recordText(const std::string& text, Point topLeft, const Font& font, Color color);
    DrawingRecord makeRecord(DrawingRecord::Kind kind, const Path& p, Color c) const;
    bool maskBars(double x0, double step, double x1, double mid, const std::vector<double>& halves,
                  Color c);
    Transform current() const;
    cairo_t* cr;
    std::vector<DrawingRecord>* recording;
    Color fill = Color::black();
    Color stroke = Color::black();
    double lineWidth = 1;
    Path path;
    // Transforms applied since construction (for records in view coordinates).
    std::vector<Transform> stack{Transform()};
};

} // namespace ui
