/*
 * Keeps the category, options and active flag the app asks for, and logs each change without
 * configuring any device. Two questions do reach the sound system: the current output comes from
 * the server's default sink, and record permission from a trial opening of the input.
 */
#include "audio/device/AudioSession.h"

#include "audio/device/CaptureDevice.h"
#include "audio/device/SoundServer.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"

namespace audio {

AudioSession& AudioSession::shared()
{
    // Never destroyed, so code that runs during exit can still use it.
    static AudioSession* session = new AudioSession();
    return *session;
}

const char* sessionCategoryName(SessionCategory c)
{
    switch (c) {
    case SessionCategory::Ambient:
        return "ambient";
    case SessionCategory::SoloAmbient:
        return "solo ambient";
    case SessionCategory::Playback:
        return "playback";
    case SessionCategory::Record:
        return "record";
    case SessionCategory::PlayAndRecord:
        return "play and record";
    }
    return "unknown";
}

fnd::Status AudioSession::setCategory(SessionCategory c, uint64_t options)
{
    cat = c;
    opts = options;
    fnd::log(std::string("audio session: category ") + sessionCategoryName(c) + " options " +
             std::to_string(options));
    return fnd::Status::success();
}

fnd::Status AudioSession::setActive(bool on)
{
    // A set failure blocks only activation; deactivating still succeeds. On failure the active
    // flag and the count stay as they were.
    if (on && activationFailure) {
        fnd::log("audio session: activation failed: " + *activationFailure);
        return fnd::Status::failure(*activationFailure);
    }
    active = on;
    // Counts each successful activation, also when the session was already active.
    if (on) ++activationCount;
    fnd::log(std::string("audio session: ") + (on ? "active" : "inactive"));
    return fnd::Status::success();
}

std::vector<SessionPort> AudioSession::currentOutputs() const
{
    auto sink = queryDefaultSink();
    if (!sink) return {{"Speaker", "Speaker"}};
    return {sessionPortFor(*sink)};
}

void AudioSession::requestRecordPermission(std::function<void(bool)> answer)
{
    if (!answer) return;
    CaptureDevice::Options o;
    o.format = {12000, 2};
    // Opened only to see whether it works: it is never started, and it closes when this function
    // returns. Only the yes or no travels to the queue, and a failed opening is answered with
    // false.
    auto input = CaptureDevice::open(o);
    if (!input) fnd::log("audio session: no sound input: " + input.message());
    fnd::mainQueue().async([answer = std::move(answer), granted = input.ok()] { answer(granted); });
}

void AudioSession::failActivation(std::optional<std::string> reason)
{
    activationFailure = std::move(reason);
}

} // namespace audio
