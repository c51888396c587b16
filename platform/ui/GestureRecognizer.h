#pragma once

#include "ui/Geometry.h"
#include "ui/Touch.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class View;
class GestureArena;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr GestureState Recognized = GestureState::Ended;

// Base of gesture recognisers. Recognisers of the touched view and its ancestors all see the
// touches; the first to recognise wins and the others fail, unless a delegate hook lets them
// run together. Subclasses feed on touches and move the state:
//   discrete (tap):       Possible -> Ended (Recognized) or Failed
//   continuous (pan...):  Possible -> Began -> Changed... -> Ended or Cancelled, or Failed
// Actions run on Began, Changed, Ended and Cancelled. Main thread only.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer>
{
public:
    using Action = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();

    void addTarget(Action action);
    GestureState state() const { return current; }
    View* view() const { return attached; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool e);
    // When it recognises, the view's touches are cancelled (true by default).
    bool cancelsTouchesInView = true;
    // Delegate hooks.
    std::function<bool(GestureRecognizer&)> shouldBegin;
    std::function<bool(GestureRecognizer&, GestureRecognizer& other)> shouldRecognizeSimultaneously;
    std::function<bool(GestureRecognizer&, const Touch&)> shouldReceiveTouch;
    // This one may recognise only once other has failed.
    void requireToFail(const std::shared_ptr<GestureRecognizer>& other);

    // Centroid of the current touches, in a view's coordinates (null: the window's).
    Point locationIn(const View* v) const;
    Point locationOfTouch(size_t index, const View* v) const;
    size_t numberOfTouches() const { return tracked.size(); }
    const Touches& touches() const { return tracked; }

    // Arbitration hooks for subclasses: whether this may stop other / be stopped by it.
    virtual bool canPrevent(const GestureRecognizer& other) const;
    virtual bool canBePreventedBy(const GestureRecognizer& other) const;

    // Internal: used by View and the arena.
    void attachTo(View* v) { attached = v; }
    void receiveBegan(const Touches& t);
    void receiveMoved(const Touches& t);
    void receiveEnded(const Touches& t);
    void receiveCancelled(const Touches& t);
    void resetToPossible();
    void joinArena(GestureArena* a) { arena = a; }
    GestureArena* currentArena() const { return arena; }
    const std::vector<std::weak_ptr<GestureRecognizer>>& failureRequirements() const
    {
        return mustFail;
    }

protected:
    virtual void touchesBegan(const Touches&) {}
    virtual void touchesMoved(const Touches&) {}
    virtual void touchesEnded(const Touches&) {}
    virtual void touchesCancelled(const Touches&) { setState(GestureState::Cancelled); }
    // Back to Possible for the next gesture: clear what the subclass kept.
    virtual void reset() {}
    // Moves the state; the arena may refuse a recognition (the state then becomes Failed).
    void setState(GestureState s);
    // Runs the actions for the move to Began; a recogniser may override it to say more.
    virtual void announceBegan() { runActions(); }
    void runActions();
    // Window vector taken off every location reported (none outside of announceBegan).
    Point reportedShift;

private:
    friend class GestureArena;
    void removeTouches(const Touches& t);
    void rememberCentroid();
    Point lastCentroid;
    GestureState current = GestureState::Possible;
    View* attached = nullptr;
    bool enabled = true;
    GestureArena* arena = nullptr;
    std::vector<Action> actions;
    std::vector<std::weak_ptr<GestureRecognizer>> mustFail;
    Touches tracked;
    // Recognition held back until a recogniser it requires to fail has failed.
    std::optional<GestureState> waitingState;
};

// The recognisers that see the touches now in a window, and who wins among them.
class GestureArena
{
public:
    ~GestureArena();
    // Adds the recognisers of view and its ancestors (hit view first) for a new touch.
    void touchBegan(const std::shared_ptr<Touch>& touch);
    void deliver(TouchPhase phase, const Touches& touches);
    // When no touch is down any more: recognisers that finished reset.
    void sequenceEnded();
    enum class Decision { Allow, Wait, Deny };
    // Decides a recogniser's move to Began or Ended from Possible.
    Decision decide(GestureRecognizer& g);
    // A recogniser recognised: the others it prevents fail, its view touches are cancelled.
    void recognized(GestureRecognizer& winner);
    // A recogniser reached Failed, Ended or Cancelled.
    void settled(GestureRecognizer& g);
    bool contains(const GestureRecognizer& g) const;
    const std::vector<std::weak_ptr<GestureRecognizer>>& members() const { return all; }

private:
    void cancelViewTouches(GestureRecognizer& winner);
    std::vector<std::weak_ptr<GestureRecognizer>> all;
};

} // namespace ui
