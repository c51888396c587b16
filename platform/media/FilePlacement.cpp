#include "media/FilePlacement.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace media {

std::string temporaryPathBeside(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    const std::filesystem::path p(path);
    const std::string name = "." + p.filename().string() + "." + std::to_string(getpid()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(random() % 100000) +
                             ".part";
    return (p.parent_path() / name).string();
}

fnd::Status placeFile(const std::string& temporary, const std::string& path)
{
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fnd::Status::failure("cannot open " + temporary + ": " + std::strerror(errno));
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced) {
        std::remove(temporary.c_str());
        return fnd::Status::failure("cannot flush " + temporary + ": " + std::strerror(syncError));
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int e = errno;
        std::remove(temporary.c_str());
        return fnd::Status::failure("cannot move the new file to " + path + ": " +
                                    std::strerror(e));
    }
    return fnd::Status::success();
}

} // namespace media
