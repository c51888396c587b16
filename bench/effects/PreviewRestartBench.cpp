// One preview restart of the effects dialog (stop, flags synced, mixPlay) for a track of
// four clips with every stage on: a slider drag runs it at every step, so it must stay well
// under a 60 Hz frame.
#include "ScreenBase/VxFxSettingView.h"

#include "audio/TestDevice.h"
#include "ui/Button.h"
#include "media/AudioFileWriter.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"

#include <benchmark/benchmark.h>

namespace {

void previewRestart(benchmark::State& state)
{
    TempHome home;
    const auto path = (home.path / "tone.wav").string();
    {
        auto w = media::AudioFileWriter::create(path, 44100, 2);
        if (!w) return state.SkipWithError("cannot write the sound");
        const auto samples = audiotest::sine(440, 44100, 44100 * 30, 2);
        if (!(*w)->write(samples.data(), int64_t(samples.size()) / 2) || !(*w)->finish())
            return state.SkipWithError("cannot write the sound");
    }
    VxFileModelList track;
    for (int i = 0; i < 4; ++i) {
        auto c = VxFileModel::make("clip", path, std::nullopt, std::nullopt, std::nullopt, {},
                                   false, false);
        c->posOnTrack = i * 30.0;
        c->startTime = 0;
        c->endTime = 30;
        c->commonFlag = c->reverbFlag = c->distortionFlag = c->delayFlag = c->equalizerFlag = 1;
        c->pitch = 300;
        track.push_back(c);
    }
    auto device = std::make_shared<audio::TestDevice>(audio::TestDevice::Options{
        {44100, 2}, audio::TestDevice::Pull::ByCaller, false, true, 512});
    auto dialog = ui::make<VxFxSettingView>(ui::Rect(0, 0, 375, 812), 10, device);
    dialog->setTrackData({track}, 0);
    dialog->commonSectionView->radioButton->setSelected(true);
    if (!dialog->audioGraphCtrl->mixPlay(nullptr, dialog->dataArray, false, false, 10))
        return state.SkipWithError("the preview did not start");
    for (auto _ : state) dialog->refreshPreview();
    dialog->stopPreview();
}
BENCHMARK(previewRestart)->Unit(benchmark::kMillisecond);

} // namespace
