/*
 * Opens and closes one SDL audio device at a time, pairing each open device with one reference on
 * SDL's audio subsystem. A successful open keeps that reference until the matching close gives it
 * back. A failed open returns a message prefixed with the direction and leaves no reference
 * behind.
 */
#include "audio/device/SdlAudio.h"

#include <SDL.h>

#include <algorithm>

namespace audio {

fnd::Result<SdlAudioDevice> openSdlAudio(const AudioFormat& format, int bufferFrames, bool capture,
                                         void (*callback)(void*, uint8_t*, int), void* user)
{
    using R = fnd::Result<SdlAudioDevice>;
    const std::string what = capture ? "sound input: " : "sound output: ";
    if (!format.valid()) return R::failure(what + "unusable format");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return R::failure(what + SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.sampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(format.channels);
    // SDL's field is 16 bits wide, so the clamp also keeps the cast from wrapping: a request for
    // 100000 frames becomes 4096.
    want.samples = static_cast<Uint16>(std::clamp(bufferFrames, 64, 4096));
    want.callback = callback;
    want.userdata = user;
    SDL_AudioSpec have{};
    SdlAudioDevice d;
    d.id = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
    if (d.id == 0) {
        // Copied before the quit, which may change the buffer SDL_GetError points into.
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return R::failure(what + why);
    }
    d.bufferFrames = have.samples;
    if (const char* name = SDL_GetCurrentAudioDriver()) d.driver = name;
    return R(std::move(d));
}

void closeSdlAudio(uint32_t id)
{
    if (id == 0) return;
    SDL_CloseAudioDevice(id); // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace audio
