/*
 * Gives node tests a player, a chain of effects and an engine that are already connected and
 * playing once constructed, so a test only has to render.
 */
#pragma once

#include "support/audio/Fixtures.h"

#include <vector>

// Plays `samples` through a chain of effects into the main mixer of a manual engine.
struct ChainRig
{
    std::unique_ptr<audio::Engine> engine;
    std::shared_ptr<audio::FilePlayerNode> source;

    ChainRig(std::vector<float> samples, const std::vector<std::shared_ptr<audio::Node>>& chain,
             audio::AudioFormat f = {44100, 2}, int64_t at = 0)
        : engine(audiotest::manualEngine(f)), source(audiotest::player(std::move(samples), f))
    {
        engine->attach(source);
        // `end` is the node that feeds the next one. With an empty chain it remains the player,
        // which then goes straight into the main mixer.
        std::shared_ptr<audio::Node> end = source;
        for (const auto& n : chain) {
            engine->attach(n);
            (void)engine->connect(end, n);
            end = n;
        }
        (void)engine->connect(end, engine->mainMixer());
        (void)source->scheduleSegment(0, source->fileFrames(), audio::AudioTime{at, f.sampleRate});
        source->play();
    }
    std::vector<float> render(int64_t frames, int block = 4096)
    {
        // Each call goes on where the last one stopped, so tests can change a node between calls.
        return audiotest::renderAll(*engine, frames, block);
    }
};
