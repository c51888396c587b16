/*
 * Wraps POSIX calls and std::filesystem so that failures come back as a Status or Result whose
 * text names the action, the path and the system's reason. Whole-file replacement runs in stages:
 * a uniquely named hidden file is created beside the target, filled, closed, and then renamed over
 * it. The sibling name matters, because a rename works only within one file system. The naming
 * scheme is shared with the cleanup code, which recognises leftovers by name alone. Apart from a
 * per-thread random generator, no state is kept between calls.
 */
#include "foundation/FileManager.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fnd::FileManager {
namespace {

// temporaryPathBeside writes this mark and isTemporaryName looks for it. If it changes, leftovers
// made under the earlier mark are no longer recognised or cleaned up.
constexpr const char* temporaryMark = ".tmp-";
// Six characters out of 62 give about 57 billion names, so a collision is rare;
// createTemporaryBeside still handles one.
constexpr int temporaryRandomLength = 6;

// Takes the error number as an argument, so a caller can save errno before a cleanup call such as
// close or unlink overwrites it.
std::string failure(const char* what, const fs::path& path, int err)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

std::string failure(const char* what, const fs::path& path, const std::error_code& ec)
{
    return std::string(what) + " " + path.string() + ": " + ec.message();
}

// A single write may accept fewer bytes than asked, so the loop resumes at the offset reached: if
// 4096 of 10000 bytes go out, the next call offers the remaining 5904. An interrupted call is
// repeated. The descriptor stays open for the caller to close, on failure too.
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
    // The size is only a hint for the allocation. Files under /proc report 0 yet have content, and
    // a file may grow meanwhile, so the loop trusts only a read of 0 bytes as the end.
    if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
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
    // Opening a folder read-only succeeds, so it is turned away here. A failing fstat is
    // tolerated: the zeroed size merely skips the reservation in readAll.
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
    // The check is made on the open descriptor, not the path, so the file examined is the file
    // read even if the name is replaced meanwhile. Here a failing fstat is an error, since the
    // type would be unknown. O_NOFOLLOW concerns just the last path component; links among the
    // parent folders are followed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result<Data>::failure("cannot read " + path.string() + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return readAll(fd, st, path);
}

// O_TRUNC empties the file before the first byte is written, so a failure midway leaves it
// shortened. The mode 0644 applies only when the file is created.
Status writeFile(const fs::path& path, const Data& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Status::failure(failure("cannot write", path, errno));
    Status s = writeAll(fd, bytes, path);
    if (::close(fd) != 0 && s.ok()) s = Status::failure(failure("cannot write", path, errno));
    return s;
}

Status writeFileAtomically(const fs::path& path, const Data& bytes, Flush flush, unsigned mode)
{
    auto temp = createTemporaryBeside(path, mode);
    if (!temp) return temp.status();
    Status s = writeAll(temp->fd, bytes, path);
    // close can report a write error that the system had delayed, so its result counts too. It
    // runs even after a failed write, and the earlier error is the one kept.
    if (::close(temp->fd) != 0 && s.ok()) s = Status::failure(failure("cannot write", path, errno));
    if (!s) {
        ::unlink(temp->path.c_str());
        return s;
    }
    return placeTemporaryFile(temp->path, path, flush);
}

fs::path temporaryPathBeside(const fs::path& path)
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread needs no lock.
    thread_local std::mt19937 random{std::random_device{}()};
    // For "notes.txt" this gives a name like ".notes.txt.tmp-a8Kq2Z". The name is not reserved
    // here; the caller must create it in a way that fails if it exists.
    std::string name = "." + path.filename().string() + temporaryMark;
    for (int i = 0; i < temporaryRandomLength; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return path.parent_path() / name;
}

Result<TemporaryFile> createTemporaryBeside(const fs::path& path, unsigned mode)
{
    for (int attempt = 0;; ++attempt) {
        TemporaryFile temp{temporaryPathBeside(path)};
        // O_EXCL makes the check for an existing name and the creation one step, so two writers
        // cannot get the same file.
        temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (temp.fd >= 0) return temp;
        // Only a name collision is worth another try, up to 101 attempts in all; other errors,
        // such as a missing folder, end at once.
        if (errno != EEXIST || attempt == 100)
            return Result<TemporaryFile>::failure(failure("cannot write", path, errno));
    }
}

