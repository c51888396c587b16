/*
 * Drives the effect tool view from a tap on its Apply button to the file on disk, then measures
 * the sound in that file. The fixture owns a temporary home and a UI harness; its applied() shows
 * the view, taps and advances the clock, and the tests read convertedFilePath and releaseFileModel
 * from the view it returns. The command builder is checked by itself, without a view or a clock.
 * Failure texts travel through a global hook into the HUD, so the hook has to be installed before
 * a tool runs.
 */
#include "Effects/VxEffectsItemView.h"

#include "Common/Widgets/VxCommonHud.h"
#include "EffectsFixtures.h"
#include "Engine/VxFfmpegUtils.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"
#include "support/media/MediaFixtures.h"
#include "support/ui/UiHarness.h"

#include "ui/Button.h"
#include "ui/dialogs/ProgressHud.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>

using effectstest::amplitude;
using effectstest::dB;
using effectstest::documents;
using effectstest::readSound;
using ui::Rect;

namespace {

// Members are destroyed in reverse order, so the harness goes first and the temporary home
// outlasts the views it shows.
struct Tool : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness h;
    Tool()
    {
        // As the app delegate installs it.
        VxFfmpegUtils::showFailureHint = [](const std::string& text) {
            VxCommonHud::showTipsHint(text);
        };
    }
    // The hook is global and would outlive this fixture, so it is emptied for whatever test runs
    // next in the process.
    ~Tool() override { VxFfmpegUtils::showFailureHint = nullptr; }

    // Returns the view after the whole run, successful or not. The tap only schedules work, so
    // nothing can be expected from the view before the clock has been advanced.
    std::shared_ptr<VxEffectsItemView> applied(Effects_Type type, const std::string& path)
    {
        auto v = ui::make<VxEffectsItemView>(effectstest::item(path), "t", "s", type,
                                             Rect(20, 15, 335, 100));
        h.show(v);
        h.tap(*v->applyButton);
        h.runClock(0.5); // Apply's 0.1 s, the tool, the result's 0.2 s
        return v;
    }

    // The details text wins over the main label when it is not empty. With no hint HUD present the
    // result is an empty string, so a missing hint fails a comparison instead of dereferencing
    // null.
    static std::string hint()
    {
        auto hud = VxCommonHud::hintHud();
        if (!hud) return {};
        return hud->detailsLabel().text().empty() ? hud->label().text()
                                                  : hud->detailsLabel().text();
    }
};

} // namespace

// The command exists in two forms that must agree: a readable text with the paths in double
// quotes, and an argument list in which a path is one element and needs no quoting.
TEST(EffectCommand, EachToolsLineKeepsEveryPathOneFileArgument)
{
    struct Case
    {
        Effects_Type type;
        std::string text;
        std::vector<std::string> middle;
    };
    const std::vector<Case> cases = {
        {Effects_Type::Noise_reduction,
         R"(-af "highpass=f=300, lowpass=f=3000"  )",
         {"-af", "highpass=f=300, lowpass=f=3000"}},
        {Effects_Type::Enhanced_vocals,
         R"(-af "highpass=f=200, lowpass=f=2000,afftdn"  )",
         {"-af", "highpass=f=200, lowpass=f=2000,afftdn"}},
        {Effects_Type::Volumn_gain, R"(-filter:a "volume=1.5"  )", {"-filter:a", "volume=1.5"}},
        {Effects_Type::Stereo, "-ac 2  ", {"-ac", "2"}},
    };
    // The second pair has leading dashes, spaces and both kinds of quote. In the argument list the
    // input becomes file:-a b"c'd.wav, one element that cannot be taken for an option because it
    // starts with file: and not with a dash.
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"/d/Eff-0309-140507.wav", "/d/Eff-0309-140507(1).wav"},
        {"-a b\"c'd.wav", "/d/-x -y \"q\".wav"},
    };
    for (const auto& c : cases) {
        for (const auto& [in, out] : paths) {
            SCOPED_TRACE(c.text + in);
            auto cmd = VxEffectsItemView::effectCommand(c.type, in, out);
            ASSERT_TRUE(cmd);
            EXPECT_EQ(cmd->text, "-i \"" + in + "\" " + c.text + "\"" + out + "\"");
            std::vector<std::string> args = {"-i", "file:" + in};
            args.insert(args.end(), c.middle.begin(), c.middle.end());
            args.push_back("file:" + out);
            EXPECT_EQ(cmd->arguments, args);
        }
    }
    // These two types have no command line, so the result is empty and the caller has to test it
    // before use.
    EXPECT_FALSE(VxEffectsItemView::effectCommand(Effects_Type::Reverse, "a", "b"));
    EXPECT_FALSE(VxEffectsItemView::effectCommand(Effects_Type::Metadata, "a", "b"));
}

