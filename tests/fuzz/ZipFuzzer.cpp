// Zip archives unpacked into a folder: whatever the archive holds, nothing is written outside
// the folder and no link is made; a refusal says why.
#include "fuzz/FuzzCheck.h"

#include "Main/ZipArchive.h"

#include <fstream>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path sandbox = fuzzFolder("zip");
    const fs::path archive = sandbox / "in.zip";
    const fs::path destination = sandbox / "out";
    std::error_code ec;
    fs::remove_all(destination, ec);
    fs::create_directories(destination);
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    const fnd::Status unzipped = ZipArchive::unzip(archive, destination);
    fuzzCheck(unzipped.ok() || !unzipped.message().empty(), "a refused archive says why");
    const auto inSandbox = std::distance(fs::directory_iterator(sandbox), fs::directory_iterator());
    fuzzCheck(inSandbox == 2, "nothing is written beside the folder");
    for (const auto& e : fs::recursive_directory_iterator(destination))
        fuzzCheck(!e.is_symlink() && (e.is_regular_file() || e.is_directory()),
                  "only files and folders are unpacked");
    return 0;
}