Status placeTemporaryFile(const fs::path& temporary, const fs::path& path, Flush flush)
{
    const auto fail = [&](int err) {
        ::unlink(temporary.c_str());
        return Status::failure(failure("cannot write", path, err));
    };
    // The content must reach the disk before the rename. In the other order, a power cut could
    // leave the final name pointing at data that was never stored. The writer's descriptor is
    // already closed, but fsync through a new one flushes the same file.
    if (flush == Flush::ToDisk) {
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(errno);
        const bool synced = ::fsync(fd) == 0;
        const int syncError = errno;
        ::close(fd);
        if (!synced) return fail(syncError);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
    if (flush == Flush::BySystem) return Status::success();
    // Make the rename itself durable.
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // The new content is already in place by now, so trouble with flushing the folder is not
    // reported as a failure.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Status::success();
}

Status keepCopy(const fs::path& path, const fs::path& copy)
{
    const fs::path temp = temporaryPathBeside(copy);
    // link refuses an existing name, hence the temporary one that is then renamed over the copy.
    // The linked copy shares its storage with the original: writeFile on either name would change
    // both, while writeFileAtomically replaces just one name. If linking fails for whatever
    // reason, the bytes are copied instead.
    if (::link(path.c_str(), temp.c_str()) == 0) return placeTemporaryFile(temp, copy);
    auto bytes = readFile(path);
    return bytes ? writeFileAtomically(copy, *bytes) : bytes.status();
}

bool isTemporaryName(std::string_view name)
{
    const std::string_view mark = temporaryMark;
    // The shortest match has 13 characters: the dot, one character of the file name, the 5 of the
    // mark and the 6 random ones, as in ".a.tmp-Ab3dE9".
    if (name.size() < 2 + mark.size() + temporaryRandomLength || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - temporaryRandomLength);
    const bool random = std::all_of(tail.begin(), tail.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    return random &&
           name.substr(name.size() - temporaryRandomLength - mark.size(), mark.size()) == mark;
}

void removeStaleTemporaries(const fs::path& folder)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // is_regular_file looks through links, so the second test is what keeps a link to a
        // regular file from being removed.
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        if (!isTemporaryName(it->path().filename().string())) continue;
        if (::unlink(it->path().c_str()) != 0)
            log("cannot remove the stale temporary file " + it->path().string() + ": " +
                std::strerror(errno));
    }
}

Result<fs::path> keepAside(const fs::path& path)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const std::string base =
        (path.parent_path() / path.stem()).string() + "-unreadable-" + std::to_string(ms);
    const std::string ext = path.extension().string();
    // Tries "list-unreadable-5000.plist" first, then "list-unreadable-5000-1.plist" and so on
    // while names are taken. RENAME_NOREPLACE lets the kernel refuse a taken name in the same step
    // as the rename.
    for (int n = 0;; ++n) {
        fs::path aside = base + (n ? "-" + std::to_string(n) : "") + ext;
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EINVAL) { // a file system without RENAME_NOREPLACE
            if (FileManager::exists(aside)) continue;
            if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        }
        if (errno != EEXIST || n == 1000)
            return Result<fs::path>::failure(failure("cannot keep aside", path, errno));
    }
}

// Looks at the entry itself, so a link whose target is gone still exists. An error also answers
// false; use isMissing where absence must be certain.
bool exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

bool isMissing(const fs::path& path)
{
    struct stat st
    {
    };
    // ENOTDIR means that a parent in the path is not a folder, so nothing can be there either.
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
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
        // Links inside the tree are recreated as links rather than followed, so the copy does not
        // pull in content from elsewhere.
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
    // A plain rename would silently replace an existing file, so the destination is tested first.
    if (FileManager::exists(to)) return Status::failure(failure("cannot move to", to, EEXIST));
    std::error_code ec;
    fs::rename(from, to, ec);
    // Rename cannot cross file systems, so the item is copied and the source then removed.
    // remove_all resets ec, which still holds the cross-device error; if the removal fails, the
    // complete copy stays and the failure is reported.
    if (ec == std::errc::cross_device_link) {
        if (Status s = copyItem(from, to); !s) return s;
        fs::remove_all(from, ec);
    }
    if (ec) return Status::failure(failure("cannot move", from, ec));
    return Status::success();
}

Status removeItem(const fs::path& path)
{
    // remove_all counts a missing path as success, so absence has to be detected beforehand.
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
    // 5 s and 250000000 ns give 5.25. For present-day times a double resolves about a quarter of a
    // microsecond, so nanoseconds are rounded.
    return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

Result<double> creationDate(const fs::path& path)
{
    struct statx sx{};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) {
        return Result<double>::failure(failure("cannot read attributes of", path, errno));
    }
    // statx succeeds even where no birth time is kept; the returned mask tells whether that field
    // was filled.
    const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

Result<std::vector<std::string>> contentsOfDirectory(const fs::path& path)
{
    std::error_code ec;
    std::vector<std::string> names;
    // An error partway ends the loop with ec set, and the names gathered so far are dropped rather
    // than returned as a partial list. Sorting is by byte value, so "B" comes before "a".
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    if (ec) return Result<std::vector<std::string>>::failure(failure("cannot list", path, ec));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace fnd::FileManager
