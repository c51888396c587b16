/*
 * Captures one take and encodes it to AAC on a thread of its own. The main thread moves the state
 * from Idle to Recording to Ended; the source fills a ring, and encodeLoop() drains it into the
 * writer until a stop is asked, the input is lost or writing fails. The encoder thread leaves the
 * outcome in `ending` and `endMessage`. The main thread reports it, from stop() for a take that
 * ended as asked and from takeEnded() otherwise, through main queue calls that hold the recorder
 * weakly.
 */
#include "audio/Recorder.h"

#include "audio/device/CaptureDevice.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"

#include <chrono>
#include <filesystem>

namespace audio {

namespace {

constexpr double kFlushSeconds = 0.5;
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr int64_t kChunkFrames = 2048;

// Fills only the openers left empty, so a test can replace the input and keep the real file
// output, or the reverse.
Recorder::Io defaultsOf(Recorder::Io io)
{
    if (!io.openSource)
        io.openSource = [](const AudioFormat& f) -> fnd::Result<std::shared_ptr<CaptureSource>> {
            CaptureDevice::Options o;
            o.format = f;
            auto device = CaptureDevice::open(o);
            if (!device)
                return fnd::Result<std::shared_ptr<CaptureSource>>::failure(device.message());
            return std::shared_ptr<CaptureSource>(device.value());
        };
    if (!io.openOutput) io.openOutput = &media::AdtsStreamWriter::fileOutput;
    return io;
}

Recorder::Io& defaultIo()
{
    static Recorder::Io io = defaultsOf({});
    return io;
}

} // namespace

// Affects recorders made afterwards: make() hands each its own copy of the openers.
void Recorder::setDefaultIo(Io io)
{
    defaultIo() = defaultsOf(std::move(io));
}

fnd::Result<std::shared_ptr<Recorder>> Recorder::make(const std::string& path,
                                                      RecorderSettings settings)
{
    return make(path, settings, defaultIo());
}

fnd::Result<std::shared_ptr<Recorder>> Recorder::make(const std::string& path,
                                                      RecorderSettings settings, Io io)
{
    using R = fnd::Result<std::shared_ptr<Recorder>>;
    if (path.empty()) return R::failure("recorder: no file");
    if (settings.format != RecorderFormat::Aac) return R::failure("recorder: unknown format");
    if (settings.sampleRate < 7350 || settings.sampleRate > 96000 || settings.channels < 1 ||
        settings.channels > 2)
        return R::failure("recorder: AAC takes 7350 to 96000 Hz and one or two channels");
    // Owned by a shared_ptr from the start, which weak_from_this() needs for the posted calls.
    return std::make_shared<Recorder>(Key{}, path, settings, defaultsOf(std::move(io)));
}

Recorder::Recorder(Key, std::string path, RecorderSettings settings, Io io)
    : file(std::move(path)), config(settings), io(std::move(io))
{
}

// Reports nothing, unlike stop(): the weak pointers to this recorder no longer lock. The encoder
// thread must still be joined, because destroying a joinable std::thread terminates the process.
Recorder::~Recorder()
{
    if (source) source->stop();
    stopAsked.store(true);
    wake.notify_all();
    if (encoder.joinable()) encoder.join();
}

bool Recorder::prepareToRecord()
{
    // An existing writer is kept, so record() after an explicit prepare, or a second record()
    // after the input failed to open, does not open the file again.
    if (writer) return true;
    if (state != State::Idle) return false;
    auto out = io.openOutput(file);
    if (!out) {
        fnd::log("recorder: " + out.message());
        return false;
    }
    auto made = media::AdtsStreamWriter::create(
        std::move(out.value()), {config.sampleRate, config.channels, config.quality});
    if (!made) {
        fnd::log("recorder: " + made.message());
        return false;
    }
    writer = std::move(made.value());
    return true;
}

bool Recorder::record()
{
    // False when the encoder thread has ended the take but takeEnded() has not yet run to move the
    // state on.
    if (state == State::Recording) return isRecording();
    if (state == State::Ended || !prepareToRecord()) return false;
    const AudioFormat format{double(config.sampleRate), config.channels};
    auto opened = io.openSource(format);
    if (!opened) {
        fnd::log("recorder: " + opened.message());
        return false;
    }
    // Samples go from the ring to the writer unconverted, so the source must match the rate and
    // channels the writer was created with.
    if (!opened.value() || !(opened.value()->format() == format)) {
        fnd::log("recorder: the input does not deliver the take's format");
        return false;
    }
    source = opened.value();
    // The ring is read in frames but the buffer holds samples: stereo needs 2048 * 2 = 4096
    // floats. It is sized before the thread that uses it starts.
    chunk.assign(static_cast<size_t>(kChunkFrames) * config.channels, 0.0f);
    // currentTime() counts from here, whatever the ring's counter already holds.
    capturedAtStart = source->ring().framesCaptured();
    state = State::Recording;
    encoder = std::thread([this] { encodeLoop(); });
    source->start();
    return true;
}

void Recorder::stop()
{
    if (state != State::Recording) return;
    state = State::Ended;
    // The source stops before joinEncoder() sets stopAsked, so the encoder's last drain comes
    // after the capture has ended and includes its tail.
    source->stop();
    joinEncoder();
    // The thread is joined, so `ending` is final. If the input was lost or a write failed, even
    // during the last drain, the take is reported that way and not as finished.
    if (ending.load() != Ending::Stopped) return takeEnded();
    std::weak_ptr<Recorder> weak = weak_from_this();
    fnd::mainQueue().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate.lock()) d->audioRecorderDidFinishRecording(*self, true);
    });
}

