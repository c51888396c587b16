// A minute of 1080p 30 fps H.264 shown in a 375 × 281-point view at scale 2 (750 × 562
// pixels): frames decoded and converted a second against the ffmpeg program decoding and
// scaling the same film in the same run ("ratio" = our rate / ffmpeg's), the main thread's
// cost for each frame shown, and the largest gap between picture and sound over the minute.

#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "audio/film/Player.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "foundation/Timer.h"
#include "media/CommandRunner.h"
#include "media/FilmDecoder.h"
#include "ui/Render.h"
#include "ui/Screen.h"
#include "ui/controllers/PlayerViewController.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 750, kHeight = 562;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::string& film()
{
    static const std::string path = [] {
        const fs::path dir = fs::temp_directory_path() /
                             ("tembrix-bench-film-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::path(film()).parent_path(), ec);
        });
        const std::string p = (dir / "film.mp4").string();
        media::runFfmpeg({"-y",
                          "-v",
                          "error",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc2=size=1920x1080:rate=30:duration=60",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=440:sample_rate=44100:duration=60",
                          "-ac",
                          "2",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "veryfast",
                          "-pix_fmt",
                          "yuv420p",
                          "-c:a",
                          "aac",
                          p});
        return p;
    }();
    return path;
}

void DecodeAndConvert(benchmark::State& state)
{
    double ours = 0, theirs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto d = media::FilmDecoder::open(film());
        if (!d) {
            state.SkipWithError(d.message().c_str());
            return;
        }
        (*d)->setOutputSize(kWidth, kHeight);
        (*d)->seek(0);
        int64_t n = 0;
        while ((*d)->waitForFrame(10) && !(*d)->atEnd())
            if ((*d)->takeFrameDue((*d)->nextFrameTime())) ++n;
        ours += secondsSince(start);
        frames += n;
        start = std::chrono::steady_clock::now();
        media::runFfmpeg({"-v", "error", "-i", film(), "-vf",
                          "scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight), "-f",
                          "null", "-"});
        theirs += secondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames) / runs;
    state.counters["ours_fps"] = static_cast<double>(frames) / ours;
    state.counters["ffmpeg_fps"] = static_cast<double>(frames) / theirs;
    state.counters["ratio"] = theirs / ours;
}
BENCHMARK(DecodeAndConvert)->Iterations(2)->Unit(benchmark::kMillisecond);

// Plays the minute on the real clock into an output device that keeps pace with it, with the
// view's timer swapping frames: the main thread's time to draw each frame shown, and how far
// the sound's clock is from the start of the frame on screen (one frame is 33 ms).
void PlayAMinute(benchmark::State& state)
{
    ui::Screen::main().setScale(2);
    auto device = std::make_shared<audio::TestDevice>(audio::TestDevice::Options{
        {44100, 2}, audio::TestDevice::Pull::OwnThread, true, false, 512});
    audio::OutputBus::shared().useDevice(device);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    for (auto _ : state) {
        auto player = audio::Player::make(film());
        auto vc = std::make_shared<ui::PlayerViewController>();
        vc->view().setFrame(ui::Rect(0, 0, 375, 281));
        vc->view().layoutIfNeeded();
        vc->setPlayer(player);
        player->play();
        std::shared_ptr<const media::VideoFrame> seen;
        double mainSeconds = 0, worstGap = 0, worstLater = 0;
        int64_t shown = 0;
        bool ended = false;
        // Each turn of the loop: the view's timer, then the drawing of a changed frame.
        auto probe = fnd::Timer::scheduled(1.0 / 120, fnd::Repeats::Yes, [&](fnd::Timer&) {
            const auto& now = vc->shownFrame();
            if (!now || now == seen) return;
            seen = now;
            ++shown;
            const auto start = std::chrono::steady_clock::now();
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, 2, 2);
            ui::drawView(cr, vc->view());
            cairo_destroy(cr);
            mainSeconds += secondsSince(start);
            const double t = player->currentTime();
            if (t < player->duration() - 0.1)
                worstGap = std::max(worstGap, std::abs(t - now->time));
            if (t > 1 && t < player->duration() - 0.1)
                worstLater = std::max(worstLater, std::abs(t - now->time));
        });
        fnd::RunLoop::main().runUntil(
            [&] {
                ended = player->status() == audio::Player::Status::Failed ||
                        (player->duration() > 0 && player->currentTime() >= player->duration());
                return ended;
            },
            90);
        probe->invalidate();
        state.counters["shown"] = static_cast<double>(shown);
        state.counters["draw_ms_per_frame"] = shown ? mainSeconds * 1000 / shown : 0;
        state.counters["worst_gap_ms"] = worstGap * 1000;
        state.counters["worst_gap_after_1s_ms"] = worstLater * 1000;
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(PlayAMinute)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
