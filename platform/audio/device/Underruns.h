#pragma once

#include <atomic>
#include <cstdint>

namespace audio {

// Render blocks in which a file player had fewer frames read ahead than it had to play.
inline std::atomic<uint64_t> streamUnderrunCount{0};

// Realtime safe.
inline void countStreamUnderrun()
{
    streamUnderrunCount.fetch_add(1, std::memory_order_relaxed);
}

inline uint64_t streamUnderruns()
{
    return streamUnderrunCount.load(std::memory_order_relaxed);
}

} // namespace audio
