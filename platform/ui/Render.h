#pragma once

#include "foundation/Result.h"
#include "ui/GraphicsContext.h"

#include <filesystem>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class View;

// Draws a view and its subviews in the view's own coordinates (its transform and position
// are not applied). Only what lies inside the context's clip is drawn.
void drawView(cairo_t* cr, View& v);
// Draws a view as it sits in its superview (position, transform, alpha applied).
void drawSubview(cairo_t* cr, View& v);

// The view (laid out first) drawn into a new ARGB32 surface of its bounds times scale pixels;
// the caller destroys it.
cairo_surface_t* renderView(View& v, double scale = 1);
fnd::Status writePng(cairo_surface_t* surface, const std::filesystem::path& path);
fnd::Status renderToPng(View& v, const std::filesystem::path& path, double scale = 1);

// What the view's own draw override draws (not its subviews) for its bounds or a part of
// them, for tests.
std::vector<DrawingRecord> recordDrawing(View& v);
std::vector<DrawingRecord> recordDrawing(View& v, const Rect& part);

} // namespace ui
