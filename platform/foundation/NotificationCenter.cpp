/*
 * Keeps closures registered by name and calls the matching ones on each post. The mutex guards the
 * list and the token counter. post() copies the matching observers under the lock and calls them
 * after releasing it, so a callback may add, remove or post without deadlock. Removal clears the
 * active flag, which a post already under way checks before each call.
 */
#include "foundation/NotificationCenter.h"

#include "foundation/Guarded.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace fnd {

struct NotificationCenter::Observer
{
    Token token;
    std::string name;
    // Tells an observer without owner from one whose owner has died, since both have an expired
    // weak_ptr.
    bool owned;
    std::weak_ptr<const void> owner;
    // Compared, never dereferenced: it still matches while the owner is being destroyed and the
    // weak_ptr no longer locks.
    const void* ownerAddress;
    Callback callback;
    // Atomic because post() reads it without the lock while a removal may be writing it.
    std::atomic<bool> active{true};
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    static auto* center = new NotificationCenter(); // never destroyed: other threads may post at exit
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, std::weak_ptr<const void> owner,
                                                          Callback callback)
{
    auto o = std::make_shared<Observer>();
    o->name = std::move(name);
    o->owned = true;
    // Must come before the move below empties the weak_ptr. An owner already dead gives null, and
    // the next post sweeps the observer out.
    o->ownerAddress = owner.lock().get();
    o->owner = std::move(owner);
    o->callback = std::move(callback);
    std::lock_guard lock(mutex);
    o->token = nextToken++;
    observers.push_back(o);
    return o->token;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Callback callback)
{
    auto o = std::make_shared<Observer>();
    o->name = std::move(name);
    o->owned = false;
    o->ownerAddress = nullptr;
    o->callback = std::move(callback);
    std::lock_guard lock(mutex);
    o->token = nextToken++;
    observers.push_back(o);
    return o->token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::shared_ptr<Observer> removed; // its closure is destroyed after the lock is let go
    std::lock_guard lock(mutex);
    auto it = std::find_if(observers.begin(), observers.end(), [&](const auto& o) { return o->token == token; });
    if (it == observers.end()) return;
    (*it)->active = false;
    removed = std::move(*it);
    observers.erase(it);
}

void NotificationCenter::removeObservers(const void* owner)
{
    if (!owner) return;
    // Declared before the lock, so the closures die after it is released and their destructors may
    // call back into the center.
    std::vector<std::shared_ptr<Observer>> removed;
    std::lock_guard lock(mutex);
    std::erase_if(observers, [&](const std::shared_ptr<Observer>& o) {
        if (!o->owned || o->ownerAddress != owner) return false;
        o->active = false;
        removed.push_back(o);
        return true;
    });
}

void NotificationCenter::post(std::string_view name, std::any object, Value::Dictionary userInfo)
{
    std::vector<std::shared_ptr<Observer>> targets, gone;
    {
        std::lock_guard lock(mutex);
        // One pass both sweeps out observers with dead owners, whatever their name, and collects
        // the targets in order of registration.
        std::erase_if(observers, [&](const std::shared_ptr<Observer>& o) {
            if (o->owned && o->owner.expired()) {
                o->active = false;
                gone.push_back(o);
                return true;
            }
            if (o->name == name) targets.push_back(o);
            return false;
        });
    }
    // Destroys the swept closures outside the lock and before the first callback runs.
    gone.clear();
    if (targets.empty()) return;
    const Notification n{std::string(name), std::move(object), std::move(userInfo)};
    for (const auto& o : targets) {
        if (!o->active) continue; // removed by an earlier observer of this post
        // Keeps the owner alive for the length of its callback; an owner that died since the list
        // was copied is skipped.
        std::shared_ptr<const void> keep;
        if (o->owned) {
            keep = o->owner.lock();
            if (!keep) continue;
        }
        detail::runGuarded("notification", [&] { o->callback(n); });
    }
}

} // namespace fnd
