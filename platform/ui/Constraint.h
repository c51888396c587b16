#pragma once

#include "ui/Geometry.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class View;

enum class Attribute { Left, Right, Top, Bottom, CenterX, CenterY, Width, Height };
enum class Relation { Equal, LessOrEqual, GreaterOrEqual };

// An attribute of a view; a view without an attribute stands for the same attribute as the
// constrained one.
struct Anchor
{
    std::weak_ptr<View> view;
    std::optional<Attribute> attribute;
    // Refers to the constrained view's superview, whatever it is when resolved.
    bool superview = false;
};

Anchor anchor(const std::shared_ptr<View>& v, Attribute a);
inline Anchor leftOf(const std::shared_ptr<View>& v) { return anchor(v, Attribute::Left); }
inline Anchor rightOf(const std::shared_ptr<View>& v) { return anchor(v, Attribute::Right); }
inline Anchor topOf(const std::shared_ptr<View>& v) { return anchor(v, Attribute::Top); }
inline Anchor bottomOf(const std::shared_ptr<View>& v) { return anchor(v, Attribute::Bottom); }
inline Anchor centerXOf(const std::shared_ptr<View>& v) { return anchor(v, Attribute::CenterX); }
inline Anchor centerYOf(const std::shared_ptr<View>& v) { return anchor(v, Attribute::CenterY); }
inline Anchor widthOf(const std::shared_ptr<View>& v) { return anchor(v, Attribute::Width); }
inline Anchor heightOf(const std::shared_ptr<View>& v) { return anchor(v, Attribute::Height); }

// first = second * multiplier + constant (or first = constant), in the superview's coordinates
// of the constrained view. Resolved in the superview's layout pass.
class Constraint
{
public:
    View* view = nullptr;
    Attribute first = Attribute::Left;
    Relation relation = Relation::Equal;
    std::optional<Anchor> second;
    double multiplier = 1;
    double constant = 0;

    void setConstant(double c);
    // Whether two constraints tie the same attributes (an update changes one into the other).
    bool sameTie(const Constraint& o) const;
};

// Builds constraints for one view: m.top().equalTo(bottomOf(icon)).offset(36);
// m.left().right().equalToSuperview().inset(10); m.size().equalTo(Size{40, 40}).
class ConstraintMaker
{
public:
    class Item
    {
    public:
        Item& left() { return add(Attribute::Left); }
        Item& right() { return add(Attribute::Right); }
        Item& leading() { return add(Attribute::Left); }
        Item& trailing() { return add(Attribute::Right); }
        Item& top() { return add(Attribute::Top); }
        Item& bottom() { return add(Attribute::Bottom); }
        Item& centerX() { return add(Attribute::CenterX); }
        Item& centerY() { return add(Attribute::CenterY); }
        Item& width() { return add(Attribute::Width); }
        Item& height() { return add(Attribute::Height); }

        Item& equalTo(double constant) { return relate(Relation::Equal, std::nullopt, constant); }
        Item& equalTo(Size s);
        Item& equalTo(const Anchor& a) { return relate(Relation::Equal, a, 0); }
        Item& equalTo(const std::shared_ptr<View>& v);
        Item& equalToSuperview();
        Item& lessThanOrEqualTo(double c) { return relate(Relation::LessOrEqual, std::nullopt, c); }
        Item& lessThanOrEqualTo(const Anchor& a) { return relate(Relation::LessOrEqual, a, 0); }
        Item& greaterThanOrEqualTo(double c)
        {
            return relate(Relation::GreaterOrEqual, std::nullopt, c);
        }
        Item& greaterThanOrEqualTo(const Anchor& a)
        {
            return relate(Relation::GreaterOrEqual, a, 0);
        }
        // Added to the constant.
        Item& offset(double d);
        // Moves each edge inwards: + on left and top, - on right and bottom, -2x on sizes.
        Item& inset(double d);
        Item& inset(const EdgeInsets& e);
        Item& multipliedBy(double m);
        Item& dividedBy(double d) { return multipliedBy(d != 0 ? 1 / d : 1); }

    private:
        friend class ConstraintMaker;
        explicit Item(ConstraintMaker& m) : maker(m) {}
        Item& add(Attribute a);
        Item& relate(Relation r, std::optional<Anchor> target, double constant);
        ConstraintMaker& maker;
        std::vector<Attribute> attributes;
        std::vector<std::shared_ptr<Constraint>> made;
    };

    explicit ConstraintMaker(View& v) : view(v) {}
    Item& left() { return item().left(); }
    Item& right() { return item().right(); }
    Item& leading() { return item().left(); }
    Item& trailing() { return item().right(); }
    Item& top() { return item().top(); }
    Item& bottom() { return item().bottom(); }
    Item& centerX() { return item().centerX(); }
    Item& centerY() { return item().centerY(); }
    Item& width() { return item().width(); }
    Item& height() { return item().height(); }
    Item& size() { return item().width().height(); }
    Item& center() { return item().centerX().centerY(); }
    Item& edges() { return item().top().left().bottom().right(); }

    std::vector<std::shared_ptr<Constraint>> result() const;

private:
    Item& item();
    View& view;
    std::deque<Item> items;
};

} // namespace ui
