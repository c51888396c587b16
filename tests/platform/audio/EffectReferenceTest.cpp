// The effects against a stored render of a known signal through every preset: faster code
// must sound the same (within -90 dBFS).
#include "NodeTestRig.h"

#include "audio/nodes/DelayNode.h"
#include "audio/nodes/DistortionNode.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/EqualizerNode.h"
#include "audio/nodes/FaderNode.h"
#include "audio/nodes/PannerNode.h"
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

const std::string referencePath =
    std::string(TEMBRIX_SOURCE_DIR) + "/tests/platform/audio/effect-reference.f32";

// Two tones, a chirp of clicks and some noise, loud enough to drive the shapers.
std::vector<float> signal(int64_t frames)
{
    std::vector<float> v(size_t(frames) * 2);
    uint32_t seed = 12345;
    for (int64_t i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float(seed >> 8) / float(1 << 24) - 0.5f) * 0.1f;
        const double t = double(i) / kRate;
        const float tones =
            float(0.5 * std::sin(2 * M_PI * 220 * t) + 0.3 * std::sin(2 * M_PI * 3150 * t));
        const float click = (i % 5000 == 0) ? 0.9f : 0.0f;
        v[size_t(2 * i)] = tones + noise + click;
        v[size_t(2 * i + 1)] = 0.8f * tones - noise;
    }
    return v;
}

using Chain = std::vector<std::shared_ptr<Node>>;

struct Render
{
    std::string name;
    int64_t frames;
    std::function<Chain()> make;
};

// The equaliser's bands in one node, as the app builds them, or each band a node of its own.
enum class Bands
{
    OneNode,
    NodeEach,
};

// Ten bands as a graphic equaliser lays them out, cut and boosted.
Chain equaliser(Bands layout)
{
    constexpr float bands[10][3] = {{32, 16, 3.2f},     {64, 16, 1.7f},    {125, 32, 6},
                                    {250, 64, -2.4f},   {500, 128, -4.9f}, {1000, 128, -4.9f},
                                    {2000, 200, -2.4f}, {4000, 500, 12},   {8000, 1000, 0.8f},
                                    {16000, 4000, 2.4f}};
    std::vector<std::shared_ptr<EqBandNode>> each;
    for (const auto& b : bands)
        each.push_back(EqBandNode::make(b[0], b[1], b[2]));
    if (layout == Bands::OneNode) return {EqualizerNode::make(each)};
    return Chain(each.begin(), each.end());
}

std::shared_ptr<DelayNode> delay(float seconds, float feedback, float mix)
{
    auto d = DelayNode::make();
    d->setDelayTime(seconds);
    d->setFeedback(feedback);
    d->setWetDryMix(mix);
    return d;
}

// Faders that start silent fade in and out again, as a clip's fades do; the automation is
// laid once the fader knows its rate.
std::shared_ptr<FaderNode> fades()
{
    return FaderNode::make(0);
}

void startFades(const Chain& chain)
{
    for (const auto& n : chain)
        if (auto f = std::dynamic_pointer_cast<FaderNode>(n); f && f->gain() == 0)
            f->scheduleAutomation({{1, 0, 0.2}, {0, 0.45, 0.2}}, AudioTime{0, kRate});
}

std::vector<Render> renders(Bands layout)
{
    std::vector<Render> all;
    for (int p = 0; p < DistortionNode::PresetCount; ++p)
        all.push_back({"distortion " + std::to_string(p), 16384, [p] {
                           auto d = DistortionNode::make(70, -3);
                           d->loadFactoryPreset(p);
                           return Chain{d};
                       }});
    for (int p = 0; p < ReverbNode::PresetCount; ++p)
        all.push_back({"reverb " + std::to_string(p), 32768, [p] {
                           auto r = ReverbNode::make(60);
                           r->loadFactoryPreset(p);
                           return Chain{r};
                       }});
    all.push_back({"equaliser", 32768, [layout] { return equaliser(layout); }});
    all.push_back({"delay", 32768, [] { return Chain{delay(0.3f, 50, 100)}; }});
    all.push_back({"short delay", 16384, [] { return Chain{delay(0.004f, -85, 40)}; }});
    all.push_back({"pan right", 8192, [] { return Chain{PannerNode::make(0.3f)}; }});
    all.push_back({"pan left", 8192, [] { return Chain{PannerNode::make(-0.7f)}; }});
    all.push_back({"fader", 16384, [] { return Chain{FaderNode::make(0.5f)}; }});
    all.push_back({"fades", 32768, [] { return Chain{fades()}; }});
    // A clip's whole chain, as the app builds it.
    all.push_back({"full chain", 32768, [layout] {
                       Chain c{fades(), delay(0.3f, 50, 100)};
                       for (auto& band : equaliser(layout))
                           c.push_back(band);
                       c.push_back(PannerNode::make(0.3f));
                       auto d = DistortionNode::make(50, -6);
                       d->loadFactoryPreset(9);
                       c.push_back(d);
                       auto r = ReverbNode::make(50);
                       r->loadFactoryPreset(4);
                       c.push_back(r);
                       return c;
                   }});
    return all;
}

// Every render, each frame of `kEvery`.
std::vector<float> renderAllKept(int block, Bands layout)
{
    std::vector<float> kept;
    for (const Render& r : renders(layout)) {
        const Chain chain = r.make();
        ChainRig rig(signal(r.frames), chain);
        startFades(chain);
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
        const auto kept = renderAllKept(4096, Bands::OneNode);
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
    for (Bands layout : {Bands::OneNode, Bands::NodeEach}) {
        const char* bands = layout == Bands::OneNode ? "bands in one node" : "a node per band";
        for (int block : {4096, 1234, 64}) {
            const auto kept = renderAllKept(block, layout);
            ASSERT_EQ(kept.size(), reference.size()) << block;
            size_t at = 0;
            for (const Render& r : renders(layout)) {
                double worst = 0;
                for (int64_t i = 0; i < r.frames; i += kEvery, at += 2)
                    worst = std::max({worst, double(std::abs(kept[at] - reference[at])),
                                      double(std::abs(kept[at + 1] - reference[at + 1]))});
                EXPECT_LT(worst, std::pow(10.0, -90.0 / 20))
                    << r.name << ", blocks of " << block << ", " << bands;
            }
        }
    }
}
