// Renders a project the way the app's export does, as a whole process, so that it can be
// timed against other programs doing the same mix.
//   tembrix-render --make HOME KIND   writes 8 stereo 16-bit WAV tracks of 3 minutes into
//                                     HOME/Documents (once) and the project archive of KIND
//                                     (plain, full, pitch, tempo) into HOME
//   tembrix-render HOME OUT.wav       renders HOME's project archive into a float WAV
//   tembrix-render --version          prints its version (what its start-up is timed by)
#include "Engine/VxAudioGraphCtrl.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"
#include "audio/TestDevice.h"
#include "media/AudioFileWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>

namespace {

constexpr int kTracks = 8;
constexpr double kSeconds = 180;
constexpr int kRate = 44100;

std::string trackPath(int t)
{
    return VxFilePathManager::documentsDir() + "/track" + std::to_string(t) + ".wav";
}

// A tone and a little noise; the eight tracks together stay below full scale, so that no
// program has to clip the sum.
bool writeTrack(const std::string& path, int t)
{
    auto w = media::AudioFileWriter::create(
        path, kRate, 2,
        media::AudioFileFormat{media::AudioFileType::Wav, media::AudioEncoding::Int16});
    if (!w) return false;
    std::mt19937 rng(static_cast<unsigned>(t + 1));
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    const int64_t frames = int64_t(kSeconds * kRate);
    const double hz = 110.0 * (t + 1);
    std::vector<float> block(size_t(kRate) * 2);
    for (int64_t done = 0; done < frames; done += kRate) {
        for (int i = 0; i < kRate; ++i) {
            const float s =
                0.09f * float(std::sin(2 * std::numbers::pi * hz * double(done + i) / kRate));
            block[2 * i] = s + noise(rng);
            block[2 * i + 1] = s + noise(rng);
        }
        if (!(*w)->write(block.data(), std::min<int64_t>(kRate, frames - done))) return false;
    }
    return bool((*w)->finish());
}

VxProjectModelPtr project(const std::string& kind)
{
    auto p = VxProjectModel::make(ProjectType::draft, kind);
    for (int t = 0; t < kTracks; ++t) {
        auto c = VxFileModel::make("t" + std::to_string(t), trackPath(t), std::nullopt,
                                   std::nullopt, std::nullopt, {}, false, false);
        c->startTime = 0;
        c->endTime = kSeconds;
        c->posOnTrack = 0;
        c->totalTime = kSeconds;
        if (kind == "full") {
            c->fadeInEffectItem->duration = 2;
            c->fadeOutEffectItem->duration = 2;
            c->equalizerFlag = 1;
            c->equalizerValues = {3.2f, 1.7f, 0, -2.4f, -4.9f, -4.9f, -2.4f, 0, 0.8f, 2.4f};
            c->delayFlag = 1;
            c->delayTime = 0.3f;
            c->distortionFlag = 1;
            c->distortion = 9;
            c->reverbFlag = 1;
            c->scene = 4;
            c->pan = 0.3;
        } else if (kind == "pitch") {
            c->commonFlag = 1;
            c->pitch = 200;
            c->pitchRate = 1;
        } else if (kind == "tempo") {
            c->rateEffectItem->rate = 1.25;
        }
        p->trackDataArray.push_back({c});
    }
    return p;
}

int make(const std::string& kind)
{
    std::error_code ec;
    std::filesystem::create_directories(VxFilePathManager::documentsDir(), ec);
    for (int t = 0; t < kTracks; ++t) {
        const std::string path = trackPath(t);
        if (!std::filesystem::exists(path, ec) && !writeTrack(path, t)) return 1;
    }
    VxCacheManager::shared().saveTempProject(project(kind));
    return 0;
}

int render(const std::string& out)
{
    VxProjectModelPtr p = VxCacheManager::shared().loadTempProject();
    if (!p) return 1;
    VxAudioGraphCtrl ctrl{std::make_shared<audio::TestDevice>()};
    double last = 0;
    ctrl.mixSave(
        out, p->trackDataArray, [&](double v) { last = v; }, false, false);
    return last == 1.0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tembrix-render %s\n", TEMBRIX_VERSION);
        return 0;
    }
    const bool making = argc == 4 && std::strcmp(argv[1], "--make") == 0;
    if (!making && argc != 3) {
        std::fprintf(stderr, "usage: tembrix-render --make HOME KIND | tembrix-render HOME OUT | "
                             "tembrix-render --version\n");
        return 2;
    }
    setenv("TEMBRIX_HOME", argv[making ? 2 : 1], 1);
    return making ? make(argv[3]) : render(argv[2]);
}