// One run per command-line tool. Two files come out of it: a stereo intermediate wav and the
// processed result, whose name is the intermediate's with a number added.
TEST_F(Tool, FfmpegToolsWriteAStereoWavAndTheirResultUnderItsFirstFreeName)
{
    const std::string twoTones =
        effectstest::tones("-odd 'name\" x.wav", {{100, 0.3f}, {1000, 0.3f}}, 2);
    const std::string oneTone = effectstest::tones("one.wav", {{1000, 0.4f}}, 2);
    struct Case
    {
        Effects_Type type;
        std::string input;
        std::function<void(const effectstest::Sound& in, const effectstest::Sound& out)> check;
    };
    const std::vector<Case> cases = {
        {Effects_Type::Noise_reduction, twoTones,
         [](auto& in, auto& out) {
             // 100 Hz lies below the 300 Hz highpass and must lose at least 10 dB, while 1000 Hz
             // sits between the 300 and 3000 Hz corners and may move by 1.5 dB at the most.
             EXPECT_LE(dB(amplitude(out, 100) / amplitude(in, 100)), -10);
             EXPECT_NEAR(dB(amplitude(out, 1000) / amplitude(in, 1000)), 0, 1.5);
         }},
        {Effects_Type::Enhanced_vocals, twoTones,
         [](auto& in, auto& out) { EXPECT_LE(dB(amplitude(out, 100) / amplitude(in, 100)), -10); }},
        {Effects_Type::Volumn_gain, oneTone,
         [](auto& in, auto& out) {
             // The filter multiplies amplitude by 1.5, so a tone of 0.4 becomes 0.6. That stays
             // under full scale, where clipping would spoil the ratio.
             EXPECT_NEAR(amplitude(out, 1000) / amplitude(in, 1000), 1.5, 0.03);
         }},
        {Effects_Type::Stereo, oneTone, [](auto&, auto& out) { EXPECT_EQ(out.channels, 2); }},
    };
    // The optional number in brackets admits an intermediate whose plain name was already taken,
    // as happens when two tools run within the same second.
    const std::regex intermediate(documents() + R"(/Eff-\d{4}-\d{6}(\(\d+\))?\.wav)");
    std::set<std::string> results;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        auto v = applied(c.type, c.input);
        ASSERT_TRUE(v->convertedFilePath);
        const std::string result = *v->convertedFilePath;
        // "(1).wav" is seven characters. The size has to be asserted first, because size() - 7 on
        // a shorter name would wrap around and substr would throw.
        ASSERT_GT(result.size(), 7u);
        // Cutting the suffix leads back to the intermediate: Eff-0309-140507(1).wav gives
        // Eff-0309-140507.wav.
        const std::string wav = result.substr(0, result.size() - 7) + ".wav";
        EXPECT_EQ(result.substr(result.size() - 7), "(1).wav");
        EXPECT_TRUE(std::regex_match(wav, intermediate)) << wav;
        const auto w = readSound(wav);
        EXPECT_EQ(w.codec, "pcm_s16le");
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.rate, 44100);
        ASSERT_TRUE(v->releaseFileModel);
        EXPECT_EQ(v->releaseFileModel->filePath, result);
        EXPECT_TRUE(v->applyButton->isHidden());
        EXPECT_FALSE(v->bgPlayView->isHidden());
        EXPECT_FALSE(VxCommonHud::loadingHud());
        c.check(readSound(c.input), readSound(result));
        // A set drops duplicates, so a result that reused an earlier path would leave fewer
        // entries than there are cases.
        results.insert(result);
    }
    EXPECT_EQ(results.size(), cases.size()) << "Applies within one second write apart";
}

