/*
 * Renders a source into memory, block by block on the caller's thread in pull, or in a loop on a
 * thread that start launches and stop joins. Both go through renderOne, which advances the frame
 * count that serves as the clock and adds to the capture under a lock. The source is kept by
 * address and must live until stop.
 */
#include "audio/TestDevice.h"

#include <algorithm>
#include <chrono>

namespace audio {

TestDevice::TestDevice(Options options) : opts(options)
{
    // At least one frame, or the loop in pull would never advance.
    opts.blockFrames = std::clamp(opts.blockFrames, 1, 4096);
}

TestDevice::~TestDevice()
{
    stop();
}

double TestDevice::hostTime() const
{
    // At 44100 Hz, 44100 pulled frames move the clock from 1000.0 to 1001.0.
    return baseHost +
           static_cast<double>(pulled.load(std::memory_order_acquire)) / opts.format.sampleRate;
}

void TestDevice::renderOne(std::vector<float>& buf, int frames)
{
    buf.resize(static_cast<size_t>(frames) * opts.format.channels);
    // The count advances after this call, so the source gets the time of the block's first frame.
    src->render(buf.data(), frames, hostTime());
    pulled.fetch_add(frames, std::memory_order_acq_rel);
    if (opts.capture) {
        std::lock_guard lock(captureLock);
        capture.insert(capture.end(), buf.begin(), buf.end());
    }
}

fnd::Status TestDevice::start(RenderSource& source)
{
    stop();
    src = &source;
    if (opts.pull == Pull::OwnThread) {
        stopping.store(false);
        worker = std::thread([this] {
            std::vector<float> buf(static_cast<size_t>(opts.blockFrames) * opts.format.channels);
            const auto t0 = std::chrono::steady_clock::now();
            const int64_t f0 = pulled.load();
            while (!stopping.load()) {
                renderOne(buf, opts.blockFrames);
                if (opts.realTime) {
                    // Measured from the start rather than from the last block, so sleep errors
                    // don't add up.
                    auto due =
                        t0 + std::chrono::duration<double>(static_cast<double>(pulled.load() - f0) /
                                                           opts.format.sampleRate);
                    std::this_thread::sleep_until(due);
                }
            }
        });
    }
    return fnd::Status::success();
}

void TestDevice::stop()
{
    stopping.store(true);
    // Joined before src is cleared, since the thread renders from it.
    if (worker.joinable()) worker.join();
    src = nullptr;
}

std::vector<float> TestDevice::pull(int64_t frames)
{
    std::vector<float> all;
    if (!src || opts.pull != Pull::ByCaller) {
        all.assign(static_cast<size_t>(frames) * opts.format.channels, 0.0f);
        // The clock advances for silence too.
        pulled.fetch_add(frames);
        return all;
    }
    std::vector<float> buf;
    all.reserve(static_cast<size_t>(frames) * opts.format.channels);
    for (int64_t done = 0; done < frames;) {
        // The last block may be shorter: 1000 frames in blocks of 512 go as 512 and 488.
        int n = static_cast<int>(std::min<int64_t>(opts.blockFrames, frames - done));
        src->serviceStreams();
        renderOne(buf, n);
        all.insert(all.end(), buf.begin(), buf.end());
        done += n;
    }
    return all;
}

std::vector<float> TestDevice::captured() const
{
    std::lock_guard lock(captureLock);
    return capture;
}

} // namespace audio
