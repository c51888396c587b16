/*
 * Shares a batch of indexed jobs between the calling thread and sleeping workers. run() publishes
 * the batch in one atomic word, bumps `wake`, claims jobs alongside the workers and returns when
 * `done` reaches the job count. Both sides sleep on futexes, and each announces its sleep before
 * checking its word a last time, so that a wake is not lost.
 */
#include "audio/RenderPool.h"

#include "audio/device/RealtimeThread.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include <pthread.h>
#include <sched.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace audio {

namespace {

// The futex calls get the atomic's address as a plain 32-bit word, so it must be exactly that.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

// Batch 3 with 5 jobs packs to 0x0000000300050000, and each claim adds 1. `next` stops at `count`,
// which run() keeps within 16 bits, so the addition never carries into the count.
constexpr uint64_t pack(uint32_t batch, uint32_t count, uint32_t next)
{
    return (uint64_t{batch} << 32) | (uint64_t{count} << 16) | next;
}

// Sleeps while `word` still holds `expected` (the kernel checks, so a change is never missed).
void sleepWhile(std::atomic<uint32_t>& word, uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
            nullptr, 0);
}

void wakeSome(std::atomic<uint32_t>& word, int sleepers)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, sleepers, nullptr,
            nullptr, 0);
}

void wakeAll(std::atomic<uint32_t>& word)
{
    wakeSome(word, INT_MAX);
}

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

RenderPool::RenderPool(int workers)
{
    // The upper limit matches the size of `tids`.
    for (int i = 0; i < std::clamp(workers, 0, 16); ++i)
        threads.emplace_back([this, i] {
            tids[size_t(i)].store(gettid(), std::memory_order_release);
            work();
        });
}

RenderPool::~RenderPool()
{
    quit.store(true);
    // Changed after `quit` is set: a worker about to sleep finds a different value than it saw and
    // goes back to test `quit`.
    wake.fetch_add(1);
    wakeAll(wake);
    for (auto& t : threads)
        t.join();
}

int RenderPool::defaultWorkers()
{
    // The cores this thread may run on: under a narrower affinity, workers would only take
    // turns with the render thread.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : static_cast<int>(std::thread::hardware_concurrency());
    // One core stays with the render thread: 8 cores give 7 workers and 1 gives none, as does an
    // unknown count reported as 0.
    return std::clamp(cores - 1, 0, 15);
}

bool RenderPool::requestRealtime()
{
    if (realtime >= 0) return realtime == 1;
    bool granted = true;
    for (size_t i = 0; i < threads.size() && granted; ++i) {
        pid_t tid;
        while ((tid = tids[i].load(std::memory_order_acquire)) == 0) // the worker just began
            std::this_thread::yield();
        granted = audio::requestRealtime(tid, RealtimeThread::renderWorker);
    }
    realtime = granted ? 1 : 0;
    if (granted) return true;
    // All or none: after one refusal, the workers already granted go back to normal scheduling,
    // which takes priority 0.
    sched_param normal{};
    for (auto& t : threads)
        pthread_setschedparam(t.native_handle(), SCHED_OTHER, &normal);
    return false;
}

int RenderPool::claim(uint32_t b)
{
    uint64_t s = state.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t count = static_cast<uint32_t>(s >> 16) & 0xffff;
        const uint32_t next = static_cast<uint32_t>(s) & 0xffff;
        // The batch is compared in the same word that the exchange replaces, so a claim succeeds
        // only while that batch is still current. A failed exchange reloads `s` and tests again.
        if (static_cast<uint32_t>(s >> 32) != b || next >= count) return -1;
        if (state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
            return static_cast<int>(next);
    }
}

void RenderPool::finishJob(uint32_t count)
{
    // The count goes up before callerAsleep is read, while run() sets callerAsleep before reading
    // the count. In sequentially consistent order at least one side sees the other, so the caller
    // cannot sleep through the last job.
    if (done.fetch_add(1, std::memory_order_seq_cst) + 1 == count &&
        callerAsleep.load(std::memory_order_seq_cst))
        wakeAll(done);
}

void RenderPool::run(Job j, void* a, int count)
{
    if (count <= 0) return;
    // Runs on the caller alone when there is no one to share with, or when the count does not fit
    // its 16 bits.
    if (threads.empty() || count == 1 || count > 0xffff) {
        for (int i = 0; i < count; ++i)
            j(a, i);
        return;
    }
    // Every job of the last batch is done, so no worker reads these now.
    job = j;
    arg = a;
    shared.fetch_add(1, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    ++batch;
    const auto n = static_cast<uint32_t>(count);
    // Publishes the batch. The job, its argument and the zeroed `done` must be in place first,
    // since a worker may claim a job at once.
    state.store(pack(batch, n, 0), std::memory_order_seq_cst);
    // Wakes at most one worker per job beyond the first: 6 jobs with 3 workers wake 3, and 2 jobs
    // wake 1.
    wake.fetch_add(1, std::memory_order_seq_cst);
    // The caller takes a job too: no more helpers than the other jobs.
    if (workersAsleep.load(std::memory_order_seq_cst) > 0)
        wakeSome(wake, std::min(count - 1, workers()));
    for (int i; (i = claim(batch)) >= 0;) {
        j(a, i);
        finishJob(n);
    }
    // The last jobs are running on workers: a short pause loop, then sleep until they end.
    for (int spins = 0; spins < 2000; ++spins) {
        if (done.load(std::memory_order_acquire) >= n) return;
        relax();
    }
    callerAsleep.store(1, std::memory_order_seq_cst);
    // The sleep can end early, so the count is read again each time.
    for (uint32_t d; (d = done.load(std::memory_order_seq_cst)) < n;)
        sleepWhile(done, d);
    callerAsleep.store(0, std::memory_order_relaxed);
}

void RenderPool::work()
{
    // Read before `state`: a batch published after the worker looked also changes `wake`, and the
    // comparison below then keeps it from sleeping.
    uint32_t seen = wake.load(std::memory_order_acquire);
    while (!quit.load(std::memory_order_acquire)) {
        const uint64_t s = state.load(std::memory_order_acquire);
        const auto b = static_cast<uint32_t>(s >> 32);
        const uint32_t count = static_cast<uint32_t>(s >> 16) & 0xffff;
        for (int i; (i = claim(b)) >= 0;) {
            job(arg, i);
            finishJob(count);
        }
        workersAsleep.fetch_add(1, std::memory_order_seq_cst);
        if (wake.load(std::memory_order_seq_cst) == seen) sleepWhile(wake, seen);
        workersAsleep.fetch_sub(1, std::memory_order_seq_cst);
        seen = wake.load(std::memory_order_acquire);
    }
}

} // namespace audio
