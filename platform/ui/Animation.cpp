/*
 * Runs view animations as timed tracks laid over model values that have already changed. animate
 * opens a block, the setters called inside it record tracks through Animator, and a shared timer
 * ticks until no track is left. A tick stores no intermediate values: it marks views dirty and
 * retires tracks that have ended, while the presented functions work out the value for the current
 * time when asked. Completions belong to the block's group and run once the group's last track is
 * gone, after the shared state has been updated, since they may start new animations.
 */
#include "ui/Animation.h"

#include "ui/View.h"

#include "foundation/Clock.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace ui {

double currentTime()
{
    return fnd::now();
}

namespace {

// Shared by the tracks of one block. remaining counts those still running, and finished turns
// false for good as soon as one of them is cut short.
struct Group
{
    std::function<void(bool)> completion;
    size_t remaining = 0;
    bool finished = true;
};

// The property decides which pair of values is used: from and to for centre, bounds and alpha,
// tfrom and tto for transforms, cfrom and cto for backgrounds. A centre travels in the rectangle's
// origin and an alpha in its x.
struct Track
{
    View* view;
    Animator::Property prop;
    Rect from, to;
    Transform tfrom, tto;
    std::optional<Color> cfrom, cto;
    double start, duration;
    AnimationCurve curve;
    std::shared_ptr<Group> group;
};

struct Block
{
    double duration, delay;
    AnimationCurve curve;
    std::shared_ptr<Group> group;
};

struct State
{
    std::vector<Track> tracks;
    std::vector<Block> blocks;
    int suppressed = 0;
    std::vector<std::shared_ptr<Group>> due; // groups with no tracks: complete on the next tick
    std::shared_ptr<fnd::Timer> driver;
};

State& state()
{
    static State s;
    return s;
}

// Ticks at the display rate while anything animates, in every run-loop mode.
void keepTicking()
{
    auto& s = state();
    // A valid timer is kept, so many animations share one.
    if (s.driver && s.driver->isValid()) return;
    s.driver = fnd::Timer::scheduled(1.0 / 60, fnd::Repeats::Yes, [](fnd::Timer&) { Animator::tick(); },
                                     fnd::RunLoopMode::Common);
}

double ease(AnimationCurve c, double t)
{
    // Before a delayed start t is negative, and the clamp holds the track at its from value until
    // the delay has passed.
    t = std::clamp(t, 0.0, 1.0);
    switch (c) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return t * t;
    case AnimationCurve::EaseOut: return 1 - (1 - t) * (1 - t);
    // Flat at both ends: t = 0.25 gives 0.0625 * 2.5 = 0.156, t = 0.5 gives 0.5.
    case AnimationCurve::EaseInOut: return t * t * (3 - 2 * t);
    }
    return t;
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

Rect lerp(const Rect& a, const Rect& b, double t)
{
    return Rect(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t),
                lerp(a.height(), b.height(), t));
}

// Rotation and scale are interpolated as angle and factors, not matrix entries.
Transform lerp(const Transform& a, const Transform& b, double t)
{
    auto parts = [](const Transform& m) {
        double sx = std::hypot(m.a, m.b), angle = std::atan2(m.b, m.a);
        // Dividing the determinant by sx keeps the sign, so a mirrored transform gets a negative
        // sy. The test for 0 avoids a division by zero when the x axis has collapsed.
        double sy = (m.a * m.d - m.b * m.c) / (sx == 0 ? 1 : sx);
        return std::array<double, 5>{angle, sx, sy, m.tx, m.ty};
    };
    auto pa = parts(a), pb = parts(b);
    double da = pb[0] - pa[0];
    // Turns the shorter way round: from 170 to -170 degrees the difference is -340, which becomes
    // +20.
    if (da > std::numbers::pi) da -= 2 * std::numbers::pi;
    if (da < -std::numbers::pi) da += 2 * std::numbers::pi;
    Transform r = Transform::scale(lerp(pa[1], pb[1], t), lerp(pa[2], pb[2], t))
                      .then(Transform::rotation(pa[0] + da * t));
    r.tx = lerp(pa[3], pb[3], t);
    r.ty = lerp(pa[4], pb[4], t);
    return r;
}

