#pragma once

#include "Model/MusicModel.h"

#include "audio/stream/StreamPlayer.h"

#include <functional>
#include <memory>

namespace net {
class HttpStream;
}

// The preview player of sound-library sources: streams a source's address and reports the
// stream's states to one listener. One preview at a time; a new one replaces the last. It
// does not stop the app's other players. Main thread only.
class NetworkAudioPlayer
{
public:
    using StateChanged = std::function<void(const MusicModelPtr& musicModel,
                                            audio::StreamState previous, audio::StreamState state)>;

    static NetworkAudioPlayer& shared();

    // Streams the model's musicSourceUrl from its start on a fresh player; the listener hears
    // its states while the model is current. An address that cannot be fetched reports error,
    // then stopped.
    void play(const MusicModelPtr& musicModel, StateChanged stateChanged);
    // Silences the current stream at once; its listener hears nothing more.
    void stop();

    std::shared_ptr<audio::StreamPlayer> audioPlayer;
    MusicModelPtr musicModel;
    audio::StreamState lastState = audio::StreamState::Ready;
    StateChanged stateChanged;
    // Where the preview sounds; the shared output when empty (tests give their own).
    std::shared_ptr<audio::OutputDevice> output;

private:
    NetworkAudioPlayer();
    void disposeCurrent();
    void stateDidChange(audio::StreamState state, audio::StreamState previous);

    std::shared_ptr<net::HttpStream> transfer;
};
