/*
 * Setters normalise a value, store it and have the view redraw; for plain values, setting what is
 * already stored costs no redraw. Clipping and the transform live in the view itself and are only
 * forwarded. The renderer reads the rest back while drawing, with boundsOutline as the shape for
 * rounded backgrounds, subview clips and default shadows.
 */
#include "ui/Layer.h"

#include "ui/View.h"

namespace ui {

void Layer::changed()
{
    view.setNeedsDisplay();
}

void Layer::setCornerRadius(double r)
{
    // Clamped before the comparison, so -5 on a layer whose radius is 0 counts as no change.
    r = std::max(0.0, r);
    if (r == radius) return;
    radius = r;
    changed();
}

void Layer::setMaskedCorners(unsigned c)
{
    if (c == corners) return;
    corners = c & AllCorners;
    changed();
}

void Layer::setMask(std::optional<Path> path)
{
    maskPath = std::move(path);
    changed();
}

bool Layer::masksToBounds() const
{
    return view.clipsToBounds();
}

void Layer::setMasksToBounds(bool on)
{
    view.setClipsToBounds(on);
}

void Layer::setBorderColor(Color c)
{
    if (c == border) return;
    border = c;
    changed();
}

void Layer::setBorderWidth(double w)
{
    w = std::max(0.0, w);
    if (w == borderW) return;
    borderW = w;
    changed();
}

void Layer::setShadowColor(Color c)
{
    if (c == shadow) return;
    shadow = c;
    changed();
}

void Layer::setShadowOffset(Size s)
{
    if (s == shadowOff) return;
    shadowOff = s;
    changed();
}

void Layer::setShadowOpacity(double o)
{
    o = std::clamp(o, 0.0, 1.0);
    if (o == shadowAlpha) return;
    shadowAlpha = o;
    changed();
}

void Layer::setShadowRadius(double r)
{
    r = std::max(0.0, r);
    if (r == shadowBlur) return;
    shadowBlur = r;
    changed();
}

void Layer::setShadowPath(std::optional<Path> p)
{
    shadowShape = std::move(p);
    changed();
}

void Layer::setZPosition(double v)
{
    if (v == z) return;
    z = v;
    changed();
}

Transform Layer::affineTransform() const
{
    return view.transform();
}

void Layer::setAffineTransform(const Transform& t)
{
    view.setTransform(t);
}

Path Layer::boundsOutline() const
{
    Rect b = view.bounds();
    // A corner left out of the mask gets radius 0, which is square: with corners 3, only the two
    // top ones are rounded.
    auto r = [&](unsigned c) { return corners & c ? radius : 0.0; };
    return Path::roundedRect(b, r(CornerTopLeft), r(CornerTopRight), r(CornerBottomLeft),
                             r(CornerBottomRight));
}

} // namespace ui