std::optional<Color> lerp(std::optional<Color> a, std::optional<Color> b, double t)
{
    // A missing colour takes the other one's components with alpha 0, so a background fades in or
    // out in its own hue instead of passing through black.
    Color x = a.value_or(Color::clear()), y = b.value_or(x.withAlpha(0));
    if (!a) x = y.withAlpha(0);
    return Color{lerp(x.red, y.red, t), lerp(x.green, y.green, t), lerp(x.blue, y.blue, t),
                 lerp(x.alpha, y.alpha, t)};
}

// Only collects groups that have no tracks left. Callers run or queue their completions after they
// have finished changing the track list.
void finishTrack(Track& t, bool finished, std::vector<std::shared_ptr<Group>>& done)
{
    if (t.view && t.view->animationCount) --t.view->animationCount;
    if (!finished) t.group->finished = false;
    if (--t.group->remaining == 0) done.push_back(t.group);
}

void complete(std::vector<std::shared_ptr<Group>>& done)
{
    for (auto& g : done)
        if (g->completion) {
            // Moved out and cleared before the call, so the completion cannot run twice even if it
            // ticks or animates again.
            auto fn = std::move(g->completion);
            g->completion = nullptr;
            fn(g->finished);
        }
}

const Track* find(const View& v, Animator::Property p)
{
    for (auto& t : state().tracks)
        if (t.view == &v && t.prop == p) return &t;
    return nullptr;
}

double progress(const Track& t)
{
    // Counts as complete, which also avoids dividing by zero.
    if (t.duration <= 0) return 1;
    return ease(t.curve, (currentTime() - t.start) / t.duration);
}

// Keeps at most one track for a view and property: an older one is ended as unfinished before the
// new one goes in. Its completion waits until the end, because it may change the list itself.
void add(Track track)
{
    auto& s = state();
    std::vector<std::shared_ptr<Group>> done;
    for (size_t i = 0; i < s.tracks.size(); ++i)
        if (s.tracks[i].view == track.view && s.tracks[i].prop == track.prop) {
            finishTrack(s.tracks[i], false, done);
            s.tracks.erase(s.tracks.begin() + i);
            break;
        }
    ++track.view->animationCount;
    ++track.group->remaining;
    s.tracks.push_back(std::move(track));
    keepTicking();
    complete(done);
}

// Needs an open block, since it reads the innermost one; isRecording tells whether there is one.
Track makeTrack(View& v, Animator::Property p)
{
    const Block& b = state().blocks.back();
    return Track{&v, p, {}, {}, {}, {}, {}, {}, currentTime() + b.delay, b.duration, b.curve,
                 b.group};
}

} // namespace

void animate(double duration, const std::function<void()>& changes,
             std::function<void(bool)> completion, AnimationCurve curve, double delay)
{
    auto& s = state();
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    s.blocks.push_back(Block{std::max(0.0, duration), std::max(0.0, delay), curve, group});
    if (changes) changes();
    s.blocks.pop_back();
    // Nothing was recorded, for instance because the duration and delay are 0. The completion then
    // waits for the next tick, so it does not run inside animate.
    if (group->remaining == 0 && group->completion) {
        s.due.push_back(group);
        keepTicking();
    }
}

void performWithoutAnimation(const std::function<void()>& fn)
{
    ++state().suppressed;
    fn();
    --state().suppressed;
}

bool Animator::isRecording()
{
    auto& s = state();
    // The innermost block decides, so a block with neither duration nor delay nested in an
    // animated one changes its views at once.
    return !s.blocks.empty() && s.suppressed == 0 &&
           (s.blocks.back().duration > 0 || s.blocks.back().delay > 0);
}

void Animator::record(View& v, Property p, const Rect& from, const Rect& to)
{
    Track t = makeTrack(v, p);
    t.from = from, t.to = to;
    add(std::move(t));
}

