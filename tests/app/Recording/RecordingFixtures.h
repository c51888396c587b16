#pragma once

#include "audio/Recorder.h"
#include "audio/capture/FedCaptureSource.h"
#include "foundation/Date.h"
#include "media/AdtsStreamWriter.h"
#include "support/foundation/MainQueueWait.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace recordingtest {

inline int64_t& wallClockMillis()
{
    static int64_t millis = 0;
    return millis;
}

// 09:05:03 local time on 7 March 2024, a millisecond later at every reading.
inline double wallClock()
{
    return (double(++wallClockMillis()) + 0.5) / 1000; // half a millisecond in: no rounding down
}

// Puts the clock of wallClock() back to 09:05:03 on 7 March 2024 and installs it.
inline void useWallClock()
{
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 7;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 3;
    tm.tm_isdst = -1;
    wallClockMillis() = int64_t(std::mktime(&tm)) * 1000;
    fnd::setWallClock(&wallClock);
}

// Takes record from a fed input the test holds (none opens while `inputOpens` is false) into
// files that take at most `outputLimit` bytes (a full disk).
struct FedTakes
{
    std::shared_ptr<audio::FedCaptureSource> input;
    bool inputOpens = true;
    size_t outputLimit = SIZE_MAX;

    audio::Recorder::Io io()
    {
        audio::Recorder::Io io;
        io.openSource =
            [this](
                const audio::AudioFormat& f) -> fnd::Result<std::shared_ptr<audio::CaptureSource>> {
            if (!inputOpens)
                return fnd::Result<std::shared_ptr<audio::CaptureSource>>::failure("none");
            input = std::make_shared<audio::FedCaptureSource>(f);
            return std::shared_ptr<audio::CaptureSource>(input);
        };
        io.openOutput = [this](const std::string& path) {
            auto file = media::AdtsStreamWriter::fileOutput(path);
            if (!file || outputLimit == SIZE_MAX) return file;
            auto left = std::make_shared<size_t>(outputLimit);
            return fnd::Result<media::AdtsStreamWriter::Output>(
                [out = file.value(), left](const uint8_t* d, size_t n) {
                    if (n > *left) return fnd::Status::failure("No space left on device");
                    *left -= n;
                    return out(d, n);
                });
        };
        return io;
    }
    // One second of a loud left channel (−6 dBFS RMS) and a silent right one.
    void feedSecond()
    {
        std::vector<float> pcm(12000 * 2, 0.0f);
        for (size_t i = 0; i < 12000; ++i)
            pcm[i * 2] = 0.7f * float(std::sin(2 * M_PI * 440 * double(i) / 12000));
        input->feed(pcm.data(), 12000);
    }
    // Feeds a second at a time, each once the recorder's encoder has taken the one before,
    // until ended() holds: a full disk ends a take within a few seconds. Real time bounds
    // every wait, generously. False when the take did not end.
    bool feedUntil(const std::function<bool()>& ended, const audio::Recorder& recorder)
    {
        for (int64_t fed = 12000; fed <= 20 * 12000 && !ended(); fed += 12000) {
            feedSecond();
            if (!runMainQueueUntil([&] { return ended() || recorder.framesEncoded() >= fed; }))
                return false;
        }
        return runMainQueueUntil(ended);
    }
};

} // namespace recordingtest
