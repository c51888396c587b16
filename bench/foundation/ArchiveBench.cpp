/*
 * Times writing and reading back a whole library of keyed-archive items, at 100 and at 2,000
 * items. Both benchmarks start from the same generated list: one archives it in every pass, the
 * other archives it once before the timed loop and then decodes those bytes again and again. An
 * item writes its fields under text keys and its static decoder asks for them by the same keys, so
 * a change on one side has to be made on the other.
 */
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// A library of items shaped like the app's: a handful of texts and optional numbers, about
// thirty inline scalars and a list of ten band gains per item. Every save rewrites all of it.
namespace {

struct Item : fnd::Codable
{
    std::string title, path;
    std::int64_t index = 0;
    std::vector<float> gains = std::vector<float>(10, 0.5f);

    // This string ties the two directions together: it has to equal the name given to
    // registerCodingClass and the one in the list passed to unarchive.
    std::string codingClassName() const override { return "BenchItem"; }
    void encode(fnd::KeyedArchiver& c) const override
    {
        c.encodeObject("name", title);
        c.encodeObject("filePath", path);
        c.encodeObject("size", "3.21 MB");
        c.encodeObject("duration", "03:25");
        c.encodeObject("index", index);
        c.encodeObject("startTime", 0.0);
        c.encodeObject("endTime", 205.3);
        // Values run from 0 to 14.5 under the keys scalar0 to scalar29. Building each key is part
        // of the measured time, here and in decode.
        for (int k = 0; k < 30; ++k) c.encodeDouble("scalar" + std::to_string(k), k * 0.5);
        c.encodeObject("equalizerValues", gains);
    }
    static std::shared_ptr<fnd::Codable> decode(fnd::KeyedUnarchiver& d)
    {
        auto item = std::make_shared<Item>();
        item->title = d.decodeObject("name").asString().value_or("");
        item->path = d.decodeObject("filePath").asString().value_or("");
        item->index = d.decodeObject("index").asInteger().value_or(0);
        // The numbers are not kept, but the reads must still happen for the timing to count them.
        for (int k = 0; k < 30; ++k) benchmark::DoNotOptimize(d.decodeDouble("scalar" + std::to_string(k)));
        // Without a list of numbers under this key the item keeps its ten default gains of 0.5.
        if (auto g = d.decodeObject("equalizerValues").asNumbers()) item->gains.assign(g->begin(), g->end());
        return item;
    }
};

std::vector<std::shared_ptr<Item>> library(int n)
{
    std::vector<std::shared_ptr<Item>> items;
    for (int i = 0; i < n; ++i) {
        auto it = std::make_shared<Item>();
        // Starting at 100000 keeps the number at six digits, so titles and paths have the same
        // length at either library size.
        it->title = "Rec-0315-" + std::to_string(100000 + i);
        it->path = "/home/user/.local/share/Tembrix/Documents/" + it->title + ".m4a";
        it->index = 1700000000 + i;
        items.push_back(it);
    }
    return items;
}

void ArchiveLibrary(benchmark::State& state)
{
    const auto items = library(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(fnd::KeyedArchiver::archive(items));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void UnarchiveLibrary(benchmark::State& state)
{
    fnd::registerCodingClass("BenchItem", Item::decode);
    const fnd::Data bytes = *fnd::KeyedArchiver::archive(library(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(fnd::KeyedUnarchiver::unarchive(bytes, {"BenchItem"}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

} // namespace

BENCHMARK(ArchiveLibrary)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(UnarchiveLibrary)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
