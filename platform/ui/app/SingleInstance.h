#pragma once

#include "ui/app/UrlHandOver.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// One running program per home. The process that holds the lock on "Tembrix.lock" in the home
// runs, for the life of its SingleInstance, and listens for the app's URLs from later starts;
// a later start hands its URLs to it and does not run.
class SingleInstance
{
public:
    struct Start
    {
        std::unique_ptr<SingleInstance> instance; // set when this process runs
        std::vector<std::string> urls;            // what this process opens itself
        bool handedOver = false;                  // another process runs the home and took the URLs
        std::string message;                      // why this process does not run
    };

    // Takes the home when no other process holds it: then removes the temporary files that
    // writers killed mid-write left, empties tmp/ (nobody else writes there now) and listens
    // for URLs (`onUrl` runs on the listener's thread). Otherwise hands the URLs to the process
    // that holds it, trying for up to `wait` while that one starts listening; it takes the home
    // over when that process ends meanwhile.
    static Start start(const std::filesystem::path& home, const std::vector<std::string>& urls,
                       std::function<void(std::string)> onUrl,
                       std::chrono::milliseconds wait = std::chrono::seconds(5));

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

private:
    SingleInstance() = default;
    int lockFd = -1;
    std::unique_ptr<UrlHandOver> listener;
};

} // namespace ui
