#include "audio/RenderPool.h"

#include <algorithm>

namespace audio {

namespace {

constexpr uint64_t pack(uint32_t batch, uint32_t count, uint32_t next)
{
    return (uint64_t{batch} << 32) | (uint64_t{count} << 16) | next;
}

} // namespace

RenderPool::RenderPool(int workers)
{
    for (int i = 0; i < std::clamp(workers, 0, 16); ++i)
        threads.emplace_back([this] { work(); });
}

RenderPool::~RenderPool()
{
    quit.store(true);
    wake.fetch_add(1);
    wake.notify_all();
    for (auto& t : threads)
        t.join();
}

int RenderPool::defaultWorkers()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, 4);
}

int RenderPool::claim(uint32_t b)
{
    uint64_t s = state.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t count = static_cast<uint32_t>(s >> 16) & 0xffff;
        const uint32_t next = static_cast<uint32_t>(s) & 0xffff;
        if (static_cast<uint32_t>(s >> 32) != b || next >= count) return -1;
        if (state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
            return static_cast<int>(next);
    }
}

void RenderPool::run(Job j, void* a, int count)
{
    if (count <= 0) return;
    if (threads.empty() || count == 1 || count > 0xffff) {
        for (int i = 0; i < count; ++i)
            j(a, i);
        return;
    }
    // Every job of the last batch is done, so no worker reads these now.
    job = j;
    arg = a;
    done.store(0, std::memory_order_relaxed);
    ++batch;
    state.store(pack(batch, static_cast<uint32_t>(count), 0), std::memory_order_release);
    wake.fetch_add(1, std::memory_order_release);
    wake.notify_all();
    for (int i; (i = claim(batch)) >= 0;) {
        j(a, i);
        done.fetch_add(1, std::memory_order_release);
    }
    for (int spins = 0; done.load(std::memory_order_acquire) < count; ++spins)
        if (spins > 64) std::this_thread::yield();
}

void RenderPool::work()
{
    uint32_t seen = wake.load(std::memory_order_acquire);
    while (!quit.load(std::memory_order_acquire)) {
        const uint32_t b = static_cast<uint32_t>(state.load(std::memory_order_acquire) >> 32);
        for (int i; (i = claim(b)) >= 0;) {
            job(arg, i);
            done.fetch_add(1, std::memory_order_release);
        }
        // Sleep until the next batch; a short spin first catches the next block cheaply.
        for (int spins = 0; wake.load(std::memory_order_acquire) == seen && spins < 100; ++spins)
            if (spins > 10) std::this_thread::yield();
        wake.wait(seen, std::memory_order_acquire);
        seen = wake.load(std::memory_order_acquire);
    }
}

} // namespace audio
