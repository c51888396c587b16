// Volume and pan changes while playing move over one render block, not in one step.
#include "NodeTestRig.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"

#include <gtest/gtest.h>

#include <functional>

using namespace audio;
using namespace audiotest;

namespace {

// Each render call below asks for exactly one block, so a change made between two calls has the
// whole next block to ramp in.
constexpr int kBlock = 256;

} // namespace

// For each change, three blocks are rendered: one steady at the old level, one that ramps, and one
// that must begin at the new level.
TEST(GainRamp, LiveVolumeAndPanChangesRampOverOneBlock)
{
    struct Case
    {
        const char* name;
        int channel;         // the channel that changes
        float before, after; // its level for a constant 1.0 input
    };
    auto mixer = MixerNode::make(0.5f);
    auto panner = PannerNode::make(0.0f);
    // Empty until the rig has made its player. The changes capture the variable by reference, so
    // they must not run before it is assigned.
    std::shared_ptr<FilePlayerNode> source;
    const std::function<void()> changes[] = {
        [&] { source->setVolume(0.25f); },
        [&] { mixer->setVolume(1.0f); },
        [&] { panner->setPan(0.5f); },
        [&] { panner->setPan(0.0f); },
    };
    // Case k belongs to changes[k], and the changes add up, so each `before` is the previous
    // `after`. With volume 0.25 and mixer 1.0, a pan of 0.5 halves the left side from 0.25 to
    // 0.125.
    const Case cases[] = {
        {"player volume", 0, 0.5f, 0.125f},
        {"mixer volume", 1, 0.125f, 0.25f},
        {"pan to the right", 0, 0.25f, 0.125f},
        {"pan back to the centre", 0, 0.125f, 0.25f},
    };
    ChainRig rig(std::vector<float>(2 * 44100, 1.0f), {panner, mixer});
    source = rig.source;
    rig.render(kBlock, kBlock); // first block: the gains set before playback hold at once
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        auto before = channel(rig.render(kBlock, kBlock), 2, c.channel);
        EXPECT_FLOAT_EQ(before.front(), c.before) << c.name;
        EXPECT_FLOAT_EQ(before.back(), c.before) << c.name;
        changes[k]();
        auto ramp = channel(rig.render(kBlock, kBlock), 2, c.channel);
        // For the player volume this is (0.125 - 0.5) / 256, about -0.00146 a frame. The first
        // frame has already moved by one step, and the last lands exactly on the new level.
        const float step = (c.after - c.before) / kBlock;
        for (int i = 0; i < kBlock; ++i)
            ASSERT_NEAR(ramp[size_t(i)], c.before + step * float(i + 1), 1e-6f)
                << c.name << ", frame " << i;
        auto after = channel(rig.render(kBlock, kBlock), 2, c.channel);
        EXPECT_FLOAT_EQ(after.front(), c.after) << c.name;
    }
}
