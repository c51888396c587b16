/*
 * Blocks run on the main thread, on a shared pool of workers or on a serial queue's own thread,
 * and groups count blocks still to finish. Every delay waits in the main run loop, which then
 * hands the block to its queue. Pool and serial queues tell that loop when they accept a block and
 * when it has ended, and these two calls must stay paired. Workers take blocks out under the
 * queue's mutex but run them unlocked, so a block may queue others.
 */
#include "foundation/Dispatch.h"

#include "foundation/Guarded.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace fnd {
namespace {

// The process's first thread is the main thread until another one runs the main run loop.
std::thread::id& mainThreadId()
{
    static std::thread::id id = std::this_thread::get_id();
    return id;
}
std::mutex mainThreadMutex;
// Makes the first call during static initialization; otherwise whichever thread asked first would
// be noted as the main one.
const bool mainThreadNoted = (mainThreadId(), true);

class MainQueue final : public DispatchQueue
{
public:
    void async(std::function<void()> block) override { RunLoop::main().post(std::move(block)); }
    void asyncAfter(double seconds, std::function<void()> block) override
    {
        RunLoop::main().postAfter(seconds, std::move(block));
    }
};

// Workers are started by the first block. The mutex guards the queue, the worker list, the running
// count and the stopped flag.
class GlobalQueue final : public DispatchQueue
{
public:
    void async(std::function<void()> block) override
    {
        {
            std::lock_guard lock(mutex);
            if (stopped) {
                log("dispatch: the global queue has stopped; a block is dropped");
                return;
            }
            // Counted before a worker can take the block, so its end is never reported before its
            // beginning. Dropped blocks are not counted.
            RunLoop::main().backgroundWorkBegan();
            if (workers.empty()) start();
            queue.push_back(std::move(block));
        }
        ready.notify_one();
    }
    void asyncAfter(double seconds, std::function<void()> block) override
    {
        // The block joins the pool only when it falls due, so stop() does not wait for pending
        // delays, and one due after the stop is dropped.
        RunLoop::main().postAfter(seconds, [this, b = std::move(block)]() mutable { async(std::move(b)); });
    }

    // Waits until the pool is idle, then sets the flag under the same lock, so no block slips in
    // between. After a timeout nothing has changed and the pool goes on working. Once stopped,
    // another call finds no workers to join and returns true.
    bool stop(double timeoutSeconds)
    {
        if (onWorker) return false; // a worker cannot wait for itself
        std::vector<std::thread> ending;
        {
            std::unique_lock lock(mutex);
            // Negative timeouts become 0, and the cap of about 116 days keeps the conversion to
            // the clock's own units from overflowing.
            const auto bound = std::chrono::duration<double>(std::clamp(timeoutSeconds, 0.0, 1e7));
            // An empty queue is not enough, since the last block leaves it before it runs.
            if (!idle.wait_for(lock, bound, [&] { return queue.empty() && running == 0; }))
                return false;
            stopped = true;
            ending.swap(workers);
        }
        // The workers are joined without the lock, because each needs it to wake and see the flag.
        ready.notify_all();
        for (auto& worker : ending)
            worker.join();
        return true;
    }

private:
    void start()
    {
        // hardware_concurrency() may return 0 when the count is unknown, which gives 2 workers; 16
        // gives 8.
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
        for (unsigned i = 0; i < n; ++i)
            workers.emplace_back([this] { work(); });
    }
    void work()
    {
        onWorker = true;
        for (;;) {
            std::function<void()> block;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return stopped || !queue.empty(); });
                // Waking to an empty queue means the pool has stopped.
                if (queue.empty()) return;
                block = std::move(queue.front());
                queue.pop_front();
                ++running;
            }
            detail::runGuarded("dispatch", block);
            // Frees what the block captured before its end is reported. This happens unlocked, as
            // destructors of captured objects may queue more blocks.
            block = nullptr;
            RunLoop::main().backgroundWorkEnded();
            std::lock_guard lock(mutex);
            if (--running == 0 && queue.empty()) idle.notify_all();
        }
    }

    static inline thread_local bool onWorker = false;
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable idle; // the queue is empty and no block runs
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> workers;
    int running = 0;
    bool stopped = false;
};

} // namespace

namespace detail {
void markMainThread()
{
    std::lock_guard lock(mainThreadMutex);
    mainThreadId() = std::this_thread::get_id();
}
} // namespace detail

bool isMainThread()
{
    std::lock_guard lock(mainThreadMutex);
    return mainThreadId() == std::this_thread::get_id();
}

DispatchQueue& mainQueue()
{
    // Never destroyed, so the reference stays valid while statics are destroyed.
    static MainQueue* queue = new MainQueue();
    return *queue;
}

namespace {
GlobalQueue& theGlobalQueue()
{
    static GlobalQueue* queue = new GlobalQueue(); // never destroyed: blocks may be given at exit
    return *queue;
}
} // namespace

DispatchQueue& globalQueue()
{
    return theGlobalQueue();
}

