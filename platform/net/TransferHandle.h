#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace net {

// Cancels one transfer of HttpSession (send, upload, download). Any thread.
class TransferHandle
{
public:
    // Ends the transfer: its completion runs once with the failure "cancelled" (unless it
    // already ran), and a cancelled download leaves no file at its destination.
    void cancel();
    bool cancelled() const { return wanted.load(); }

    std::function<void()> wake; // set by the session before the transfer starts

private:
    std::atomic<bool> wanted{false};
};

using TransferHandlePtr = std::shared_ptr<TransferHandle>;

inline constexpr const char* kCancelledText = "cancelled";

} // namespace net
