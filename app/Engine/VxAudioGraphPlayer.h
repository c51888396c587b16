#pragma once

#include "Engine/VxAudioGraphBase.h"
#include "Model/VxFileModel.h"

#include <cstdint>
#include <memory>

namespace audio {
class OutputDevice;
} // namespace audio

// Plays one library item through the node-graph engine (player, fader, panner, sub-mixer, main
// mixer) with its volume, pan and fades, from a position of its timeline. One shared instance
// serves the app, so starting an item ends the one before. Main thread only.
class VxAudioGraphPlayer : public VxAudioGraphBase
{
public:
    static VxAudioGraphPlayer& shared();
    // An instance of its own (tests), sounding through `device` or the shared output.
    explicit VxAudioGraphPlayer(std::shared_ptr<audio::OutputDevice> device = nullptr);
    ~VxAudioGraphPlayer();

    // Marks the player busy, silences the shared platform player and starts the item on the
    // main queue in a later turn; a stop() before then cancels the start.
    void playAudio(const VxFileModelPtr& item, double playPos);
    // Builds and starts at once; true when playback started.
    bool doPlayAudio(const VxFileModelPtr& item, double playPos);
    void stop();
    void resetEngine();
    // Stores the volume in the held item and applies it live (player and main mixer).
    void setVolume(double volume);

    // The item's chain (into `mixer`, this player's own output mixer).
    ClipNodes nodes;
    VxFileModelPtr fileModel;

private:
    bool createAudioGraphNotes(const VxFileModel& item);

    uint64_t startGeneration = 0; // a deferred start runs only while it is the latest request
};