bool stopGlobalQueue(double timeoutSeconds)
{
    return theGlobalQueue().stop(timeoutSeconds);
}

// SerialQueue

struct SerialQueue::State
{
    std::string label;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> queue;
    bool closing = false;
    std::thread thread;
    std::thread::id threadId;

    void work()
    {
        for (;;) {
            std::function<void()> block;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return closing || !queue.empty(); });
                // Closing alone does not end the thread: blocks already queued run first.
                if (queue.empty()) return;
                block = std::move(queue.front());
                queue.pop_front();
            }
            detail::runGuarded("dispatch", block);
            block = nullptr;
            RunLoop::main().backgroundWorkEnded();
        }
    }

    void push(std::function<void()> block)
    {
        {
            std::lock_guard lock(mutex);
            if (closing) return; // the queue is gone; late delayed blocks are dropped
            RunLoop::main().backgroundWorkBegan();
            queue.push_back(std::move(block));
        }
        ready.notify_one();
    }
};

SerialQueue::SerialQueue(std::string label) : state(std::make_shared<State>())
{
    state->label = std::move(label);
    // The thread shares ownership of the state, which therefore outlives the SerialQueue when one
    // of its own blocks destroys it.
    state->thread = std::thread([s = state] { s->work(); });
    state->threadId = state->thread.get_id();
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(state->mutex);
        // From here on push() drops new blocks, so the queue can only shrink.
        state->closing = true;
    }
    state->ready.notify_one();
    if (std::this_thread::get_id() == state->threadId) {
        // Destroyed by one of its own blocks: the thread finishes the queue and ends by itself.
        state->thread.detach();
        return;
    }
    state->thread.join();
}

void SerialQueue::async(std::function<void()> block) { state->push(std::move(block)); }

void SerialQueue::asyncAfter(double seconds, std::function<void()> block)
{
    // A weak pointer keeps a pending delay from holding the state alive; when the queue is gone by
    // then, the block is dropped.
    std::weak_ptr<State> weak = state;
    RunLoop::main().postAfter(seconds, [weak, b = std::move(block)]() mutable {
        if (auto s = weak.lock()) s->push(std::move(b));
    });
}

void SerialQueue::sync(const std::function<void()>& block)
{
    // Waiting for its own thread would never end. The block runs ahead of those still queued.
    if (std::this_thread::get_id() == state->threadId) {
        block();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    // Capturing locals by reference works because this call does not return until the block has
    // set `done`.
    state->push([&] {
        detail::runGuarded("dispatch", block);
        // Notifying under the lock keeps the waiter from returning and destroying the condition
        // variable while it is still in use here.
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

const std::string& SerialQueue::label() const { return state->label; }

// DispatchGroup

struct DispatchGroup::State
{
    std::mutex mutex;
    std::condition_variable empty;
    int count = 0;
    // The queues are held as plain pointers, so each must outlive the wait for the group to empty.
    std::vector<std::pair<DispatchQueue*, std::function<void()>>> waiting;
};

DispatchGroup::DispatchGroup() : state(std::make_shared<State>()) {}

void DispatchGroup::enter()
{
    std::lock_guard lock(state->mutex);
    ++state->count;
}

void DispatchGroup::leave()
{
    std::vector<std::pair<DispatchQueue*, std::function<void()>>> due;
    {
        std::lock_guard lock(state->mutex);
        if (state->count == 0) {
            log("DispatchGroup: leave() without enter()");
            return;
        }
        // After two enter() calls, the first leave() brings the count to 1 and returns; the second
        // reaches 0 and releases the waiting blocks.
        if (--state->count > 0) return;
        // Swapping empties the list, so each block is delivered once, and lets the blocks be
        // queued after the group's lock is released.
        due.swap(state->waiting);
    }
    state->empty.notify_all();
    for (auto& [queue, block] : due) queue->async(std::move(block));
}

void DispatchGroup::async(DispatchQueue& queue, std::function<void()> block)
{
    // Entered before the block is queued, so a notify() or wait() right after this call already
    // counts it.
    enter();
    // Copies of a group share one state, so the copy in the block leaves the same group even if
    // the original is gone.
    queue.async([group = *this, b = std::move(block)]() mutable {
        detail::runGuarded("dispatch", b);
        group.leave();
    });
}

void DispatchGroup::notify(DispatchQueue& queue, std::function<void()> block)
{
    {
        std::lock_guard lock(state->mutex);
        if (state->count > 0) {
            state->waiting.emplace_back(&queue, std::move(block));
            return;
        }
    }
    queue.async(std::move(block));
}

bool DispatchGroup::wait(double timeoutSeconds)
{
    std::unique_lock lock(state->mutex);
    // The count is checked before any waiting, so an empty group gives true even with a timeout of
    // 0.
    return state->empty.wait_for(lock, std::chrono::duration<double>(std::clamp(timeoutSeconds, 0.0, 1e7)),
                                 [&] { return state->count == 0; });
}

} // namespace fnd
