/*
 * Routes touches to gesture recognisers and settles which of them may recognise. A new touch
 * enters through touchBegan, which signs up recognisers along the view chain; deliver then passes
 * them its phases, and subclasses answer by calling setState. setState asks the arena's decide
 * before a move from Possible to Began or Ended, calls recognized so that rivals fail, and calls
 * settled so that recognisers held back can try again. The arena holds weak pointers and its
 * members a raw pointer back, which resetToPossible clears. sequenceEnded has to close a touch
 * sequence, because a settled recogniser takes no new touches until it is reset.
 */
#include "ui/GestureRecognizer.h"

#include "ui/View.h"

#include <algorithm>
#include <map>

namespace ui {

namespace {

bool isActive(GestureState s)
{
    return s == GestureState::Began || s == GestureState::Changed;
}

bool isSettled(GestureState s)
{
    return s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed;
}

// Consent from one side is enough, and a hook that is not set counts as no. Each hook gets its own
// recogniser first and the rival second.
bool simultaneous(GestureRecognizer& a, GestureRecognizer& b)
{
    return (a.shouldRecognizeSimultaneously && a.shouldRecognizeSimultaneously(a, b)) ||
           (b.shouldRecognizeSimultaneously && b.shouldRecognizeSimultaneously(b, a));
}

} // namespace

Point Touch::locationIn(const View* v) const
{
    return v ? v->convertPointFrom(windowLocation, nullptr) : windowLocation;
}

Point Touch::previousLocationIn(const View* v) const
{
    return v ? v->convertPointFrom(previousWindowLocation, nullptr) : previousWindowLocation;
}

GestureRecognizer::GestureRecognizer(Action action)
{
    if (action) actions.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action)
{
    if (action) actions.push_back(std::move(action));
}

// Switching off in mid-gesture ends it at once: a recogniser in Changed goes to Cancelled and runs
// its actions, while one in Possible fails without running them, which also releases recognisers
// waiting on it. Outside an arena only the flag changes.
void GestureRecognizer::setEnabled(bool e)
{
    if (e == enabled) return;
    enabled = e;
    if (!e && arena) {
        if (isActive(current)) setState(GestureState::Cancelled);
        else if (current == GestureState::Possible) setState(GestureState::Failed);
    }
}

void GestureRecognizer::requireToFail(const std::shared_ptr<GestureRecognizer>& other)
{
    // A recogniser that required itself to fail would find itself in Possible and wait for good.
    // The stored reference is weak, so a requirement does not keep the other alive.
    if (other && other.get() != this) mustFail.push_back(other);
}

Point GestureRecognizer::locationIn(const View* v) const
{
    Point sum;
    for (auto& t : tracked) sum = sum + t->windowLocation;
    // Touches at (10, 20) and (30, 40) give (20, 30); a reportedShift of (5, 0) then makes it (15,
    // 30).
    Point centroid = tracked.empty() ? Point{}
                                     : Point{sum.x / tracked.size(), sum.y / tracked.size()};
    // With no touch left, the last remembered centroid stands in, so a location can still be asked
    // for after the fingers have lifted.
    if (tracked.empty()) centroid = lastCentroid;
    centroid = centroid - reportedShift;
    return v ? v->convertPointFrom(centroid, nullptr) : centroid;
}

Point GestureRecognizer::locationOfTouch(size_t index, const View* v) const
{
    if (index >= tracked.size()) return locationIn(v);
    const Point p = tracked[index]->windowLocation - reportedShift;
    return v ? v->convertPointFrom(p, nullptr) : p;
}

bool GestureRecognizer::canPrevent(const GestureRecognizer&) const
{
    return true;
}

bool GestureRecognizer::canBePreventedBy(const GestureRecognizer&) const
{
    return true;
}

void GestureRecognizer::rememberCentroid()
{
    if (tracked.empty()) return;
    Point sum;
    for (auto& t : tracked) sum = sum + t->windowLocation;
    lastCentroid = {sum.x / tracked.size(), sum.y / tracked.size()};
}

void GestureRecognizer::receiveBegan(const Touches& t)
{
    // The touches join before the hook runs, so a subclass that asks for numberOfTouches or
    // locationIn in touchesBegan already counts them.
    tracked.insert(tracked.end(), t.begin(), t.end());
    rememberCentroid();
    touchesBegan(t);
}

void GestureRecognizer::receiveMoved(const Touches& t)
{
    rememberCentroid();
    touchesMoved(t);
}

void GestureRecognizer::receiveEnded(const Touches& t)
{
    rememberCentroid();
    // The hook runs before the touches are removed: a recogniser that moves to Ended in it still
    // has them for its location, and cancelViewTouches still finds them in tracked.
    touchesEnded(t);
    removeTouches(t);
}

void GestureRecognizer::receiveCancelled(const Touches& t)
{
    touchesCancelled(t);
    removeTouches(t);
}

void GestureRecognizer::removeTouches(const Touches& t)
{
    std::erase_if(tracked, [&](auto& x) { return std::find(t.begin(), t.end(), x) != t.end(); });
}

void GestureRecognizer::resetToPossible()
{
    // Assigned directly, because setState refuses to leave a settled state and would run actions
    // or call the arena.
    current = GestureState::Possible;
    waitingState.reset();
    tracked.clear();
    arena = nullptr;
    reset();
}

void GestureRecognizer::runActions()
{
    auto self = shared_from_this(); // an action may drop the last owner
    // Iterating over a copy lets an action call addTarget without invalidating the loop; the added
    // action first runs at the next state change.
    auto copy = actions;
    for (auto& a : copy) a(*this);
}

void GestureRecognizer::setState(GestureState s)
{
    // Changed may repeat, since each movement is reported to the actions; other repeated states
    // are dropped.
    if (s == current && s != GestureState::Changed) return;
    if (isSettled(current)) return; // settled until reset
    bool recognizing = current == GestureState::Possible &&
                       (s == GestureState::Began || s == GestureState::Ended);
    if (recognizing) {
        if (!enabled) s = GestureState::Failed;
        else if (arena) {
            switch (arena->decide(*this)) {
            case GestureArena::Decision::Allow: break;
            // The state stays Possible while the wanted one is parked here. settled replays it
            // once a requirement has failed, and until then a move to Changed is ignored below.
            case GestureArena::Decision::Wait: waitingState = s; return;
            case GestureArena::Decision::Deny: s = GestureState::Failed; break;
            }
        }
    } else if (current == GestureState::Possible &&
               (s == GestureState::Changed || s == GestureState::Cancelled)) {
        return; // not begun: nothing to change or cancel
    }
    waitingState.reset();
    // The state must be set before recognized runs: failing the rivals can release a waiting
    // recogniser, whose own decide has to see this one as the winner.
    current = s;
    auto self = shared_from_this();
    // Rivals fail before this recogniser's actions run, so the actions already see the outcome.
    if (recognizing && s != GestureState::Failed && arena) arena->recognized(*this);
    if (s == GestureState::Began)
        announceBegan();
    else if (s != GestureState::Failed)
        runActions();
    // The arena pointer is tested again because an action may have led to resetToPossible, which
    // clears it.
    if (isSettled(s) && arena) arena->settled(*this);
}

// Arena

GestureArena::~GestureArena()
{
    // Members point back at the arena with a raw pointer, which would dangle if they were not
    // reset here.
    for (auto& w : all)
        if (auto g = w.lock()) g->resetToPossible();
}

bool GestureArena::contains(const GestureRecognizer& g) const
{
    return std::any_of(all.begin(), all.end(), [&](auto& w) { return w.lock().get() == &g; });
}

void GestureArena::touchBegan(const std::shared_ptr<Touch>& touch)
{
    for (View* v = touch->view.get(); v; v = v->superview()) {
        for (auto& g : v->gestureRecognizers()) {
            // A recogniser that has already finished in this sequence stays out of further touches
            // until the reset.
            if (!g->isEnabled() || isSettled(g->state())) continue;
            if (g->shouldReceiveTouch && !g->shouldReceiveTouch(*g, *touch)) continue;
            touch->recognizers.push_back(g);
            // A second finger on the same view finds its recognisers already present; they follow
            // the new touch but are listed once.
            if (!contains(*g)) {
                all.push_back(g);
                g->joinArena(this);
            }
        }
    }
}

void GestureArena::deliver(TouchPhase phase, const Touches& touches)
{
    // Each recogniser gets the touches it follows, in the order they joined.
    std::vector<std::pair<std::shared_ptr<GestureRecognizer>, Touches>> batches;
    // The batches are collected before anything is delivered, because a handler can change states
    // and the member list. The shared pointers in them keep the recognisers alive meanwhile.
    for (auto& w : all) {
        auto g = w.lock();
        if (!g || isSettled(g->state())) continue;
        Touches mine;
        for (auto& t : touches)
            for (auto& r : t->recognizers)
                if (r.lock() == g) mine.push_back(t);
        if (!mine.empty()) batches.emplace_back(g, std::move(mine));
    }
    for (auto& [g, mine] : batches) {
        // An earlier batch may have failed this recogniser since the collection. It then gets no
        // more hooks, and lifted or cancelled touches are only taken off its list.
        if (isSettled(g->state()) && phase != TouchPhase::Ended && phase != TouchPhase::Cancelled)
            continue;
        switch (phase) {
        case TouchPhase::Began: g->receiveBegan(mine); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: g->receiveMoved(mine); break;
        case TouchPhase::Ended:
            if (isSettled(g->state())) g->removeTouches(mine);
            else g->receiveEnded(mine);
            break;
        case TouchPhase::Cancelled:
            if (isSettled(g->state())) g->removeTouches(mine);
            else g->receiveCancelled(mine);
            break;
        }
    }
}

void GestureArena::sequenceEnded()
{
    // What has not recognised by now fails; that can release recognisers waiting on it.
    for (size_t i = 0; i < all.size(); ++i)
        if (auto g = all[i].lock())
            if (g->state() == GestureState::Possible && !g->waitingState)
                g->setState(GestureState::Failed);
    // The second pass takes what the first left: recognisers still held back fail, and continuous
    // ones still running are cancelled. Indexing stays valid if an action makes the list grow.
    for (size_t i = 0; i < all.size(); ++i)
        if (auto g = all[i].lock()) {
            if (g->state() == GestureState::Possible) g->setState(GestureState::Failed);
            else if (isActive(g->state())) g->setState(GestureState::Cancelled);
        }
    // The list is emptied before the resets, so a subclass's reset hook finds an arena without
    // members.
    auto members = std::move(all);
    all.clear();
    for (auto& w : members)
        if (auto g = w.lock()) g->resetToPossible();
}

// Asks the delegate and the touched views first, then the failure requirements, then the rivals
// that have already won. It can run several times for one gesture, as a held-back recogniser comes
// through here again when released.
GestureArena::Decision GestureArena::decide(GestureRecognizer& g)
{
    if (g.shouldBegin && !g.shouldBegin(g)) return Decision::Deny;
    for (auto& t : g.tracked)
        if (t->view && !t->view->gestureRecognizerShouldBegin(g)) return Decision::Deny;
    for (auto& w : g.mustFail) {
        auto req = w.lock();
        // A requirement that is gone, or sees none of the current touches, cannot hold this one
        // back.
        if (!req || !contains(*req) || req->state() == GestureState::Failed) continue;
        if (req->state() == GestureState::Possible) return Decision::Wait;
        return Decision::Deny; // it recognised
    }
    for (auto& w : all) {
        auto o = w.lock();
        if (!o || o.get() == &g) continue;
        // A rival in Ended still blocks until the reset, so a late recogniser cannot win after a
        // finished tap.
        bool won = isActive(o->state()) || o->state() == GestureState::Ended;
        if (won && !simultaneous(g, *o) && o->canPrevent(g) && g.canBePreventedBy(*o))
            return Decision::Deny;
    }
    return Decision::Allow;
}

void GestureArena::recognized(GestureRecognizer& winner)
{
    auto members = all;
    for (auto& w : members) {
        auto o = w.lock();
        if (!o || o.get() == &winner || o->state() != GestureState::Possible) continue;
        bool requiresWinnerToFail = std::any_of(o->mustFail.begin(), o->mustFail.end(),
                                                [&](auto& r) { return r.lock().get() == &winner; });
        // An explicit failure requirement outweighs consent to run together: once the winner has
        // recognised, the condition can no longer be met.
        if (requiresWinnerToFail ||
            (!simultaneous(winner, *o) && winner.canPrevent(*o) && o->canBePreventedBy(winner))) {
            o->waitingState.reset();
            o->setState(GestureState::Failed);
        }
    }
    if (winner.cancelsTouchesInView) cancelViewTouches(winner);
}

void GestureArena::settled(GestureRecognizer& g)
{
    // Ended and Cancelled release nobody, because recognisers requiring this one to fail were
    // already failed in recognized.
    if (g.state() != GestureState::Failed) return;
    // Recognisers waiting for this one to fail may now go ahead.
    auto members = all;
    for (auto& w : members) {
        auto o = w.lock();
        if (!o || !o->waitingState) continue;
        bool waitsOnG = std::any_of(o->mustFail.begin(), o->mustFail.end(),
                                    [&](auto& r) { return r.lock().get() == &g; });
        if (!waitsOnG) continue;
        GestureState wanted = *o->waitingState;
        o->waitingState.reset();
        // This goes through decide again. With two requirements of which one has failed, the other
        // still in Possible parks the state once more.
        o->setState(wanted);
    }
}

void GestureArena::cancelViewTouches(GestureRecognizer& winner)
{
    std::map<View*, Touches> byView;
    // Holds the views until the loop below is done, as the map has only raw pointers and a handler
    // could drop a view's last owner.
    std::vector<std::shared_ptr<View>> keep;
    for (auto& t : winner.tracked) {
        if (t->cancelledForView || !t->view) continue;
        // Marked before the view is told, so a second recogniser winning on the same touch does
        // not cancel it twice.
        t->cancelledForView = true;
        byView[t->view.get()].push_back(t);
        keep.push_back(t->view);
    }
    for (auto& [v, touches] : byView) v->touchesCancelled(touches);
}

} // namespace ui