TEST_F(Tool, AnM4aInputGoesThroughATimestampedAac)
{
    const std::string m4a = documents("song.m4a");
    ASSERT_TRUE(fixtures::tone(m4a, 1, 44100, 2, {"-c:a", "aac"}));
    auto v = applied(Effects_Type::Stereo, m4a);
    ASSERT_TRUE(v->releaseFileModel);
    std::vector<std::string> aac;
    // The name holds a timestamp the test cannot predict, so the folder is searched for thirteen
    // digits with the aac extension, and exactly one such file may exist.
    for (auto& e : std::filesystem::directory_iterator(documents()))
        if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{13}\.aac)")))
            aac.push_back(e.path().string());
    ASSERT_EQ(aac.size(), 1u);
    EXPECT_NE(fixtures::ffprobe(aac[0]).find("aac,audio"), std::string::npos);
    // One second at 44100 Hz, give or take 2048 frames. AAC codes blocks of 1024 samples, so
    // padding may shift the length by a block or two.
    EXPECT_NEAR(readSound(*v->convertedFilePath).frames(), 44100, 2048);
}

// Reverse has no command line and leaves its output only in releaseFileModel. ALAC is lossless,
// which is why the samples can be compared for equality and not just by loudness.
TEST_F(Tool, ReverseRendersTheFileBackwardsIntoAnAlacM4a)
{
    const int64_t n = 20000;
    const std::string stairs = documents("stairs.wav");
    ASSERT_TRUE(audiotest::writeSoundFile(stairs, audiotest::staircase(n, 2, 32768)));
    auto v = applied(Effects_Type::Reverse, stairs);
    ASSERT_TRUE(v->releaseFileModel && v->releaseFileModel->filePath);
    const std::string out = *v->releaseFileModel->filePath;
    EXPECT_TRUE(std::regex_match(out, std::regex(documents() + R"(/\d{13}\.m4a)"))) << out;
    const auto in = readSound(stairs), back = readSound(out);
    EXPECT_EQ(back.codec, "alac");
    ASSERT_EQ(back.frames(), n);
    // Samples are interleaved stereo, so 2 * i is the first channel of frame i. Frame 0 must equal
    // input frame 19999, frame 997 input frame 19002, and so on for 21 positions.
    for (int64_t i = 0; i < n; i += 997)
        ASSERT_FLOAT_EQ(back.samples[size_t(2 * i)], in.samples[size_t(2 * (n - 1 - i))]) << i;
}

TEST_F(Tool, FailuresKeepApplyAndMakeNoResult)
{
    const std::string junk = documents("junk.mp3");
    std::ofstream(junk) << "not a sound";
    // One type with a command line and one without, so both ways of producing a result meet an
    // input that cannot be decoded.
    for (auto type : {Effects_Type::Noise_reduction, Effects_Type::Reverse}) {
        SCOPED_TRACE(int(type));
        auto v = applied(type, junk);
        EXPECT_FALSE(v->releaseFileModel);
        EXPECT_FALSE(v->applyButton->isHidden());
        EXPECT_TRUE(v->bgPlayView->isHidden());
        EXPECT_FALSE(VxCommonHud::loadingHud());
        if (type == Effects_Type::Reverse) {
            EXPECT_EQ(hint(), "保存失败，请联系客服人员");
        }
        // Downloading without a result must only show a hint. It also has to replace the failure
        // text that Reverse left in the same HUD.
        v->downloadAction(*v->downloadBtn);
        EXPECT_EQ(hint(), "No Apply Result");
    }
    EXPECT_FALSE(std::filesystem::exists(documents("junk(1).mp3")));
}
