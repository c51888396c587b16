#pragma once

#include <atomic>
#include <functional>
#include <string_view>

namespace net {

// The handle of a streaming GET (HttpSession::stream). Any thread.
class HttpStream
{
public:
    // Engine thread: takes one chunk of the body; false holds the transfer (the same chunk
    // comes again after resume()).
    using ChunkHandler = std::function<bool(std::string_view chunk)>;

    // Ends the transfer at once: no further chunk is handed over (one being handed over
    // finishes), and the end callback runs with a failure unless it already ran.
    void cancel();
    // Lets a held transfer go on.
    void resume();

    bool cancelled() const { return cancelWanted.load(); }
    // Used by the transfer engine.
    bool takeResume() { return resumeWanted.exchange(false); }
    std::function<void()> wake; // set before the transfer starts

private:
    std::atomic<bool> cancelWanted{false};
    std::atomic<bool> resumeWanted{false};
};

} // namespace net
