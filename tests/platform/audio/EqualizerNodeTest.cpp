/*
 * Holds EqualizerNode, which runs many bands in one node, to the sound of the same bands chained
 * as separate nodes. ChainRig renders both forms and the results are compared, within a small
 * tolerance against the chain and exactly between block sizes. The bands are shared objects, so a
 * test can keep them and change gains while the equalizer plays.
 */
#include "audio/nodes/EqualizerNode.h"
#include "NodeTestRig.h"
#include "audio/nodes/EqBandNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace audio;
using namespace audiotest;

namespace {

using Chain = std::vector<std::shared_ptr<Node>>;

// Builds one band per gain, an octave apart from 62.5 Hz, each 0.8 times its frequency wide. Index
// 4, for example, gives 62.5 * 16 = 1000 Hz with a width of 800 Hz.
std::vector<std::shared_ptr<EqBandNode>> bands(const std::vector<float>& gains)
{
    std::vector<std::shared_ptr<EqBandNode>> b;
    for (size_t i = 0; i < gains.size(); ++i)
        b.push_back(EqBandNode::make(62.5f * float(1 << i), 50.0f * float(1 << i), gains[i]));
    return b;
}

// Returns the largest difference between samples. Unequal lengths start it at 1e9, so a short or
// empty render fails the caller's tolerance instead of passing on the part that matches.
double worstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = a.size() == b.size() ? 0 : 1e9;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, double(std::abs(a[i] - b[i])));
    return worst;
}

} // namespace

TEST(Equalizer, SoundsAsItsBandsDoAsNodesOfTheirOwn)
{
    // Mono, stereo and an odd channel count; flat bands among the others are skipped.
    auto in = sine(440, 44100, 20000, 1, 0.4f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] += 0.3f * float(std::sin(0.37 * double(i)));
    for (int channels : {1, 2, 3}) {
        // Each further channel is 0.2 quieter (1.0, 0.8, 0.6), so swapped or mixed channels show
        // up in the comparison.
        std::vector<float> signal;
        for (float s : in)
            for (int c = 0; c < channels; ++c)
                signal.push_back(s * (1.0f - 0.2f * float(c)));
        const std::vector<float> gains = {6, 0, -9, 3, 0, 12, -4};
        auto each = bands(gains);
        ChainRig separate(signal, Chain(each.begin(), each.end()), {44100, channels});
        // This side gets bands of its own, because those in `each` already belong to the other
        // rig.
        ChainRig together(signal, {EqualizerNode::make(bands(gains))}, {44100, channels});
        EXPECT_LT(worstDifference(together.render(20000, 1234), separate.render(20000, 1234)), 1e-5)
            << channels << " channels";
    }
}

TEST(Equalizer, FollowsBandsSetWhilePlayingAndIsBitExactWhenFlat)
{
    auto in = sine(1000, 44100, 8192);
    auto b = bands({0, 0, 0, 0, 0});
    auto eq = EqualizerNode::make(b);
    ChainRig rig(in, {eq});
    EXPECT_EQ(rig.render(4096), std::vector<float>(in.begin(), in.begin() + 8192))
        << "flat bands pass the signal as it is";

    // b still points at the bands inside eq, so the new gain takes effect with the next render.
    b[4]->setGain(-12); // 1 kHz
    const auto cut = rig.render(4096);
    // -12 dB is a factor of about 0.25. The limit of 0.5 leaves room for the start of the block,
    // where the filter is still settling.
    EXPECT_LT(rms(cut), 0.5 * rms(std::vector<float>(in.begin() + 8192, in.end())));
}

TEST(Equalizer, GivesTheSameSamplesWhateverTheBlockSize)
{
    // Long slices run the bands two to a vector, slices of three frames one by one.
    auto in = sine(440, 44100, 20000, 2, 0.4f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] += 0.3f * float(std::sin(0.37 * double(i)));
    // Without the flat bands the lists leave five and nine, both odd, so pairing always has one
    // band left over.
    for (const std::vector<float>& gains : {std::vector<float>{6, 0, -9, 3, 0, 12, -4},
                                            std::vector<float>{3, -2, 6, 1, -8, 2, 4, 0, 5, -3}}) {
        ChainRig once(in, {EqualizerNode::make(bands(gains))});
        const auto whole = once.render(20000, 4096);
        for (int block : {1234, 3}) {
            ChainRig rig(in, {EqualizerNode::make(bands(gains))});
            // Filter state carries over from block to block, so the match must be exact: 20000
            // frames in threes end with a slice of two.
            EXPECT_EQ(rig.render(20000, block), whole)
                << gains.size() << " bands, blocks of " << block;
        }
    }
}
