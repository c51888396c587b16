#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace audio {

// How the app means to use sound. There is no system arbiter on Linux: categories and
// activation are accepted and logged, so that callers follow the same steps everywhere.
enum class SessionCategory
{
    Ambient,
    SoloAmbient,
    Playback,
    Record,
    PlayAndRecord,
};

// Category options, combinable as raw bits.
namespace SessionOption {
inline constexpr uint64_t MixWithOthers = 1;
inline constexpr uint64_t DuckOthers = 2;
inline constexpr uint64_t AllowBluetooth = 4;
inline constexpr uint64_t DefaultToSpeaker = 8;
inline constexpr uint64_t AllowBluetoothA2DP = 32;
inline constexpr uint64_t AllowAirPlay = 64;
} // namespace SessionOption

struct SessionPort
{
    std::string portType; // "Speaker", "Headphones", "BluetoothA2DPOutput", "BluetoothHFP" ...
    std::string portName;
};

// The process-wide audio session. Main thread.
class AudioSession
{
public:
    static AudioSession& shared();

    fnd::Status setCategory(SessionCategory category, uint64_t options = 0);
    fnd::Status setActive(bool active);

    SessionCategory category() const { return cat; }
    uint64_t categoryOptions() const { return opts; }
    bool isActive() const { return active; }
    // The outputs sound goes to now, as the sound server reports its default output; a
    // speaker when no server answers. Only asks: the session is left as it is.
    std::vector<SessionPort> currentOutputs() const;
    // Whether the default sound input opens; the answer arrives on the main queue.
    void requestRecordPermission(std::function<void(bool granted)> answer);

    // Tests: activation fails with `reason` until cleared with nothing.
    void failActivation(std::optional<std::string> reason);
    int activations() const { return activationCount; }

private:
    SessionCategory cat = SessionCategory::SoloAmbient;
    uint64_t opts = 0;
    bool active = false;
    int activationCount = 0;
    std::optional<std::string> activationFailure;
};

const char* sessionCategoryName(SessionCategory category);

} // namespace audio
