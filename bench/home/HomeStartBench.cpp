// The Home tab from nothing to its first drawn frame, over a library of 2,000 items and 200
// saved projects: the screen loads (archives read, rows and tiles built) and the window draws.
#include "Home/VxHomeViewController.h"

#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <filesystem>

namespace {

constexpr int kItems = 2000;
constexpr int kProjects = 200;

// Members are built in this order and destroyed in reverse, so the temporary home is there before
// the harness and outlives it.
struct FullHome
{
    TempHome home;
    ui::test::ControllerHarness ui;

    FullHome()
    {
        const std::string docs = VxFilePathManager::documentsDir();
        std::filesystem::create_directories(docs);
        auto clip = [&](int i) {
            auto item = VxFileModel::make("Song " + std::to_string(i),
                                          docs + "/s" + std::to_string(i) + ".mp3", "03:12",
                                          "4.20 MB", "2024-05-01", {}, false, false);
            // Depends on i alone, so a project's clip is a separate object with the same values as
            // the library item of that number.
            item->index = 1'700'000'000 + i;
            return item;
        };
        VxFileModelList items;
        for (int i = 0; i < kItems; ++i)
            items.push_back(clip(i));
        VxCacheManager::shared().saveFileModelArray(items, VxCacheManager::libraryArchivePath());
        VxProjectModelList projects;
        for (int i = 0; i < kProjects; ++i) {
            auto p = VxProjectModel::make(ProjectType::draft, "Project " + std::to_string(i));
            p->index = 1'700'000'000 + i;
            // Project i takes three songs in a row over two tracks: project 10 has songs 30 and 31
            // on the first and 32 on the second. The last one ends at song 599, so every clip
            // names a song that is also in the library.
            p->trackDataArray = {{clip(3 * i), clip(3 * i + 1)}, {clip(3 * i + 2)}};
            projects.push_back(p);
        }
        VxCacheManager::shared().saveProjectArray(projects,
                                                  VxCacheManager::localProjectArchivePath());
    }
};

void ColdStartToFirstFrame(benchmark::State& state)
{
    // Built once, outside the timed loop: the passes read the same archives from disk.
    FullHome h;
    for (auto _ : state) {
        // Each pass needs a new controller, since one that had already loaded its view would leave
        // out most of what is measured.
        h.ui.setRoot(std::make_shared<VxHomeViewController>());
        cairo_surface_t* frame = h.ui.window().render();
        benchmark::DoNotOptimize(frame);
        // The caller owns the rendered surface and must release it in every pass, or the frames
        // would pile up in memory.
        if (frame) cairo_surface_destroy(frame);
    }
}
BENCHMARK(ColdStartToFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace
