/*
 * Unpacks a zip archive in two passes over its directory. The first reads names and declared sizes
 * and can refuse the archive while the disk is still untouched; the second walks the entries in
 * the same order, reads each one whole into memory, checks it and writes it below the destination.
 * The entries vector links the passes, by position. Failures come back as a status, and the
 * archive handle is closed on each way out.
 */
#include "Main/ZipArchive.h"

#include "foundation/FileManager.h"

#include <minizip/unzip.h>

#include <memory>
#include <string>
#include <vector>

namespace ZipArchive {

namespace {

constexpr uint64_t maxEntries = 20000;
constexpr uint64_t maxUnpackedBytes = 512ull << 20;

struct UnzCloser
{
    void operator()(void* f) const { unzClose(f); }
};
using UnzFile = std::unique_ptr<void, UnzCloser>;

struct Entry
{
    std::string name;
    uint64_t size = 0;
};

// Asks twice: first for the length, then for the bytes. The string keeps the stored length, so a
// NUL inside the name stays visible to isSafeEntryName. A failed read gives an empty name, which
// that check refuses.
std::string entryName(unzFile f, unz_file_info64& info)
{
    if (unzGetCurrentFileInfo64(f, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return {};
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(f, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK)
        return {};
    return name;
}

} // namespace

bool isSafeEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '/') return false;
    // Unsigned, because with a signed char the bytes of UTF-8 names from 0x80 up would compare as
    // negative and be refused as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
    size_t start = 0;
    // Compares whole segments: "a/../b" is refused, while "a/..b" passes. After the last segment
    // start becomes size + 1, which ends the loop; "dir/" just adds an empty segment.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

fnd::Status unzip(const std::filesystem::path& archive, const std::filesystem::path& destination)
{
    UnzFile file(unzOpen64(archive.c_str()));
    if (!file) return fnd::Status::failure("cannot open zip archive " + archive.string());
    unzFile f = file.get();

    // First pass: every name must be safe and the sizes bounded, before anything is written.
    std::vector<Entry> entries;
    uint64_t total = 0;
    for (int rc = unzGoToFirstFile(f); rc == UNZ_OK; rc = unzGoToNextFile(f)) {
        unz_file_info64 info{};
        std::string name = entryName(f, info);
        if (!isSafeEntryName(name))
            return fnd::Status::failure("zip entry refused: \"" + name + "\" leaves the folder");
        total += info.uncompressed_size;
        if (entries.size() >= maxEntries || total > maxUnpackedBytes)
            return fnd::Status::failure("zip archive too large: " + archive.string());
        entries.push_back({std::move(name), info.uncompressed_size});
    }

    std::error_code ec;
    std::filesystem::create_directories(destination, ec);
    size_t index = 0;
    for (int rc = unzGoToFirstFile(f); rc == UNZ_OK && index < entries.size();
         rc = unzGoToNextFile(f), ++index) {
        const Entry& e = entries[index];
        auto target = destination / e.name;
        // A trailing slash marks a folder entry, which has no data to read. Names are not empty
        // here, so back() is valid.
        if (e.name.back() == '/') {
            if (auto s = fnd::FileManager::createDirectories(target); !s) return s;
            continue;
        }
        if (auto s = fnd::FileManager::createDirectories(target.parent_path()); !s) return s;
        if (unzOpenCurrentFile(f) != UNZ_OK)
            return fnd::Status::failure("cannot read zip entry " + e.name);
        fnd::Data bytes(e.size);
        uint64_t got = 0;
        int n = 0;
        // Reads at most 1 MiB a time, so an entry of 2.5 MiB takes at least three reads. An empty
        // entry skips the loop.
        while (got < bytes.size() &&
               (n = unzReadCurrentFile(
                    f, bytes.data() + got,
                    static_cast<unsigned>(std::min<uint64_t>(bytes.size() - got, 1u << 20)))) > 0)
            got += static_cast<uint64_t>(n);
        uint8_t extra = 0;
        // Tries for one byte past the declared size, so an entry that yields more counts as
        // damaged.
        bool longer = got == bytes.size() && unzReadCurrentFile(f, &extra, 1) > 0;
        // The checksum result only arrives on closing, so the file is written after this.
        int closed = unzCloseCurrentFile(f);
        if (n < 0 || got != bytes.size() || longer || closed == UNZ_CRCERROR)
            return fnd::Status::failure("damaged zip entry " + e.name);
        if (auto s = fnd::FileManager::writeFileAtomically(target, bytes); !s) return s;
    }
    return fnd::Status::success();
}

} // namespace ZipArchive
