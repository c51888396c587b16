#pragma once

#include "foundation/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>

// A fresh, empty app home for one test; removed afterwards.
class TempHome
{
public:
    TempHome()
    {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("tembrix-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
        setenv("TEMBRIX_HOME", path.c_str(), 1);
        fnd::Paths::setHome(path);
    }
    ~TempHome()
    {
        fnd::Paths::setHome({});
        unsetenv("TEMBRIX_HOME");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::filesystem::path path;
};

// The names in the home's Documents folder now (none when it is missing).
inline std::set<std::string> documentNames()
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fnd::Paths::documents(), ec))
        names.insert(e.path().filename().string());
    return names;
}
