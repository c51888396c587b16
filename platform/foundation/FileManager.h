#pragma once

#include "foundation/Result.h"
#include "foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <string>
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
// flushing, which can take a second on a busy disk.
Status writeFileAtomically(const std::filesystem::path& path, const Data& bytes,
                           Flush flush = Flush::ToDisk);

bool exists(const std::filesystem::path& path);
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
