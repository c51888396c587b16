/*
 * Turns names and paths from outside into paths directly inside Documents. Each public path
 * builder runs its outside parts through plainFileName, so that no separator survives to point
 * into another folder, and inDocuments then joins the folder in front. Nothing here creates or
 * reserves a file, so a path is only as free as it was when it was looked up.
 */
#include "Storage/VxFilePathManager.h"

#include "Common/VxTools.h"
#include "foundation/Paths.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Splits at every separator and drops the empty pieces.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // A separator at the very end leaves start equal to the size, which costs one more pass and
    // adds nothing. For "a//b" the pass at 2 finds end equal to start and is skipped, giving "a"
    // and "b".
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string lastComponent(const std::string& path)
{
    auto pieces = split(path, '/');
    return pieces.empty() ? std::string() : pieces.back();
}

std::string inDocuments(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

bool exists(const std::string& path)
{
    // The link itself is tested, not its target, so a link pointing nowhere still counts as a
    // taken name.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

std::string VxFilePathManager::documentsDir()
{
    return fnd::Paths::documents().string();
}

std::string plainFileName(const std::string& name)
{
    std::string plain = name;
    for (char& c : plain)
        if (c == '/' || c == '\0') c = '_';
    // Tested after the replacement: "../" has become ".._" by now and passes as an ordinary name.
    if (plain == "." || plain == "..") return {};
    return plain;
}

std::string fileExtension(const std::string& nameOrPath)
{
    auto pieces = split(lastComponent(nameOrPath), '.');
    return pieces.empty() ? std::string() : pieces.back();
}

std::string fileBaseName(const std::string& nameOrPath)
{
    auto pieces = split(lastComponent(nameOrPath), '.');
    // ".mp3" splits into one piece, so it has an extension but no base name.
    if (pieces.size() < 2) return {};
    std::string base;
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        base += pieces[i];
    return base;
}

std::string uniqueDocumentPath(const std::string& baseName, const std::string& source)
{
    const std::string name = plainFileName(baseName);
    const std::string ext = plainFileName(fileExtension(source));
    std::string candidate = inDocuments(name + "." + ext);
    // Two calls with no file created in between return the same path.
    for (int64_t n = 1; exists(candidate); ++n)
        candidate = inDocuments(name + "(" + std::to_string(n) + ")." + ext);
    return candidate;
}

std::string timestampDocumentPath(const std::optional<std::string>& prefix, const std::string& ext)
{
    const std::string stamp = VxTools::makeTimestampName();
    // An empty prefix counts as none, so no name starts with a bare "_".
    const std::string name =
        prefix && !prefix->empty() ? plainFileName(*prefix) + "_" + stamp : stamp;
    return inDocuments(name + "." + plainFileName(ext));
}

std::string rootedDocumentPath(const std::string& storedPath)
{
    const std::string name = plainFileName(lastComponent(storedPath));
    return name.empty() ? std::string() : inDocuments(name);
}
