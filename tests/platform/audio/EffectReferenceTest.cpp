// The effects against a stored render of a known signal through every preset: faster code
// must sound the same (within -90 dBFS).
#include "NodeTestRig.h"

#include "audio/nodes/DistortionNode.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/ReverbNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

using namespace audio;
using namespace audiotest;

namespace {

constexpr int kRate = 44100;
constexpr int kEvery = 16; // every 16th frame of each render is kept in the reference

const std::string referencePath = std::string(TEMBRIX_SOURCE_DIR) +
                                  "/tests/platform/audio/effect-reference.f32";

// Two tones, a chirp of clicks and some noise, loud enough to drive the shapers.
std::vector<float> signal(int64_t frames)
{
    std::vector<float> v(size_t(frames) * 2);
    uint32_t seed = 12345;
    for (int64_t i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float(seed >> 8) / float(1 << 24) - 0.5f) * 0.1f;
        const double t = double(i) / kRate;
        const float tones = float(0.5 * std::sin(2 * M_PI * 220 * t) + 0.3 * std::sin(2 * M_PI * 3150 * t));
        const float click = (i % 5000 == 0) ? 0.9f : 0.0f;
        v[size_t(2 * i)] = tones + noise + click;
        v[size_t(2 * i + 1)] = 0.8f * tones - noise;
    }
    return v;
}

struct Render
{
    std::string name;
    int64_t frames;
    std::function<std::shared_ptr<Node>()> make;
};

std::vector<Render> renders()
{
    std::vector<Render> all;
    for (int p = 0; p < DistortionNode::PresetCount; ++p)
        all.push_back({"distortion " + std::to_string(p), 16384, [p] {
                           auto d = DistortionNode::make(70, -3);
                           d->loadFactoryPreset(p);
                           return std::static_pointer_cast<Node>(d);
                       }});
    for (int p = 0; p < ReverbNode::PresetCount; ++p)
        all.push_back({"reverb " + std::to_string(p), 32768, [p] {
                           auto r = ReverbNode::make(60);
                           r->loadFactoryPreset(p);
                           return std::static_pointer_cast<Node>(r);
                       }});
    return all;
}

// Every render, each frame of `kEvery`.
std::vector<float> renderAllKept(int block)
{
    std::vector<float> kept;
    for (const Render& r : renders()) {
        ChainRig rig(signal(r.frames), {r.make()});
        const auto out = rig.render(r.frames, block);
        for (int64_t i = 0; i < r.frames; i += kEvery) {
            kept.push_back(out[size_t(2 * i)]);
            kept.push_back(out[size_t(2 * i + 1)]);
        }
    }
    return kept;
}

} // namespace

TEST(EffectReference, EveryPresetSoundsAsItsStoredRender)
{
    if (std::getenv("TEMBRIX_WRITE_EFFECT_REFERENCE")) {
        const auto kept = renderAllKept(4096);
        std::ofstream(referencePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(kept.data()), std::streamsize(kept.size() * 4));
        GTEST_SKIP() << "wrote " << referencePath;
    }
    std::ifstream in(referencePath, std::ios::binary);
    ASSERT_TRUE(in) << referencePath;
    std::vector<float> reference;
    in.seekg(0, std::ios::end);
    reference.resize(size_t(in.tellg()) / 4);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(reference.data()), std::streamsize(reference.size() * 4));

    // Odd block sizes too: the result must not depend on how the engine cuts the stream.
    for (int block : {4096, 1234, 64}) {
        const auto kept = renderAllKept(block);
        ASSERT_EQ(kept.size(), reference.size()) << block;
        size_t at = 0;
        for (const Render& r : renders()) {
            double worst = 0;
            for (int64_t i = 0; i < r.frames; i += kEvery, at += 2)
                worst = std::max({worst, double(std::abs(kept[at] - reference[at])),
                                  double(std::abs(kept[at + 1] - reference[at + 1]))});
            EXPECT_LT(worst, std::pow(10.0, -90.0 / 20)) << r.name << ", blocks of " << block;
        }
    }
}
