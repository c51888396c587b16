// The media list over a library of 5,000 items: a reload from the archive, and one search step.
#include "Home/VxMediaListController.h"

#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr int kItems = 5000;

// The controller is made before the archive is written, so a benchmark has to call setupData to
// get the items into it.
struct BigLibrary
{
    TempHome home;
    std::shared_ptr<VxMediaListController> list = std::make_shared<VxMediaListController>();

    BigLibrary()
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        VxFileModelList items;
        for (int i = 0; i < kItems; ++i) {
            // Every seventh title, from 0 to 4,998, ends in snow: 715 of them, against 4,285 in
            // rain.
            auto item = VxFileModel::make("Song " + std::to_string(i) + (i % 7 ? " rain" : " snow"),
                                          VxFilePathManager::documentsDir() + "/s" +
                                              std::to_string(i) + ".mp3",
                                          "03:12", "4.20 MB", "2024-05-01", {}, false, false);
            item->index = 1'700'000'000 + i;
            items.push_back(item);
        }
        VxCacheManager::shared().saveFileModelArray(items, VxCacheManager::libraryArchivePath());
    }
};

void SetupData(benchmark::State& state)
{
    BigLibrary lib;
    for (auto _ : state) {
        // The same controller reloads in each pass, so all passes but the first start from a list
        // that is already filled.
        lib.list->setupData();
        benchmark::DoNotOptimize(lib.list->dataArray.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(SetupData)->Unit(benchmark::kMillisecond);

void SearchStep(benchmark::State& state)
{
    BigLibrary lib;
    // Loading stays outside the loop: a search step works on a library that is already in memory.
    lib.list->setupData();
    bool flip = false;
    for (auto _ : state) {
        // Switching words means no pass repeats the query before it. The reported time is thus a
        // mean over a common word and a rare one.
        lib.list->searchMedia(std::string(flip ? "snow" : "rain"));
        flip = !flip;
        benchmark::DoNotOptimize(lib.list->dataArray.data());
    }
    // Counts the whole library for each step, not the matches, so the rate is items searched a
    // second.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(SearchStep)->Unit(benchmark::kMicrosecond);

} // namespace
