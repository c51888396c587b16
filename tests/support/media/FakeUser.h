/*
 * Overwrites two process-wide environment variables for as long as the object lives. The
 * constructor records the old values in `saved` first, and the destructor replays that record, so
 * overlapping instances must end in reverse order of creation.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// Points HOME at `root` and XDG_CONFIG_HOME at root/config for its lifetime.
struct FakeUser
{
    explicit FakeUser(const std::filesystem::path& root)
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            saved.emplace_back(name, std::getenv(name)
                                         ? std::optional<std::string>(std::getenv(name))
                                         : std::nullopt);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    ~FakeUser()
    {
        // A variable that was unset before is removed again, not left as an empty string.
        for (auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    FakeUser(const FakeUser&) = delete;
    FakeUser& operator=(const FakeUser&) = delete;

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

} // namespace fixtures
