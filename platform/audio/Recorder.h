#pragma once

#include "audio/AudioFormat.h"
#include "audio/capture/CaptureSource.h"
#include "foundation/Result.h"
#include "media/AdtsStreamWriter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace audio {

class Recorder;

enum class RecorderFormat
{
    Aac, // an ADTS stream
};

struct RecorderSettings
{
    RecorderFormat format = RecorderFormat::Aac;
    int sampleRate = 12000;
    int channels = 2;
    int quality = 96; // 0 (min) ... 127 (max)
};

// Told how a take went. Every call arrives on the main queue.
class RecorderDelegate
{
public:
    virtual ~RecorderDelegate() = default;
    // After stop(): the take is complete in its file.
    virtual void audioRecorderDidFinishRecording(Recorder&, bool /*successfully*/) {}
    // Writing failed (a full disk): the take ended; what was written stays.
    virtual void audioRecorderEncodeErrorDidOccur(Recorder&, const std::string& /*error*/) {}
    // The input went away: the take ended; what was written stays.
    virtual void audioRecorderBeginInterruption(Recorder&) {}
    virtual void audioRecorderEndInterruption(Recorder&, uint64_t /*options*/) {}
};

// Records one take from the sound input into an AAC file. The capture source's ring feeds an
// encoder thread, which writes the file in place and flushes it at least twice a second, so a
// killed process leaves a playable file of nearly everything recorded. Main thread only,
// except where said.
class Recorder : public std::enable_shared_from_this<Recorder>
{
public:
    using SourceOpener =
        std::function<fnd::Result<std::shared_ptr<CaptureSource>>(const AudioFormat&)>;
    using OutputOpener =
        std::function<fnd::Result<media::AdtsStreamWriter::Output>(const std::string& path)>;

    // Where takes come from and go: by default the machine's sound input and the file itself.
    struct Io
    {
        SourceOpener openSource;
        OutputOpener openOutput;
    };
    // What new recorders use; an empty opener restores its default. Tests.
    static void setDefaultIo(Io io);

    static fnd::Result<std::shared_ptr<Recorder>> make(const std::string& path,
                                                       RecorderSettings settings);
    static fnd::Result<std::shared_ptr<Recorder>> make(const std::string& path,
                                                       RecorderSettings settings, Io io);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    const std::string& path() const { return file; }
    const RecorderSettings& settings() const { return config; }

    // Creates the file and the encoder; record() does it when not done.
    bool prepareToRecord();
    // False when the input cannot be opened or the file cannot be made. A recorder takes
    // one take: after stop() it records no more.
    bool record();
    // Ends the take: the rest of the input is encoded and the file completed.
    void stop();
    bool isRecording() const;
    // Seconds of input taken since record().
    double currentTime() const;
    // Removes the file; not while recording.
    bool deleteRecording();

    void setMeteringEnabled(bool on) { metering = on; }
    bool isMeteringEnabled() const { return metering; }
    // Takes the levels of what arrived since the previous update.
    void updateMeters();
    // dBFS of that stretch, RMS and peak; −160 for silence or with metering off.
    float averagePower(int channel) const;
    float peakPower(int channel) const;

    std::weak_ptr<RecorderDelegate> delegate;

    // Any thread. Frames the input dropped because the encoder fell behind.
    int64_t droppedFrames() const;
    // Seconds the encoder thread spent encoding and writing.
    double encoderBusySeconds() const { return busyNanos.load() / 1e9; }
    int64_t framesEncoded() const { return encoded.load(); }

    struct Key
    {
    };
    Recorder(Key, std::string path, RecorderSettings settings, Io io);

private:
    enum class State
    {
        Idle,
        Recording,
        Ended,
    };
    enum class Ending
    {
        None,
        Stopped,
        WriteFailed,
        InputLost,
    };

    void encodeLoop();
    // Reads what the ring holds into the encoder; false once writing failed.
    bool drainRing();
    void endOnEncoderThread(Ending why, std::string message);
    // Main thread: a take the encoder thread ended.
    void takeEnded();
    void joinEncoder();

    std::string file;
    RecorderSettings config;
    Io io;
    State state = State::Idle;
    bool metering = false;
    std::unique_ptr<media::AdtsStreamWriter> writer;
    std::shared_ptr<CaptureSource> source;
    int64_t capturedAtStart = 0;

    std::thread encoder;
    std::mutex wakeMutex;
    std::condition_variable wake;
    std::atomic<bool> stopAsked{false};
    std::atomic<Ending> ending{Ending::None};
    std::string endMessage; // written by the encoder thread before `ending`
    std::atomic<int64_t> busyNanos{0};
    std::atomic<int64_t> encoded{0};
    std::vector<float> chunk; // encoder thread
    bool reported = false;    // a take the encoder ended was reported
};

} // namespace audio
