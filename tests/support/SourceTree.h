#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// The project's own sources, for tests that check what the code says.

namespace test {

inline const std::filesystem::path sourceRoot = TEMBRIX_SOURCE_DIR;

struct SourceFile
{
    std::string path; // from the top of the tree, with '/'
    std::string text;
};

// Every .h and .cpp file below the named top folders (e.g. "app"), by path.
inline std::vector<SourceFile> sourceFiles(std::initializer_list<const char*> folders)
{
    namespace fs = std::filesystem;
    std::vector<SourceFile> out;
    for (const char* folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(sourceRoot / folder)) {
            const fs::path ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            out.push_back({fs::relative(entry.path(), sourceRoot).generic_string(),
                           std::string(std::istreambuf_iterator<char>(in), {})});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return out;
}

} // namespace test
