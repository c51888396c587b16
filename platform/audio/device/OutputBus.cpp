/*
 * Mixes the sources of many outputs into one device. Each output from makeOutput() puts its source
 * into a slot of a fixed array when started and clears it when stopped, while the device's pulls
 * walk the slots without locks. Two counters, of pulls begun and pulls ended, let remove() wait
 * until a pull that may have seen the source is over. The device is opened and started with the
 * first source and keeps running when the last one leaves.
 */
#include "audio/device/OutputBus.h"

#include "audio/TestDevice.h"
#include "audio/device/SdlOutputDevice.h"
#include "foundation/Log.h"

#include <algorithm>
#include <thread>

namespace audio {

namespace {

// Renders and discards in real time: clocks and positions keep going without a sound card.
std::shared_ptr<OutputDevice> makeSilentOutputDevice(AudioFormat format)
{
    TestDevice::Options o;
    o.format = format;
    o.pull = TestDevice::Pull::OwnThread;
    o.realTime = true;
    o.capture = false;
    return std::make_shared<TestDevice>(o);
}

constexpr int kScratchFrames = 4096;
thread_local bool insidePull = false; // a completion that stops its engine mid-pull must not wait

// One engine's or player's way into the bus.
class BusOutput : public OutputDevice
{
public:
    explicit BusOutput(OutputBus& b) : bus(b) {}
    ~BusOutput() override { stop(); }
    AudioFormat format() const override { return bus.format(); }
    double hostTime() const override { return bus.hostTime(); }
    fnd::Status start(RenderSource& s) override
    {
        // Leaves with the earlier source first, as this output remembers only one and could not
        // remove the other later.
        stop();
        if (fnd::Status st = bus.add(s); !st) return st;
        source = &s;
        return fnd::Status::success();
    }
    void stop() override
    {
        if (!source) return;
        bus.remove(*source);
        source = nullptr;
    }

private:
    OutputBus& bus;
    RenderSource* source = nullptr;
};

} // namespace

OutputBus& OutputBus::shared()
{
    static OutputBus* bus = new OutputBus(); // kept to the end: devices may still pull at exit
    return *bus;
}

// Until a device exists, format() answers with the SDL device's default, and a silent device would
// be made with it.
OutputBus::OutputBus() : fmt(SdlOutputDevice::Options{}.format)
{
    scratch.assign(static_cast<size_t>(kScratchFrames) * kMaxChannels, 0.0f);
    scratchFrames = kScratchFrames;
}

OutputBus::~OutputBus()
{
    if (dev && devStarted) dev->stop();
}

std::shared_ptr<OutputDevice> OutputBus::makeOutput()
{
    return std::make_shared<BusOutput>(*this);
}

void OutputBus::useDevice(std::shared_ptr<OutputDevice> device)
{
    // Stopped before fmt changes, since render() reads fmt for its channel count.
    if (dev && devStarted) dev->stop();
    devStarted = false;
    dev = std::move(device);
    if (dev) fmt = dev->format();
    // With no sources the new device stays idle until the next add() starts it. With a null
    // device, ensureStarted() opens one.
    if (activeSources() == 0) return;
    if (fnd::Status s = ensureStarted(); !s) fnd::log("audio output: " + s.message());
}

AudioFormat OutputBus::format() const
{
    return fmt;
}

double OutputBus::hostTime() const
{
    return dev ? dev->hostTime() : 0.0;
}

int OutputBus::activeSources() const
{
    int n = 0;
    for (const auto& s : slots)
        n += s.load(std::memory_order_acquire) != nullptr;
    return n;
}

fnd::Status OutputBus::ensureStarted()
{
    if (devStarted) return fnd::Status::success();
    if (!dev) {
        auto sdl = SdlOutputDevice::open();
        if (sdl) {
            dev = std::move(sdl.value());
        } else {
            fnd::log("audio output: " + sdl.message() + "; playing to a silent device");
            dev = makeSilentOutputDevice(fmt);
        }
        // The device may run at another format than the one assumed so far, so its own is taken
        // before the first pull.
        fmt = dev->format();
    }
    // When this fails dev is kept, and the next call tries to start the same device again.
    if (fnd::Status st = dev->start(*this); !st) return st;
    devStarted = true;
    return fnd::Status::success();
}

fnd::Status OutputBus::add(RenderSource& source)
{
    // A source already in the mix keeps its one slot; a second would make it render twice per
    // pull.
    for (auto& s : slots)
        if (s.load() == &source) return ensureStarted();
    for (auto& s : slots) {
        RenderSource* expected = nullptr;
        // The slot is taken before the device starts, so the first pull already finds the source.
        // If the start fails the slot is given back.
        if (s.compare_exchange_strong(expected, &source, std::memory_order_acq_rel)) {
            if (fnd::Status st = ensureStarted(); !st) {
                s.store(nullptr);
                return st;
            }
            return fnd::Status::success();
        }
    }
    return fnd::Status::failure("audio output: too many players at once");
}

void OutputBus::remove(RenderSource& source)
{
    bool found = false;
    for (auto& s : slots) {
        RenderSource* expected = &source;
        found |= s.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
    // Inside a pull on this same thread the wait below would never end, because that pull is
    // counted as ended only after this call returns.
    if (!found || insidePull) return;
    // A render that began before the slot was cleared may still use the source.
    const uint64_t begun = pullsBegun.load(std::memory_order_seq_cst);
    // With pull 7 running, begun is 7 and ended 6, so this waits until ended reaches 7. Pulls that
    // begin later find the slot empty and need no wait.
    while (pullsEnded.load(std::memory_order_seq_cst) < begun)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void OutputBus::render(float* out, int frames, double host)
{
    // Counted before any slot is read, so that remove() knows of this pull.
    pullsBegun.fetch_add(1, std::memory_order_seq_cst);
    insidePull = true;
    const int ch = fmt.channels;
    std::fill(out, out + static_cast<size_t>(frames) * ch, 0.0f);
    // Frames that fit the scratch buffer at this channel count. A pull of 10000 frames in chunks
    // of 4096 renders 4096, 4096 and 1808 for each source.
    const int chunk = std::min(scratchFrames, scratchFrames * kMaxChannels / std::max(ch, 1));
    for (auto& slot : slots) {
        RenderSource* src = slot.load(std::memory_order_seq_cst);
        if (!src) continue;
        for (int done = 0; done < frames;) {
            const int n = std::min(chunk, frames - done);
            src->render(scratch.data(), n, host + done / fmt.sampleRate);
            float* o = out + static_cast<size_t>(done) * ch;
            for (int i = 0, end = n * ch; i < end; ++i)
                o[i] += scratch[i];
            done += n;
        }
    }
    insidePull = false;
    pullsEnded.fetch_add(1, std::memory_order_seq_cst);
}

void OutputBus::serviceStreams()
{
    // Counted like a render, because remove() must also wait for a source that is still servicing
    // its streams.
    pullsBegun.fetch_add(1, std::memory_order_seq_cst);
    insidePull = true;
    for (auto& slot : slots)
        if (RenderSource* src = slot.load(std::memory_order_seq_cst)) src->serviceStreams();
    insidePull = false;
    pullsEnded.fetch_add(1, std::memory_order_seq_cst);
}

std::shared_ptr<OutputDevice> makeDefaultOutputDevice()
{
    return OutputBus::shared().makeOutput();
}

} // namespace audio
