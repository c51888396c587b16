#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace audio {

// A few worker threads that help one render thread run a batch of independent jobs. The
// workers are made before rendering starts; handing out and collecting a batch takes no lock
// and allocates nothing. Idle workers sleep in the kernel; a batch wakes as many as it has
// jobs beyond one, since the caller runs jobs itself too, then waits (a short pause loop, then
// asleep) until every job of its batch is done. One batch at a time, from one thread at a time.
class RenderPool
{
public:
    using Job = void (*)(void* arg, int index);

    // Main thread. `workers` threads besides the caller's (0: the caller runs everything).
    explicit RenderPool(int workers);
    ~RenderPool();
    RenderPool(const RenderPool&) = delete;
    RenderPool& operator=(const RenderPool&) = delete;

    int workers() const { return static_cast<int>(threads.size()); }
    // Render thread: runs job(arg, i) for every i in [0, count) and returns when all are done.
    void run(Job job, void* arg, int count);
    // Any thread: batches handed to the workers so far.
    uint64_t batchesShared() const { return shared.load(std::memory_order_relaxed); }

    // min(cores - 1, 15), counting the cores the calling thread may run on.
    static int defaultWorkers();

    // Main thread: asks for realtime scheduling (SCHED_FIFO, from the kernel or rtkit) of the
    // workers, as a live device needs them; where neither allows it they stay as they are,
    // said once on the console.
    // Whether they got it; asked once, later calls answer the same.
    bool requestRealtime();

private:
    // Claims the next job of batch `batch`; -1 when that batch has none left.
    int claim(uint32_t batch);
    void finishJob(uint32_t count);
    void work();

    // batch number (high 32 bits), job count (next 16) and next job (low 16), changed together
    // so that a late worker can never claim a job of a later batch.
    std::atomic<uint64_t> state{0};
    std::atomic<uint32_t> done{0};
    std::atomic<uint32_t> callerAsleep{0};
    std::atomic<uint32_t> wake{0};
    std::atomic<uint32_t> workersAsleep{0};
    std::atomic<bool> quit{false};
    Job job = nullptr;
    void* arg = nullptr;
    uint32_t batch = 0; // render thread
    std::atomic<uint64_t> shared{0};
    std::vector<std::thread> threads;
    std::array<std::atomic<pid_t>, 16> tids{}; // of the workers, each written as it begins
    int realtime = -1;                         // main thread: unasked, refused (0) or granted (1)
};

} // namespace audio
