#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// For the length of a test, PATH holds only a folder with a fake "xdg-open" that runs the
// given shell script (none: no opener at all). Test openers only.
class FakeOpener
{
public:
    FakeOpener(const std::filesystem::path& folder, const char* script)
    {
        std::filesystem::create_directories(folder);
        if (script) {
            std::ofstream(folder / "xdg-open") << "#!/bin/sh\n" << script << "\n";
            std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
        }
        setenv("PATH", folder.c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", kept.c_str(), 1); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

private:
    std::string kept = std::getenv("PATH") ? std::getenv("PATH") : "";
};
