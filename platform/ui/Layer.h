#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Path.h"

#include <optional>

namespace ui {

class View;

// Corners for a rounded-corner mask, combinable.
enum Corner : unsigned {
    CornerTopLeft = 1,
    CornerTopRight = 2,
    CornerBottomLeft = 4,
    CornerBottomRight = 8,
    AllCorners = 15,
};

// What a view's layer adds to drawing: rounded corners, a mask, border, shadow, drawing order.
// Every setter asks the owning view to redraw.
class Layer
{
public:
    explicit Layer(View& owner) : view(owner) {}

    double cornerRadius() const { return radius; }
    void setCornerRadius(double r);
    // Which corners the corner radius rounds (all by default).
    unsigned maskedCorners() const { return corners; }
    void setMaskedCorners(unsigned c);
    // Clips the view and its subviews to this outline (view coordinates), as a shape mask does.
    const std::optional<Path>& mask() const { return maskPath; }
    void setMask(std::optional<Path> path);
    bool masksToBounds() const;
    void setMasksToBounds(bool on);

    Color borderColor() const { return border; }
    void setBorderColor(Color c);
    double borderWidth() const { return borderW; }
    void setBorderWidth(double w);

    Color shadowColor() const { return shadow; }
    void setShadowColor(Color c);
    Size shadowOffset() const { return shadowOff; }
    void setShadowOffset(Size s);
    double shadowOpacity() const { return shadowAlpha; }
    void setShadowOpacity(double o);
    double shadowRadius() const { return shadowBlur; }
    void setShadowRadius(double r);
    const std::optional<Path>& shadowPath() const { return shadowShape; }
    void setShadowPath(std::optional<Path> p);

    // Drawing order among siblings (higher draws later, on top). Hit-testing ignores it.
    double zPosition() const { return z; }
    void setZPosition(double v);

    // The view's transform (rotation about its centre), as set on the layer.
    Transform affineTransform() const;
    void setAffineTransform(const Transform& t);

    // Outline of the bounds with the rounded corners this layer has.
    Path boundsOutline() const;

private:
    void changed();
    View& view;
    double radius = 0;
    unsigned corners = AllCorners;
    std::optional<Path> maskPath;
    Color border = Color::black();
    double borderW = 0;
    Color shadow = Color::black();
    Size shadowOff{0, -3};
    double shadowAlpha = 0;
    double shadowBlur = 3;
    std::optional<Path> shadowShape;
    double z = 0;
};

} // namespace ui
