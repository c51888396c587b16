#pragma once

#include "Model/VxFileModel.h"

#include <cstdint>
#include <memory>

namespace audio {
class Engine;
class FaderNode;
class FilePlayerNode;
class MixerNode;
class OutputDevice;
class PannerNode;
class ReverbNode;
} // namespace audio

// Plays one library item through the node-graph engine (player, fader, panner, sub-mixer, main
// mixer) with its volume, pan and fades, from a position of its timeline. One shared instance
// serves the app, so starting an item ends the one before. Main thread only.
class VxAudioGraphPlayer
{
public:
    static VxAudioGraphPlayer& shared();
    // An instance of its own (tests), sounding through `device` or the shared output.
    explicit VxAudioGraphPlayer(std::shared_ptr<audio::OutputDevice> device = nullptr);
    ~VxAudioGraphPlayer();
    VxAudioGraphPlayer(const VxAudioGraphPlayer&) = delete;
    VxAudioGraphPlayer& operator=(const VxAudioGraphPlayer&) = delete;

    // Marks the player busy, silences the shared platform player and starts the item on the
    // main queue in a later turn; a stop() before then cancels the start.
    void playAudio(const VxFileModelPtr& item, double playPos);
    // Builds and starts at once; true when playback started.
    bool doPlayAudio(const VxFileModelPtr& item, double playPos);
    void stop();
    void resetEngine();
    // Stores the volume in the held item and applies it live (player and main mixer).
    void setVolume(double volume);

    bool inProgressing = false;
    std::unique_ptr<audio::Engine> engine;
    std::shared_ptr<audio::MixerNode> mixer;
    std::shared_ptr<audio::MixerNode> subMixer;
    std::shared_ptr<audio::FilePlayerNode> player;
    std::shared_ptr<audio::PannerNode> panner;
    std::shared_ptr<audio::FaderNode> fader;
    std::shared_ptr<audio::ReverbNode> reverb; // never made by this player
    VxFileModelPtr fileModel;

private:
    bool createAudioGraphNotes(const VxFileModel& item);

    std::shared_ptr<audio::OutputDevice> device;
    uint64_t startGeneration = 0; // a deferred start runs only while it is the latest request
};
