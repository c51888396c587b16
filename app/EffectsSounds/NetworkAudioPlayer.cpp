/*
 * Streams a preview from the network: an HTTP transfer fills a byte pipe, and a fresh stream
 * player reads from it. States come back through stateDidChange, which records them and passes
 * them to the current listener. Both play and stop begin with disposeCurrent, so the old stream is
 * cut off before its model is dropped or replaced.
 */
#include "EffectsSounds/NetworkAudioPlayer.h"

#include "audio/device/AudioSession.h"
#include "foundation/Log.h"
#include "media/BytePipe.h"
#include "net/HttpSession.h"

NetworkAudioPlayer& NetworkAudioPlayer::shared()
{
    static NetworkAudioPlayer* player = new NetworkAudioPlayer(); // streams may outlive statics
    return *player;
}

NetworkAudioPlayer::NetworkAudioPlayer()
{
    auto& session = audio::AudioSession::shared();
    if (!session.setActive(true) || !session.setCategory(audio::SessionCategory::Playback))
        fnd::log("session active failed");
    audioPlayer = audio::StreamPlayer::make(output);
}

void NetworkAudioPlayer::disposeCurrent()
{
    // The callback is cleared before dispose, so no state that disposal causes can reach the
    // listener.
    if (audioPlayer) {
        audioPlayer->setOnStateChanged({});
        audioPlayer->dispose();
    }
    if (transfer) transfer->cancel();
    transfer.reset();
}

void NetworkAudioPlayer::play(const MusicModelPtr& model, StateChanged listener)
{
    disposeCurrent();
    musicModel.reset();
    audioPlayer = audio::StreamPlayer::make(output);
    stateChanged = nullptr;
    musicModel = model;
    const std::string url = model && model->musicSourceUrl ? *model->musicSourceUrl : "";
    fnd::log("musicModel.musicSourceUrl = " + url);
    stateChanged = std::move(listener);

    // An address the session refuses (empty, not http or https) ends the pipe at once, so
    // the listener hears error and stopped instead of waiting for ever.
    auto pipe = std::make_shared<media::BytePipe>();
    net::HttpRequest request;
    request.url = url;
    transfer = net::HttpSession::shared()->stream(
        std::move(request), [pipe](std::string_view chunk) { return pipe->offer(chunk); },
        [pipe](fnd::Result<net::HttpResponse> end) {
            if (end)
                pipe->finish();
            else
                pipe->fail(end.message());
        });
    // Weak, since the transfer's callbacks own the pipe and a strong pointer here would close a
    // cycle of owners.
    std::weak_ptr<net::HttpStream> weakTransfer = transfer;
    pipe->setOnSpace([weakTransfer] {
        if (auto t = weakTransfer.lock()) t->resume();
    });
    // Weak because the player itself stores this callback. The comparison drops states from a
    // player that a later play has replaced.
    std::weak_ptr<audio::StreamPlayer> weakPlayer = audioPlayer;
    audioPlayer->setOnStateChanged(
        [this, weakPlayer](audio::StreamState state, audio::StreamState previous) {
            if (weakPlayer.lock() == audioPlayer) stateDidChange(state, previous);
        });
    audioPlayer->play(pipe);
}

void NetworkAudioPlayer::stop()
{
    disposeCurrent();
    musicModel.reset();
}

void NetworkAudioPlayer::stateDidChange(audio::StreamState state, audio::StreamState previous)
{
    lastState = state;
    fnd::log(std::string("NetworkAudioPlayer state ") + audio::streamStateName(previous) + " -> " +
             audio::streamStateName(state));
    if (state == audio::StreamState::Error)
        fnd::log("NetworkAudioPlayer unexpected error: " + audioPlayer->errorText());
    // After stop, or when play was given a null model, musicModel is empty and no state is passed
    // on.
    if (stateChanged && musicModel) {
        auto listener = stateChanged; // the listener may start another preview
        listener(musicModel, previous, state);
    }
}
