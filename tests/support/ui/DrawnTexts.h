#pragma once

#include "ui/GraphicsContext.h"
#include "ui/Render.h"
#include "ui/View.h"

#include <ostream>
#include <string>
#include <vector>

namespace ui::test {

// A text a view's draw override drew, with the top-left point it was drawn at.
struct DrawnText
{
    std::string text;
    Point point;
    bool operator==(const DrawnText&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const DrawnText& t)
{
    return os << '"' << t.text << "\" at (" << t.point.x << ", " << t.point.y << ")";
}

// The texts among recorded drawing, in drawing order.
inline std::vector<DrawnText> drawnTexts(const std::vector<DrawingRecord>& records)
{
    std::vector<DrawnText> out;
    for (auto& r : records)
        if (r.kind == DrawingRecord::Kind::Text) out.push_back({r.text, r.point});
    return out;
}

// What the view's draw override draws as text for its bounds, or for a part of them. Needs
// only platform_ui, so tests that do not link the harness can read drawn texts too.
inline std::vector<DrawnText> drawnTexts(View& v)
{
    return drawnTexts(recordDrawing(v));
}
inline std::vector<DrawnText> drawnTexts(View& v, const Rect& part)
{
    return drawnTexts(recordDrawing(v, part));
}

} // namespace ui::test
