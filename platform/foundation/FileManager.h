#pragma once

#include "foundation/Result.h"
#include "foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

// Files and folders. Every call may come from any thread; failures say what and why.
namespace FileManager {

Result<Data> readFile(const std::filesystem::path& path);
// Reads a file that came from outside: only a regular file, never through a symbolic link
// (FIFOs, devices, folders and links fail).
Result<Data> readRegularFile(const std::filesystem::path& path);
// Replaces the file's content in place (creates it when missing).
Status writeFile(const std::filesystem::path& path, const Data& bytes);
enum class Flush
{
    ToDisk,   // user data: survives a power cut
    BySystem, // caches, checked when read: survives a crash of the program
};
// Writes a temporary file next to `path`, flushes it to disk and renames it over `path`:
// a crash leaves either the old or the new content, never a mix. `Flush::BySystem` skips the
// flushing, which can take a second on a busy disk. `mode` is the new file's permission bits
// before the umask.
Status writeFileAtomically(const std::filesystem::path& path, const Data& bytes,
                           Flush flush = Flush::ToDisk, unsigned mode = 0644);

// For writers that stream into the temporary file themselves: a fresh hidden name beside
// `path` (".<name>.tmp-XXXXXX"), then placeTemporaryFile to move it into place.
std::filesystem::path temporaryPathBeside(const std::filesystem::path& path);
// A new temporary file beside `path`, opened for writing (the caller closes `fd`).
struct TemporaryFile
{
    std::filesystem::path path;
    int fd = -1;
};
Result<TemporaryFile> createTemporaryBeside(const std::filesystem::path& path,
                                            unsigned mode = 0644);
// Flushes the finished temporary file to disk (as `flush` says) and renames it over `path`; on
// failure the temporary file is removed and `path` is left as it was.
Status placeTemporaryFile(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          Flush flush = Flush::ToDisk);
// Makes `copy` hold what the file at `path` holds (a hard link where the file system has them),
// replacing what `copy` held in one step; `path` is not touched.
Status keepCopy(const std::filesystem::path& path, const std::filesystem::path& copy);
// Whether the name is one temporaryPathBeside makes.
bool isTemporaryName(std::string_view name);
// Removes the temporary files that writers killed mid-write left in the folder and its
// subfolders (links are not followed). Only while no other process writes there.
void removeStaleTemporaries(const std::filesystem::path& folder);

// Moves a file that cannot be read out of the way, never over another: to
// "<stem>-unreadable-<milliseconds since 1970>[-n]<extension>" in the same folder.
Result<std::filesystem::path> keepAside(const std::filesystem::path& path);

bool exists(const std::filesystem::path& path);
// True only when nothing is there; false when something is, or when asking fails.
bool isMissing(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);

// Copies a file or a whole folder tree. Fails when the destination exists.
Status copyItem(const std::filesystem::path& from, const std::filesystem::path& to);
// Moves a file or folder. Fails when the destination exists.
Status moveItem(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file or a folder with its contents. Fails when nothing is there.
Status removeItem(const std::filesystem::path& path);
// Creates the folder and its missing parents; succeeds when the folder is already there.
Status createDirectories(const std::filesystem::path& path);

Result<std::uint64_t> fileSize(const std::filesystem::path& path);
// Seconds since 1970. The creation date is the modification date where the file system
// keeps no birth time.
Result<double> modificationDate(const std::filesystem::path& path);
Result<double> creationDate(const std::filesystem::path& path);
// Names of the entries of a folder, sorted.
Result<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path);

} // namespace FileManager
} // namespace fnd
