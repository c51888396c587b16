/*
 * Hands bytes from one thread to another through a queue under one mutex, with `changed` waking
 * the waiting reader. `ended` still lets the reader drain what is held, while `stopped` discards
 * it. Both callbacks run with the mutex released, so they may call back into the pipe.
 */
#include "media/BytePipe.h"

#include <algorithm>
#include <chrono>

namespace media {

BytePipe::BytePipe(std::size_t capacity) : capacity(std::max<std::size_t>(capacity, 1)) {}

bool BytePipe::offer(std::string_view chunk)
{
    std::lock_guard<std::mutex> guard(lock);
    if (ended || stopped) return false;
    // With a capacity of 100 and 80 bytes held, a chunk of 30 is refused whole.
    if (!bytes.empty() && bytes.size() + chunk.size() > capacity) {
        writerRefused = true;
        return false;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    changed.notify_all();
    return true;
}

void BytePipe::setOnSpace(std::function<void()> callback)
{
    std::lock_guard<std::mutex> guard(lock);
    onSpace = std::move(callback);
}

void BytePipe::finish()
{
    std::lock_guard<std::mutex> guard(lock);
    ended = true;
    changed.notify_all();
}

void BytePipe::fail(std::string why)
{
    std::lock_guard<std::mutex> guard(lock);
    // Whichever of finish() and fail() comes first decides; a later failure is ignored.
    if (ended) return;
    ended = true;
    reason = why.empty() ? std::string("The stream broke off.") : std::move(why);
    changed.notify_all();
}

std::size_t BytePipe::read(std::uint8_t* out, std::size_t size,
                           const std::function<void()>& whileDry)
{
    std::unique_lock<std::mutex> guard(lock);
    while (bytes.empty() && !ended && !stopped) {
        // The state is checked again after a timeout, since bytes or the end may have arrived
        // while the lock was being regained.
        if (changed.wait_for(guard, std::chrono::milliseconds(10)) == std::cv_status::timeout &&
            whileDry && bytes.empty() && !ended && !stopped) {
            guard.unlock();
            whileDry();
            guard.lock();
        }
    }
    if (stopped) return 0;
    const std::size_t n = std::min(size, bytes.size());
    std::copy_n(bytes.begin(), n, out);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    std::function<void()> wake;
    // Clearing the flag first gives one call per refusal. The callback is copied under the lock
    // because setOnSpace() may replace it.
    if (writerRefused && bytes.size() <= capacity / 2) {
        writerRefused = false;
        wake = onSpace;
    }
    guard.unlock();
    if (wake) wake();
    return n;
}

void BytePipe::abort()
{
    std::lock_guard<std::mutex> guard(lock);
    stopped = true;
    bytes.clear();
    changed.notify_all();
}

bool BytePipe::aborted() const
{
    std::lock_guard<std::mutex> guard(lock);
    return stopped;
}

std::string BytePipe::failure() const
{
    std::lock_guard<std::mutex> guard(lock);
    return reason;
}

std::size_t BytePipe::buffered() const
{
    std::lock_guard<std::mutex> guard(lock);
    return bytes.size();
}

} // namespace media
