/*
 * Renders an engine into files and reads them back to check length, samples and progress.
 * renderToFile calls prepare first, then renders chunk by chunk and reports progress. The failing
 * cases count progress calls to show that no chunk was rendered.
 */
#include "audio/OfflineRender.h"
#include "NodeTestRig.h"
#include "media/AudioFileReader.h"
#include "media/MediaProbe.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace audio;
using namespace audiotest;

TEST(OfflineRender, WritesExactlyTheLengthInChunksWithProgressUpToOne)
{
    TempHome home;
    for (const char* ext : {".wav", ".caf", ".aiff", ".m4a"}) {
        const std::string path = (home.path / (std::string("mix") + ext)).string();
        // The source has 30000 frames, more than the 22050 rendered, so the requested length ends
        // the file and not the end of the source.
        ChainRig rig(staircase(30000, 2, 1 << 16), {});
        auto file = RenderFile::create(path, {44100, 2});
        ASSERT_TRUE(file) << file.message();
        std::vector<double> steps;
        int prepared = 0;
        OfflineRenderSteps s;
        s.prepare = [&] {
            ++prepared;
            EXPECT_TRUE(rig.engine->isManualRendering());
            return fnd::Status::success();
        };
        s.progress = [&](double p) { steps.push_back(p); };
        ASSERT_TRUE(renderToFile(*rig.engine, **file, 0.5, 4096, s));
        EXPECT_EQ(prepared, 1);
        // Half a second is 22050 frames: five chunks of 4096 make 20480, and a sixth holds the
        // remaining 1570.
        ASSERT_EQ(steps.size(), 6u) << "22050 frames in chunks of 4096";
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        EXPECT_EQ(steps.back(), 1.0);

        auto r = media::AudioFileReader::open(path);
        ASSERT_TRUE(r) << r.message();
        EXPECT_EQ((*r)->frames(), 22050) << ext;
        std::vector<float> back(22050 * 2);
        ASSERT_EQ((*r)->read(back.data(), 22050), 22050);
        auto expected = staircase(22050, 2, 1 << 16);
        for (size_t i = 0; i < back.size(); i += 101)
            ASSERT_NEAR(back[i], expected[i], 1e-5) << ext << i;
        if (std::string(ext) == ".m4a") {
            // The codec has to be lossless, or the samples above could not match so closely.
            EXPECT_EQ((*r)->codecName(), "alac");
        }
    }
}

TEST(OfflineRender, RefusesAnEmptyLengthAndReportsWriteFailures)
{
    TempHome home;
    ChainRig rig(staircase(1000), {});
    auto file = RenderFile::create((home.path / "a.wav").string(), {44100, 2});
    ASSERT_TRUE(file);
    int calls = 0;
    OfflineRenderSteps s;
    s.progress = [&](double) { ++calls; };
    EXPECT_FALSE(renderToFile(*rig.engine, **file, 0, 4096, s));
    // 1e-9 s is far less than one frame at 44.1 kHz, so it counts as an empty length too.
    EXPECT_FALSE(renderToFile(*rig.engine, **file, 1e-9, 4096, s));
    EXPECT_EQ(calls, 0);

    auto bad = RenderFile::create((home.path / "a.unknown").string(), {44100, 2});
    EXPECT_FALSE(bad) << "no format for the name";

    OfflineRenderSteps failing;
    failing.prepare = [] { return fnd::Status::failure("prepare failed"); };
    failing.progress = [&](double) { ++calls; };
    auto f2 = RenderFile::create((home.path / "b.wav").string(), {44100, 2});
    ASSERT_TRUE(f2);
    // A failed prepare ends the render before its first chunk, so the shared counter stays at 0.
    EXPECT_FALSE(renderToFile(*rig.engine, **f2, 1, 4096, failing));
    EXPECT_EQ(calls, 0);
}
