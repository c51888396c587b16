// Makes a ringtone file the way the ringtone page does, as a whole process, so that it can be
// timed against other programs:
//   tembrix-ringtone HOME IN START SECONDS OUT.aiff
// renders SECONDS from START of IN into HOME/Documents (the page's render), converts that to a
// 44100 Hz, 16-bit, 2-channel AIFF at OUT and deletes the render.
#include "Common/VxTools.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxEditAudioTool.h"
#include "Storage/VxFilePathManager.h"
#include "audio/TestDevice.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: tembrix-ringtone HOME IN START SECONDS OUT.aiff\n");
        return 2;
    }
    setenv("TEMBRIX_HOME", argv[1], 1);
    std::error_code ec;
    std::filesystem::create_directories(VxFilePathManager::documentsDir(), ec);
    auto clip = VxFileModel::make("ringtone", std::string(argv[2]), std::nullopt, std::nullopt,
                                  std::nullopt, {}, false, false);
    clip->posOnTrack = 0;
    clip->startTime = std::atof(argv[3]);
    clip->endTime = *clip->startTime + std::atof(argv[4]);
    const std::string rendered =
        VxFilePathManager::documentsDir() + "/" + VxTools::makeTimestampName() + ".m4a";
    VxAudioGraphCtrl ctrl{std::make_shared<audio::TestDevice>()};
    double last = 0;
    ctrl.mixSave(
        rendered, {{clip}}, [&](double v) { last = v; }, false, false);
    const bool ok = last == 1.0 && VxEditAudioTool::convertAudioFromFile(rendered, argv[5], "aiff");
    std::filesystem::remove(rendered, ec);
    return ok ? 0 : 1;
}
