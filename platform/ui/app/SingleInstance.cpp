#include "ui/app/SingleInstance.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace ui {

namespace {

// The folders of the home the app writes its own files in (not the shared container, which
// holds other programs' files).
constexpr const char* ownFolders[] = {"Documents", "Library", "Preferences"};

// What the temporary folder holds (uploads and downloads on their way) belongs to a running
// instance only: once none runs, all of it is left over.
void emptyTemporaryFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (std::filesystem::is_symlink(folder, ec)) return; // what it names is not ours
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code removeError;
        std::filesystem::remove_all(it->path(), removeError); // links go, never what they name
        if (removeError)
            fnd::log("cannot remove the stale temporary " + it->path().string() + ": " +
                     removeError.message());
    }
}

} // namespace

SingleInstance::Start SingleInstance::start(const std::filesystem::path& home,
                                            const std::vector<std::string>& urls,
                                            std::function<void(std::string)> onUrl,
                                            std::chrono::milliseconds wait)
{
    Start start;
    const auto lockPath = home / "Tembrix.lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        start.message = "cannot open " + lockPath.string() + ": " + std::strerror(errno);
        return start;
    }
    const auto socket = UrlHandOver::socketPath(home);
    // The machine's clock: the other process does not follow the app's (virtual) clock.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::size_t sent = 0;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            start.message = "cannot lock " + lockPath.string() + ": " + std::strerror(errno);
            ::close(fd);
            return start;
        }
        while (sent < urls.size() && UrlHandOver::send(socket, urls[sent]))
            ++sent;
        if (sent == urls.size()) {
            start.handedOver = true;
            start.message = urls.empty() ? "Tembrix already runs with the home " + home.string()
                                         : "handed over to the Tembrix that runs with the home " +
                                               home.string();
            ::close(fd);
            return start;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            start.message = "the Tembrix that runs with the home " + home.string() +
                            " does not answer; not starting a second one";
            ::close(fd);
            return start;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    start.urls.assign(urls.begin() + static_cast<std::ptrdiff_t>(sent), urls.end());
    start.instance.reset(new SingleInstance);
    start.instance->lockFd = fd;
    for (const char* folder : ownFolders)
        fnd::FileManager::removeStaleTemporaries(home / folder);
    emptyTemporaryFolder(home / "tmp");
    auto listener = UrlHandOver::listen(socket, std::move(onUrl));
    if (listener)
        start.instance->listener = std::move(*listener);
    else
        fnd::log(listener.message());
    return start;
}

SingleInstance::~SingleInstance()
{
    listener.reset();
    if (lockFd >= 0) ::close(lockFd);
}

} // namespace ui
