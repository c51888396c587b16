/*
 * Moves interleaved float frames from one pushing thread to one reading thread without locks. Each
 * side advances its own frame counter; the difference is what is queued, and the remainder by the
 * capacity is the place in the buffer. reset() replaces the buffer, so it must run while neither
 * side is active.
 */
#include "audio/capture/CaptureRing.h"

#include <algorithm>
#include <cstring>

namespace audio {

void CaptureRing::reset(int channels, int64_t capacityFrames)
{
    ch = std::clamp(channels, 1, kMaxChannels);
    // At least one frame, so a capacity of 0 means reset() has not run; push() and read() test for
    // it before they divide.
    cap = std::max<int64_t>(1, capacityFrames);
    ring.assign(static_cast<size_t>(cap) * ch, 0.0f);
    writePos.store(0);
    readPos.store(0);
    captured.store(0);
    dropped.store(0);
}

void CaptureRing::push(const float* in, int64_t n)
{
    if (n <= 0 || cap == 0) return;
    levels.accumulate(in, static_cast<int>(n), ch);
    const int64_t w = writePos.load(std::memory_order_relaxed);
    const int64_t space = cap - (w - readPos.load(std::memory_order_acquire));
    const int64_t take = std::min(n, space);
    // At most two stretches: up to the ring's end, then from its start.
    const int64_t at = w % cap;
    // With cap 8, w 6, readPos 3 and n 4, space is 5: two frames go to places 6 and 7, two to 0
    // and 1.
    const int64_t first = std::min(take, cap - at);
    std::memcpy(ring.data() + static_cast<size_t>(at) * ch, in,
                sizeof(float) * static_cast<size_t>(first * ch));
    if (take > first)
        std::memcpy(ring.data(), in + first * ch,
                    sizeof(float) * static_cast<size_t>((take - first) * ch));
    writePos.store(w + take, std::memory_order_release);
    // Counts dropped frames too.
    captured.fetch_add(n, std::memory_order_acq_rel);
    if (take < n) dropped.fetch_add(n - take, std::memory_order_relaxed);
}

int64_t CaptureRing::available() const
{
    return writePos.load(std::memory_order_acquire) - readPos.load(std::memory_order_relaxed);
}

int64_t CaptureRing::read(float* out, int64_t frames)
{
    if (cap == 0) return 0;
    const int64_t r = readPos.load(std::memory_order_relaxed);
    const int64_t n = std::clamp<int64_t>(writePos.load(std::memory_order_acquire) - r, 0, frames);
    const int64_t at = r % cap;
    const int64_t first = std::min(n, cap - at);
    std::memcpy(out, ring.data() + static_cast<size_t>(at) * ch,
                sizeof(float) * static_cast<size_t>(first * ch));
    if (n > first)
        std::memcpy(out + first * ch, ring.data(),
                    sizeof(float) * static_cast<size_t>((n - first) * ch));
    // Given back only after the copy, or push() could overwrite frames still being read.
    readPos.store(r + n, std::memory_order_release);
    return n;
}

} // namespace audio
