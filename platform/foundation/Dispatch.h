#pragma once

#include <functional>
#include <memory>
#include <string>

namespace fnd {

// A queue that runs blocks. Every call may come from any thread.
class DispatchQueue
{
public:
    virtual ~DispatchQueue() = default;
    virtual void async(std::function<void()> block) = 0;
    // Runs the block on this queue once `seconds` have passed on fnd::now(). The delay is kept
    // by the main run loop, so it follows the virtual clock in tests.
    virtual void asyncAfter(double seconds, std::function<void()> block) = 0;
};

// Blocks run on the main thread, in order, when its run loop runs.
DispatchQueue& mainQueue();
// A shared pool of worker threads; blocks run concurrently.
DispatchQueue& globalQueue();
// Lets the global queue run what it holds, then ends its workers, so that no block runs while
// static objects are destroyed; blocks given to it afterwards are dropped. Waits up to
// `timeoutSeconds` of real time; false when a block still runs then, or when called from one:
// the process must then end without destroying its statics (std::quick_exit).
bool stopGlobalQueue(double timeoutSeconds);

// True on the thread that runs the main run loop.
bool isMainThread();

// Runs its blocks one after another, in order, on a thread of its own.
// The destructor runs what is still queued, then ends the thread.
class SerialQueue : public DispatchQueue
{
public:
    explicit SerialQueue(std::string label = "serial");
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> block) override;
    void asyncAfter(double seconds, std::function<void()> block) override;
    // Runs the block on the queue and waits for it. Called from the queue's own thread, it runs
    // the block at once instead of deadlocking.
    void sync(const std::function<void()>& block);

    const std::string& label() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

// Tracks a set of blocks; notify() runs a block once all of them have left.
class DispatchGroup
{
public:
    DispatchGroup();

    void enter();
    void leave();
    // enter(), run the block on the queue, leave().
    void async(DispatchQueue& queue, std::function<void()> block);
    // Queues the block on `queue` when the group is (or becomes) empty.
    void notify(DispatchQueue& queue, std::function<void()> block);
    // Waits up to `timeoutSeconds` of real time for the group to empty; true when it did.
    // Never wait on the main thread for work that needs the main queue.
    bool wait(double timeoutSeconds);

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace fnd
