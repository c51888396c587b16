// A 10-minute take fed at real-time pace (TEMBRIX_RECORDER_BENCH_SPEED=N feeds N times faster)
// while the main thread runs the quick recorder's 6 Hz tick: both meters read and both level
// bars drawn. Reports the frames the capture ring dropped (must be 0), the encoder's speed
// against real time and the main thread's cost per tick.
#include "Recording/VxRecordingLineWaveView.h"
#include "Recording/VxSimpleRecordView.h"
#include "audio/Recorder.h"
#include "audio/capture/FedCaptureSource.h"

#include "ui/Render.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <thread>
#include <unistd.h>

namespace {

// The source's format, the length of the take, the pitch of the test tone and the feeder's
// deadlines are all worked out from this one rate, so they stay in step when it changes.
constexpr int kRate = 12000;
constexpr double kSeconds = 600;
constexpr int kBlock = 512; // what one capture callback brings

double speed()
{
    // Unset means real time. atof gives 0 for text that isn't a number, so such a value, like a
    // negative one, also falls back to 1 and the pace can safely be divided by.
    const char* s = std::getenv("TEMBRIX_RECORDER_BENCH_SPEED");
    const double v = s ? std::atof(s) : 1;
    return v > 0 ? v : 1;
}

void BM_TenMinuteTake(benchmark::State& state)
{
    // The process id keeps two runs at the same time from writing over each other's take.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tembrix-bench-recorder-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const double pace = speed();
    for (auto _ : state) {
        // Shared between the recorder, which gets it through openSource, and the feeder thread
        // below, which pushes blocks into it.
        auto source = std::make_shared<audio::FedCaptureSource>(audio::AudioFormat{kRate, 2});
        audio::Recorder::Io io;
        io.openSource = [source](const audio::AudioFormat&) {
            return fnd::Result<std::shared_ptr<audio::CaptureSource>>(source);
        };
        auto made = audio::Recorder::make((dir / "take.aac").string(), {}, io);
        if (!made || !made.value()->record()) {
            state.SkipWithError("the recorder did not start");
            return;
        }
        auto rec = made.value();
        rec->setMeteringEnabled(true);

        std::atomic<bool> fed{false};
        std::thread feeder([&] {
            std::vector<float> block(size_t(kBlock) * 2);
            const int64_t total = int64_t(kSeconds * kRate);
            const auto start = std::chrono::steady_clock::now();
            double phase = 0;
            // Whole blocks only: 7,200,000 frames are 14,062.5 blocks, so 14,063 are fed and the
            // last one runs 256 frames past the ten minutes.
            for (int64_t done = 0; done < total; done += kBlock) {
                for (int i = 0; i < kBlock; ++i) {
                    const float s = 0.5f * float(std::sin(phase));
                    // The phase carries over from block to block, so the tone has no jump at a
                    // block's edge.
                    phase += 2 * std::numbers::pi * 440.0 / kRate;
                    block[size_t(i) * 2] = s;
                    // The right channel peaks at 0.125 against 0.5 on the left, so the two bars
                    // get different levels.
                    block[size_t(i) * 2 + 1] = 0.25f * s;
                }
                source->feed(block.data(), kBlock);
                // Each deadline is counted from the start, not from the last wake-up, so late
                // wake-ups don't add up. At pace 1 the first is 512 / 12000 s, about 42.7 ms; at
                // pace 10, about 4.3 ms.
                std::this_thread::sleep_until(
                    start + std::chrono::duration<double>(double(done + kBlock) / kRate / pace));
            }
            fed = true;
        });

        VxRecordingLineWaveView left("L", ui::Rect(40, 0, 295, 15));
        VxRecordingLineWaveView right("R", ui::Rect(40, 0, 295, 15));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 295, 15);
        cairo_t* cr = cairo_create(surface);
        double tickSeconds = 0;
        int64_t ticks = 0;
        while (!fed) {
            // The tick shrinks with the pace as the feeding does, so a faster run still makes
            // about 3600 ticks. The sleep comes before the clock is read and isn't part of the
            // tick's cost.
            std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 6 / pace));
            const auto began = std::chrono::steady_clock::now();
            rec->updateMeters();
            left.volumeGain = VxSimpleRecordView::gainOfPower(rec->averagePower(0));
            right.volumeGain = VxSimpleRecordView::gainOfPower(rec->averagePower(1));
            ui::drawView(cr, left);
            ui::drawView(cr, right);
            tickSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            ++ticks;
        }
        feeder.join();
        // The counters and the file's size are read only after the feeder has ended and the
        // recorder has stopped, so they cover the whole take.
        rec->stop();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);

        state.counters["dropped_frames"] = double(rec->droppedFrames());
        // Seconds of take per second the encoder was busy: 12 busy seconds would give 50.
        state.counters["encoder_x_realtime"] =
            rec->encoderBusySeconds() > 0 ? kSeconds / rec->encoderBusySeconds() : 0;
        state.counters["tick_us"] = ticks ? tickSeconds / double(ticks) * 1e6 : 0;
        state.counters["file_MB"] =
            double(std::filesystem::file_size(dir / "take.aac")) / (1024 * 1024);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TenMinuteTake)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
