#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

// What every input must keep. A broken property stops the fuzzer, which keeps the input.
inline void fuzzCheck(bool holds, std::string_view what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %.*s\n", int(what.size()), what.data());
    std::abort();
}

inline std::string_view fuzzText(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The run's own fresh folder under the temporary folder (one per target); removed when the run
// ends (kept after a crash).
inline std::filesystem::path fuzzFolder(const char* name)
{
    static std::filesystem::path folder;
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() /
             (std::string("tembrix-fuzz-") + name + "-" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return folder;
}