void Animator::record(View& v, Property p, const Transform& from, const Transform& to)
{
    Track t = makeTrack(v, p);
    t.tfrom = from, t.tto = to;
    add(std::move(t));
}

void Animator::record(View& v, Property p, std::optional<Color> from, std::optional<Color> to)
{
    Track t = makeTrack(v, p);
    t.cfrom = from, t.cto = to;
    add(std::move(t));
}

void Animator::tick()
{
    auto& s = state();
    double now = currentTime();
    std::vector<std::shared_ptr<Group>> done = std::move(s.due);
    s.due.clear();
    for (size_t i = 0; i < s.tracks.size();) {
        Track& t = s.tracks[i];
        if (now >= t.start + t.duration) {
            if (t.view) t.view->markDirty();
            finishTrack(t, true, done);
            s.tracks.erase(s.tracks.begin() + i);
        } else {
            if (t.view) t.view->markDirty();
            ++i;
        }
    }
    // The timer stops before the completions run, so one that starts an animation gets a new timer
    // from keepTicking.
    if (s.tracks.empty() && s.due.empty() && s.driver) {
        s.driver->invalidate();
        s.driver.reset();
    }
    complete(done);
}

void Animator::finishAll()
{
    auto& s = state();
    std::vector<std::shared_ptr<Group>> done = std::move(s.due);
    s.due.clear();
    // Taking the whole list out first lets animations started by the completions stay in the state
    // and run normally.
    auto tracks = std::move(s.tracks);
    s.tracks.clear();
    for (auto& t : tracks) {
        if (t.view) t.view->markDirty();
        finishTrack(t, true, done);
    }
    complete(done);
}

size_t Animator::runningCount()
{
    return state().tracks.size() + state().due.size();
}

void Animator::removeAnimations(View& v)
{
    auto& s = state();
    std::vector<std::shared_ptr<Group>> done;
    for (size_t i = 0; i < s.tracks.size();) {
        if (s.tracks[i].view == &v) {
            finishTrack(s.tracks[i], false, done);
            s.tracks.erase(s.tracks.begin() + i);
        } else {
            ++i;
        }
    }
    v.markDirty();
    complete(done);
}

void Animator::viewDestroyed(View& v)
{
    auto& s = state();
    std::vector<std::shared_ptr<Group>> done;
    for (size_t i = 0; i < s.tracks.size();) {
        if (s.tracks[i].view == &v) {
            // Cleared first so that finishTrack leaves the dying view's counter alone.
            s.tracks[i].view = nullptr;
            finishTrack(s.tracks[i], false, done);
            s.tracks.erase(s.tracks.begin() + i);
        } else {
            ++i;
        }
    }
    // Completions run later: the view is being destroyed now.
    for (auto& g : done) s.due.push_back(g);
    if (!done.empty()) keepTicking();
}

Point Animator::presentedCenter(const View& v)
{
    const Track* t = find(v, Property::Center);
    return t ? lerp(t->from, t->to, progress(*t)).origin : v.center();
}

Rect Animator::presentedBounds(const View& v)
{
    const Track* t = find(v, Property::Bounds);
    return t ? lerp(t->from, t->to, progress(*t)) : v.bounds();
}

double Animator::presentedAlpha(const View& v)
{
    const Track* t = find(v, Property::Alpha);
    return t ? lerp(t->from.x(), t->to.x(), progress(*t)) : v.alpha();
}

Transform Animator::presentedTransform(const View& v)
{
    const Track* t = find(v, Property::Transform);
    return t ? lerp(t->tfrom, t->tto, progress(*t)) : v.transform();
}

std::optional<Color> Animator::presentedBackground(const View& v)
{
    const Track* t = find(v, Property::Background);
    if (!t) return v.backgroundColor();
    double p = progress(*t);
    // Returns the target itself at the end, so a background that was removed comes back as no
    // colour, not as a transparent one.
    return p >= 1 ? t->cto : lerp(t->cfrom, t->cto, p);
}

} // namespace ui
