// Hand-offs from other programs: the input is the address announcing a file. A name it
// gives is one plain file name; receiving moves that file into Documents under a name that
// fits, or refuses and leaves the file where it was.
#include "fuzz/FuzzCheck.h"

#include "Main/ShareHandoff.h"

#include "foundation/Paths.h"
#include "foundation/Utf8.h"

#include <climits>
#include <fstream>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path home = [] {
        auto folder = fuzzFolder("handoff");
        fnd::Paths::setHome(folder);
        return folder;
    }();
    const std::string url(fuzzText(data, size));
    const auto name = ShareHandoff::fileNameFromURL(url);
    if (!name) return 0;
    fuzzCheck(ShareHandoff::isPlainFileName(*name), "the address names a plain file");

    const fs::path documents = fnd::Paths::documents();
    const fs::path destination = ShareHandoff::sharedFileDestinationPath(*name);
    fuzzCheck(destination.parent_path() == documents, "the copy goes straight into Documents");
    fuzzCheck(fnd::isValidUtf8(destination.filename().string()), "the copy's name is UTF-8");

    std::error_code ec;
    fs::remove_all(documents, ec);
    fs::remove_all(fnd::Paths::sharedContainer(), ec);
    fs::create_directories(documents);
    fs::create_directories(fnd::Paths::sharedContainer());
    const fs::path source = fnd::Paths::sharedContainer() / *name;
    if (!(std::ofstream(source, std::ios::binary) << "handed over")) return 0;
    const auto received = ShareHandoff::receive(url);
    if (!received) {
        fuzzCheck(fs::exists(source), "a refused hand-off leaves the file where it was");
        return 0;
    }
    const fs::path kept(*received);
    fuzzCheck(kept.parent_path() == documents && kept.filename().string().size() <= NAME_MAX,
              "the received file lies in Documents under a name that fits");
    std::ifstream in(kept, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    fuzzCheck(bytes == "handed over" && !fs::exists(source), "the file moved whole");
    return 0;
}
