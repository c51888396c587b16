#include "foundation/FileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fnd::FileManager {
namespace {

std::string failure(const char* what, const fs::path& path, int err)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

std::string failure(const char* what, const fs::path& path, const std::error_code& ec)
{
    return std::string(what) + " " + path.string() + ": " + ec.message();
}

Status writeAll(int fd, const Data& bytes, const fs::path& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::failure(failure("cannot write", path, errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return Status::success();
}

// Reads the open file to its end and closes it.
Result<Data> readAll(int fd, const struct stat& st, const fs::path& path)
{
    Data bytes;
    if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return Result<Data>::failure(failure("cannot read", path, err));
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

} // namespace

Result<Data> readFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Result<Data>::failure(failure("cannot read", path, errno));
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Result<Data>::failure(failure("cannot read", path, EISDIR));
    }
    return readAll(fd, st, path);
}

Result<Data> readRegularFile(const fs::path& path)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Result<Data>::failure(failure("cannot read", path, errno));
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result<Data>::failure("cannot read " + path.string() + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return readAll(fd, st, path);
}

Status writeFile(const fs::path& path, const Data& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Status::failure(failure("cannot write", path, errno));
    Status s = writeAll(fd, bytes, path);
    if (::close(fd) != 0 && s.ok()) s = Status::failure(failure("cannot write", path, errno));
    return s;
}

Status writeFileAtomically(const fs::path& path, const Data& bytes, Flush flush)
{
    std::random_device rd;
    std::string tempName = ".";
    tempName += path.filename().string();
    tempName += ".tmp-";
    tempName += std::to_string(rd());
    const fs::path temp = path.parent_path() / tempName;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Status::failure(failure("cannot write", path, errno));
    Status s = writeAll(fd, bytes, path);
    if (s.ok() && flush == Flush::ToDisk && ::fsync(fd) != 0)
        s = Status::failure(failure("cannot write", path, errno));
    if (::close(fd) != 0 && s.ok()) s = Status::failure(failure("cannot write", path, errno));
    if (s.ok() && ::rename(temp.c_str(), path.c_str()) != 0) {
        s = Status::failure(failure("cannot write", path, errno));
    }
    if (!s.ok()) {
        ::unlink(temp.c_str());
        return s;
    }
    if (flush == Flush::BySystem) return s;
    // Make the rename itself durable.
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return s;
}

bool exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

bool isDirectory(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

Status copyItem(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (!FileManager::exists(from)) return Status::failure(failure("cannot copy", from, ENOENT));
    if (FileManager::exists(to)) return Status::failure(failure("cannot copy to", to, EEXIST));
    if (fs::is_directory(from, ec)) {
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    } else {
        fs::copy_file(from, to, fs::copy_options::none, ec);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove_all(to, ignored); // no half-made copy left behind
        return Status::failure(failure("cannot copy", from, ec));
    }
    return Status::success();
}

Status moveItem(const fs::path& from, const fs::path& to)
{
    if (!FileManager::exists(from)) return Status::failure(failure("cannot move", from, ENOENT));
    if (FileManager::exists(to)) return Status::failure(failure("cannot move to", to, EEXIST));
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec == std::errc::cross_device_link) {
        if (Status s = copyItem(from, to); !s) return s;
        fs::remove_all(from, ec);
    }
    if (ec) return Status::failure(failure("cannot move", from, ec));
    return Status::success();
}

Status removeItem(const fs::path& path)
{
    if (!FileManager::exists(path)) return Status::failure(failure("cannot remove", path, ENOENT));
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) return Status::failure(failure("cannot remove", path, ec));
    return Status::success();
}

Status createDirectories(const fs::path& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return Status::failure(failure("cannot create folder", path, ec));
    if (!fs::is_directory(path, ec)) return Status::failure(failure("cannot create folder", path, EEXIST));
    return Status::success();
}

Result<std::uint64_t> fileSize(const fs::path& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        return Result<std::uint64_t>::failure(failure("cannot read attributes of", path, errno));
    }
    return static_cast<std::uint64_t>(st.st_size);
}

Result<double> modificationDate(const fs::path& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        return Result<double>::failure(failure("cannot read attributes of", path, errno));
    }
    return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

Result<double> creationDate(const fs::path& path)
{
    struct statx sx{};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) {
        return Result<double>::failure(failure("cannot read attributes of", path, errno));
    }
    const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

Result<std::vector<std::string>> contentsOfDirectory(const fs::path& path)
{
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    if (ec) return Result<std::vector<std::string>>::failure(failure("cannot list", path, ec));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace fnd::FileManager
