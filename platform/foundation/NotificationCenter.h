#pragma once

#include "foundation/Value.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

struct Notification
{
    std::string name;
    std::any object; // the sender or a payload, as the poster chooses (often a shared_ptr)
    Value::Dictionary userInfo;
};

// Observers by closure. Delivery is synchronous, on the thread that posts.
// Every call may come from any thread.
class NotificationCenter
{
public:
    using Token = std::uint64_t;
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // The observer stays until removed, or until its owner is destroyed.
    Token addObserver(std::string name, std::weak_ptr<const void> owner, Callback callback);
    // An observer without owner stays until removed.
    Token addObserver(std::string name, Callback callback);
    void removeObserver(Token token);
    // Removes every observer that `owner` registered.
    void removeObservers(const void* owner);

    void post(std::string_view name, std::any object = {}, Value::Dictionary userInfo = {});

private:
    struct Observer;
    std::mutex mutex;
    std::vector<std::shared_ptr<Observer>> observers;
    Token nextToken = 1;
};

} // namespace fnd
