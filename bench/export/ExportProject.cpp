// Exports the project archive of a home the way the editor's export does (render, then the
// conversion into the format), as a whole process.
//   tembrix-export HOME FORMAT   writes HOME/Documents/bench.FORMAT
#include "Engine/VxMixExport.h"
#include "Storage/VxCacheManager.h"
#include "audio/TestDevice.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tembrix-export HOME FORMAT\n");
        return 2;
    }
    setenv("TEMBRIX_HOME", argv[1], 1);
    VxProjectModelPtr p = VxCacheManager::shared().loadTempProject();
    if (!p) return 1;
    VxAudioGraphCtrl ctrl{std::make_shared<audio::TestDevice>()};
    auto rendered = VxMixExport::render(ctrl, p->trackDataArray, "bench", {}, argv[2]);
    if (!rendered) return 1;
    return VxMixExport::convert(*rendered, "bench", argv[2]) ? 0 : 1;
}
