// Speech: rendering a full page of text (4500 characters) to a CAF file, and the wait from
// speak() to the first sample reaching the output. Counters: "audio_s" (seconds of speech),
// "realtime" (seconds of speech per second of work), "first_sample_ms".

#include "audio/SpeechSynthesizer.h"
#include "audio/TestDevice.h"
#include "foundation/RunLoop.h"
#include "media/AudioFileWriter.h"
#include "media/SpeechEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string pageOfText()
{
    const std::string sentence = "The quick brown fox jumps over the lazy dog, and then it rests. ";
    std::string text;
    // The sentence has 64 characters, so 70 copies fit (4480) and 20 full stops fill the page to
    // exactly 4500.
    while (text.size() + sentence.size() <= 4500)
        text += sentence;
    return text + std::string(4500 - text.size(), '.');
}

void renderToCaf(benchmark::State& state)
{
    const std::string text = pageOfText();
    const fs::path path =
        fs::temp_directory_path() /
        ("tembrix-bench-speech-" + std::to_string(std::random_device{}()) + ".caf");
    media::SpeechParameters params;
    params.voiceIdentifier = "gmw/en-US";
    double audioSeconds = 0;
    for (auto _ : state) {
        // A new writer on the same path for every iteration, so framesWritten below counts one
        // render only.
        auto writer = media::AudioFileWriter::create(
            path.string(), media::SpeechEngine::kSampleRate, 1,
            media::AudioFileFormat{media::AudioFileType::Caf, media::AudioEncoding::Int16});
        if (!writer) {
            state.SkipWithError(writer.message().c_str());
            return;
        }
        std::vector<float> buf;
        std::promise<bool> done;
        // Both callbacks use buf, done and writer by reference. Waiting on the future below keeps
        // these locals alive until the finishing callback has reported.
        media::SpeechEngine::shared()->synthesize(
            text, params,
            [&](const int16_t* s, int n, const std::vector<media::SpeechWord>&) {
                buf.resize(static_cast<size_t>(n));
                // Scales 16-bit samples to floats from -1 up to just under 1: -32768 becomes -1.0
                // and 16384 becomes 0.5.
                for (int i = 0; i < n; ++i)
                    buf[i] = s[i] / 32768.0f;
                return writer.value()->write(buf.data(), n).ok();
            },
            [&](bool ok, const std::string&) {
                // The file is finished only when synthesis went well, and a failure to finish it
                // counts as a failed render too.
                done.set_value(ok && writer.value()->finish().ok());
            });
        if (!done.get_future().get()) {
            state.SkipWithError("render failed");
            return;
        }
        audioSeconds =
            static_cast<double>(writer.value()->framesWritten()) / media::SpeechEngine::kSampleRate;
    }
    std::error_code ec;
    fs::remove(path, ec);
    state.counters["audio_s"] = audioSeconds;
    // audioSeconds is the length of one render, so it is multiplied by the iterations before
    // kIsRate divides by the elapsed time, which UseRealTime makes wall time. Three renders of 300
    // s in 6 s would give 150.
    state.counters["realtime"] = benchmark::Counter(
        audioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(renderToCaf)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// Turns the synthesizer's start callback into a flag that the run loop's wait below can test.
struct FirstSample : audio::SpeechSynthesizerDelegate
{
    bool started = false;
    void speechDidStart(audio::SpeechSynthesizer&, const audio::SpeechUtterance&) override
    {
        started = true;
    }
};

void speakToFirstSample(benchmark::State& state)
{
    audio::TestDevice::Options o;
    o.pull = audio::TestDevice::Pull::OwnThread;
    o.realTime = true;
    o.capture = false;
    auto device = std::make_shared<audio::TestDevice>(o);
    auto synth = audio::SpeechSynthesizer::make(nullptr, device);
    auto listener = std::make_shared<FirstSample>();
    synth->delegate = listener;
    audio::SpeechUtterance u{"Hello, this is the first sentence of a longer text.", {"gmw/en-US"}};
    double totalMs = 0;
    for (auto _ : state) {
        // Cleared before speak(), or the flag left from the previous iteration would end the wait
        // at once.
        listener->started = false;
        auto t0 = std::chrono::steady_clock::now();
        synth->speak(u);
        (void)fnd::RunLoop::main().runUntil([&] { return listener->started; }, 5);
        // Taken before the stop and the pause below, so the counter holds only the wait. The
        // benchmark's own time per iteration includes them.
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count();
        // The condition after this is never true, so the main loop simply runs for 20 ms, giving
        // work queued by the stop a chance to run before the next speak().
        synth->stopSpeaking();
        (void)fnd::RunLoop::main().runUntil([] { return false; }, 0.02);
    }
    // The mean wait over all the iterations.
    state.counters["first_sample_ms"] = totalMs / static_cast<double>(state.iterations());
}
BENCHMARK(speakToFirstSample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