bool Recorder::isRecording() const
{
    return state == State::Recording && ending.load() == Ending::None;
}

double Recorder::currentTime() const
{
    if (!source || state == State::Idle) return 0;
    // At 12000 Hz, 30000 frames past the start are 2.5 seconds.
    return double(source->ring().framesCaptured() - capturedAtStart) / config.sampleRate;
}

bool Recorder::deleteRecording()
{
    if (isRecording()) return false;
    // The encoder ended the take by itself and the main queue has not handled that yet; stop()
    // joins the thread and reports the take before the file is removed.
    if (state == State::Recording) stop();
    std::error_code ec;
    return std::filesystem::remove(file, ec);
}

void Recorder::updateMeters()
{
    if (metering && source) source->ring().meter().update();
}

float Recorder::averagePower(int channel) const
{
    if (!metering || !source) return LevelMeter::kSilenceDb;
    return source->ring().meter().averagePower(channel);
}

float Recorder::peakPower(int channel) const
{
    if (!metering || !source) return LevelMeter::kSilenceDb;
    return source->ring().meter().peakPower(channel);
}

int64_t Recorder::droppedFrames() const
{
    return source ? source->ring().overruns() : 0;
}

void Recorder::joinEncoder()
{
    stopAsked.store(true);
    {
        // Taking the lock for a moment closes the gap between the encoder's test of stopAsked and
        // its going to sleep. A notify falling into that gap would be missed, and the encoder
        // would sleep out its poll interval.
        std::lock_guard lock(wakeMutex);
    }
    wake.notify_all();
    if (encoder.joinable()) encoder.join();
}

bool Recorder::drainRing()
{
    CaptureRing& ring = source->ring();
    for (;;) {
        const int64_t n = ring.read(chunk.data(), kChunkFrames);
        if (n <= 0) return true;
        // The encoder's real work: the machine's clock, whichever clock the app follows.
        const auto began = std::chrono::steady_clock::now();
        fnd::Status s = writer->write(chunk.data(), n);
        busyNanos.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - began)
                                .count());
        if (!s) {
            endMessage = s.message();
            return false;
        }
        encoded.fetch_add(n);
    }
}

void Recorder::encodeLoop()
{
    double lastFlush = fnd::now();
    for (;;) {
        // Both flags are read before draining, so the pass that finishes the file has first
        // emptied the ring after the end was seen. A stop that arrives during the drain is handled
        // on the next pass.
        const bool stopping = stopAsked.load();
        const bool lost = !stopping && source->lost();
        if (!drainRing()) return endOnEncoderThread(Ending::WriteFailed, endMessage);
        if (stopping || lost) {
            fnd::Status s = writer->finish();
            if (!s) return endOnEncoderThread(Ending::WriteFailed, s.message());
            return endOnEncoderThread(lost ? Ending::InputLost : Ending::Stopped, {});
        }
        if (fnd::now() - lastFlush >= kFlushSeconds) {
            if (fnd::Status s = writer->flush(); !s)
                return endOnEncoderThread(Ending::WriteFailed, s.message());
            lastFlush = fnd::now();
        }
        std::unique_lock lock(wakeMutex);
        // Nothing signals new audio, so the timeout is what brings the thread back to the ring; a
        // stop cuts the wait short.
        wake.wait_for(lock, kPollInterval, [this] { return stopAsked.load(); });
    }
}

void Recorder::endOnEncoderThread(Ending why, std::string message)
{
    endMessage = std::move(message);
    ending.store(why);
    if (why == Ending::Stopped || stopAsked.load()) return; // stop() reports it
    std::weak_ptr<Recorder> weak = weak_from_this();
    fnd::mainQueue().async([weak] {
        if (auto self = weak.lock()) self->takeEnded();
    });
}

void Recorder::takeEnded()
{
    // One take can get here twice: from the call the encoder thread posted, and from a stop() made
    // before that call ran. Only the first reports.
    if (reported) return;
    reported = true;
    state = State::Ended;
    if (source) source->stop();
    joinEncoder();
    const Ending why = ending.load();
    fnd::log(why == Ending::InputLost ? "recorder: the input went away"
                                      : "recorder: " + endMessage);
    std::weak_ptr<Recorder> weak = weak_from_this();
    std::string message = endMessage;
    fnd::mainQueue().async([weak, why, message] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (!d) return;
        if (why == Ending::InputLost)
            d->audioRecorderBeginInterruption(*self);
        else
            d->audioRecorderEncodeErrorDidOccur(*self, message);
    });
}

} // namespace audio
