/*
 * Works out child frames from constraints, one axis at a time, without a general equation solver.
 * A ConstraintMaker item first gathers attributes, a relation then turns them into Constraint
 * objects, and offset, inset and multipliedBy adjust those already made, so they must come after
 * the relation. The constraints are stored on the view they position, but its parent solves them,
 * which is why changes ask the parent for layout.
 */
#include "ui/Constraint.h"

#include "ui/View.h"

#include <cmath>
#include <map>

namespace ui {

namespace {

bool isSize(Attribute a)
{
    return a == Attribute::Width || a == Attribute::Height;
}

bool isHorizontal(Attribute a)
{
    return a == Attribute::Left || a == Attribute::Right || a == Attribute::CenterX ||
           a == Attribute::Width;
}

double valueOf(const Rect& r, Attribute a)
{
    switch (a) {
    case Attribute::Left: return r.minX();
    case Attribute::Right: return r.maxX();
    case Attribute::Top: return r.minY();
    case Attribute::Bottom: return r.maxY();
    case Attribute::CenterX: return r.midX();
    case Attribute::CenterY: return r.midY();
    case Attribute::Width: return r.width();
    case Attribute::Height: return r.height();
    }
    return 0;
}

} // namespace

Anchor anchor(const std::shared_ptr<View>& v, Attribute a)
{
    return Anchor{v, a, false};
}

// The superview reads the constant when it solves its children, so that is the view to lay out
// again.
void Constraint::setConstant(double c)
{
    if (c == constant) return;
    constant = c;
    if (view && view->superview()) view->superview()->setNeedsLayout();
}

// Compares what is tied to what and leaves out constant and multiplier. updateConstraints relies
// on this to find the constraint whose numbers it should replace.
bool Constraint::sameTie(const Constraint& o) const
{
    if (first != o.first || relation != o.relation || second.has_value() != o.second.has_value())
        return false;
    if (!second) return true;
    return second->superview == o.second->superview &&
           second->view.lock() == o.second->view.lock() &&
           second->attribute == o.second->attribute;
}

// Maker

ConstraintMaker::Item& ConstraintMaker::item()
{
    items.push_back(Item(*this));
    return items.back();
}

ConstraintMaker::Item& ConstraintMaker::Item::add(Attribute a)
{
    attributes.push_back(a);
    return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::relate(Relation r, std::optional<Anchor> target,
                                                     double constant)
{
    // Makes one constraint for each gathered attribute, all with the same relation and starting
    // constant.
    for (Attribute a : attributes) {
        auto c = std::make_shared<Constraint>();
        c->view = &maker.view;
        c->first = a;
        c->relation = r;
        c->constant = constant;
        // Without a target, a width or height becomes a plain number, while an edge or centre is
        // measured from the superview.
        if (target) c->second = target;
        else if (!isSize(a)) c->second = Anchor{{}, std::nullopt, true};
        // A target that names no attribute is matched like with like: left to left, width to
        // width.
        if (c->second && !c->second->attribute) c->second->attribute = a;
        made.push_back(c);
    }
    return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::equalTo(Size s)
{
    relate(Relation::Equal, std::nullopt, 0);
    // These constraints have no second side, so the solver's target stays 0 and the constant alone
    // is the size.
    for (auto& c : made) c->constant = c->first == Attribute::Width ? s.width : s.height;
    return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::equalTo(const std::shared_ptr<View>& v)
{
    return relate(Relation::Equal, Anchor{v, std::nullopt, false}, 0);
}

ConstraintMaker::Item& ConstraintMaker::Item::equalToSuperview()
{
    return relate(Relation::Equal, Anchor{{}, std::nullopt, true}, 0);
}

ConstraintMaker::Item& ConstraintMaker::Item::offset(double d)
{
    for (auto& c : made) c->constant += d;
    return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::inset(double d)
{
    return inset(EdgeInsets{d, d, d, d});
}

ConstraintMaker::Item& ConstraintMaker::Item::inset(const EdgeInsets& e)
{
    // Right and bottom subtract because coordinates grow towards them. Against a superview 100
    // wide, an inset of 10 gives left 10, right 90 and width 80.
    for (auto& c : made) {
        switch (c->first) {
        case Attribute::Left: c->constant += e.left; break;
        case Attribute::Top: c->constant += e.top; break;
        case Attribute::Right: c->constant -= e.right; break;
        case Attribute::Bottom: c->constant -= e.bottom; break;
        case Attribute::Width: c->constant -= e.left + e.right; break;
        case Attribute::Height: c->constant -= e.top + e.bottom; break;
        default: break;
        }
    }
    return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::multipliedBy(double m)
{
    // Scales only the target; the constant is added afterwards, so the order of offset and
    // multipliedBy does not matter.
    for (auto& c : made) c->multiplier = m;
    return *this;
}

std::vector<std::shared_ptr<Constraint>> ConstraintMaker::result() const
{
    std::vector<std::shared_ptr<Constraint>> out;
    for (auto& i : items) out.insert(out.end(), i.made.begin(), i.made.end());
    return out;
}

// View side

void View::makeConstraints(const std::function<void(ConstraintMaker&)>& fn)
{
    ConstraintMaker m(*this);
    fn(m);
    // constrainedChildren counts children that have constraints, not the constraints themselves,
    // so it rises only when this view goes from none to some.
    bool had = !ownConstraints.empty();
    for (auto& c : m.result()) ownConstraints.push_back(c);
    if (!had && !ownConstraints.empty() && parent) ++parent->constrainedChildren;
    if (parent) parent->setNeedsLayout();
}

// Changes matching constraints in place, so pointers to them held elsewhere stay in use. A
// constraint with no match is added, and those the block does not mention remain.
void View::updateConstraints(const std::function<void(ConstraintMaker&)>& fn)
{
    ConstraintMaker m(*this);
    fn(m);
    bool had = !ownConstraints.empty();
    for (auto& c : m.result()) {
        auto it = std::find_if(ownConstraints.begin(), ownConstraints.end(),
                               [&](auto& o) { return o->sameTie(*c); });
        if (it != ownConstraints.end()) {
            (*it)->constant = c->constant;
            (*it)->multiplier = c->multiplier;
        } else {
            ownConstraints.push_back(c);
        }
    }
    if (!had && !ownConstraints.empty() && parent) ++parent->constrainedChildren;
    if (parent) parent->setNeedsLayout();
}

void View::remakeConstraints(const std::function<void(ConstraintMaker&)>& fn)
{
    removeConstraints();
    makeConstraints(fn);
}

void View::removeConstraints()
{
    if (ownConstraints.empty()) return;
    ownConstraints.clear();
    if (parent) {
        // Undoes the single count this view added when it got its first constraint.
        --parent->constrainedChildren;
        parent->setNeedsLayout();
    }
}

namespace {

// One axis of a frame from what its constraints fix.
struct Axis
{
    std::optional<double> low, high, mid, size;
    double minSize = 0, maxSize = INFINITY;
};

// Takes the size from the first source available: a fixed size, two of the three positions, the
// intrinsic size, then the current size. A negative intrinsic size means there is none. Low 10 and
// mid 50 give size 80; high 90 alone with intrinsic size 30 gives position 60. With low, high and
// size all set, low and size win and high has no effect.
std::pair<double, double> solveAxis(const Axis& a, double currentPos, double currentSize,
                                    double intrinsic)
{
    double size;
    if (a.size) size = *a.size;
    else if (a.low && a.high) size = *a.high - *a.low;
    else if (a.low && a.mid) size = 2 * (*a.mid - *a.low);
    else if (a.high && a.mid) size = 2 * (*a.high - *a.mid);
    else if (intrinsic >= 0) size = intrinsic;
    else size = currentSize;
    // Raising the upper limit to minSize keeps the clamp's range valid, so the minimum wins if the
    // two limits conflict.
    size = std::max(0.0, std::clamp(size, a.minSize, std::max(a.minSize, a.maxSize)));
    double pos;
    if (a.low) pos = *a.low;
    else if (a.high) pos = *a.high - size;
    else if (a.mid) pos = *a.mid - size / 2;
    else pos = currentPos;
    return {pos, size};
}

} // namespace

// A child may depend on a sibling that comes later in the list and has not been placed yet, so the
// pass is repeated until no frame changes. Four rounds are the limit, which also stops constraints
// that depend on each other in a circle.
void View::solveConstraints()
{
    for (int round = 0; round < 4; ++round) {
        bool changed = false;
        for (size_t i = 0; i < children.size(); ++i) {
            View* v = children[i].get();
            if (v->ownConstraints.empty()) continue;
            Axis h, vert;
            bool any[2] = {false, false};
            for (auto& c : v->ownConstraints) {
                double target = 0;
                if (c->second) {
                    Rect r;
                    std::shared_ptr<View> other = c->second->view.lock();
                    // Children are placed in this view's own coordinates, so it is measured by its
                    // bounds, not its frame.
                    if (c->second->superview || other.get() == this) r = boundsRect;
                    else if (!other) continue;
                    else if (isSize(*c->second->attribute)) r = other->bounds();
                    else if (other->superview()) r = convertRectFrom(other->frame(), other->superview());
                    else continue;
                    target = valueOf(r, *c->second->attribute);
                }
                double value = target * c->multiplier + c->constant;
                Axis& ax = isHorizontal(c->first) ? h : vert;
                // Marks the axis as constrained. An axis without a mark keeps its present position
                // and size.
                any[isHorizontal(c->first) ? 0 : 1] = true;
                std::optional<double>* slot = nullptr;
                switch (c->first) {
                case Attribute::Left:
                case Attribute::Top: slot = &ax.low; break;
                case Attribute::Right:
                case Attribute::Bottom: slot = &ax.high; break;
                case Attribute::CenterX:
                case Attribute::CenterY: slot = &ax.mid; break;
                case Attribute::Width:
                case Attribute::Height: slot = &ax.size; break;
                }
                // An equality fills its slot, and a later one for the same slot replaces it. Size
                // limits add up instead, leaving the tightest maximum and the largest minimum.
                if (c->relation == Relation::Equal) *slot = value;
                else if (isSize(c->first) && c->relation == Relation::LessOrEqual)
                    ax.maxSize = std::min(ax.maxSize, value);
                else if (isSize(c->first)) ax.minSize = std::max(ax.minSize, value);
            }
            Rect f = v->frame();
            Size intrinsic = v->intrinsicContentSize();
            auto [x, w] = any[0] ? solveAxis(h, f.x(), f.width(), intrinsic.width)
                                 : std::pair{f.x(), f.width()};
            double ih = intrinsic.height;
            // A width other than the intrinsic one can change the height, as with wrapped text, so
            // the view is asked again for that width. This is skipped when constraints already fix
            // the height or the view has no intrinsic one. The horizontal axis must therefore be
            // solved first.
            if (ih >= 0 && !vert.size && !(vert.low && vert.high) && w != intrinsic.width)
                ih = v->sizeThatFits({w, INFINITY}).height;
            auto [y, hgt] = any[1] ? solveAxis(vert, f.y(), f.height(), ih)
                                   : std::pair{f.y(), f.height()};
            Rect nf(x, y, w, hgt);
            // Setting only frames that differ is what lets the rounds end early.
            if (nf != f) {
                v->setFrame(nf);
                changed = true;
            }
        }
        if (!changed) break;
    }
}

} // namespace ui
