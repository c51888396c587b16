/*
 * Carries a file between programs through the shared container. The sender's
 * placeInSharedContainer() copies it in and returns an address; receive() turns that address back
 * into a name, writes the data under a fresh name in Documents and then removes the original. Both
 * directions put the name through isPlainFileName(), and failures are reported as an empty result.
 */
#include "Main/ShareHandoff.h"

#include "Common/VxTools.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/Utf8.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace ShareHandoff {

namespace {

std::string fileURL(const std::filesystem::path& p)
{
    return "file://" + p.string();
}

std::string replaceAll(std::string text, const std::string& what)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

} // namespace

bool isPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // Read as unsigned, so the bytes of non-ASCII UTF-8 letters are 0x80 or more and pass, instead
    // of being negative and below 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/') return false;
    return true;
}

std::optional<std::string> fileNameFromURL(const std::string& url)
{
    std::string name = replaceAll(url, urlScheme);
    if (!isPlainFileName(name)) return std::nullopt;
    return name;
}

std::string sharedFileDestinationPath(const std::string& name)
{
    const std::string stamp = "_" + VxTools::makeTimestampName();
    // The last dot counts: "song.v2.mp3" splits into "song.v2" and ".mp3". Without a dot, npos
    // makes the base the whole name.
    const size_t dot = name.rfind('.');
    const std::string rest = dot == std::string::npos ? "" : fnd::validUtf8(name.substr(dot));
    // With a stamp of 14 bytes and ".mp3", the base may keep 255 - 18 = 237 bytes.
    std::string base = fnd::validUtf8(name.substr(0, dot));
    // Invalid bytes grow threefold as U+FFFD: the base gives way so the name still fits.
    if (base.size() + stamp.size() + rest.size() > NAME_MAX)
        base = fnd::cutUtf8(std::move(base),
                       NAME_MAX - std::min<size_t>(NAME_MAX, stamp.size() + rest.size()));
    return (fnd::Paths::documents() / (base + stamp + rest)).string();
}

std::optional<std::string> receive(const std::string& url)
{
    fnd::log("application:" + url);
    auto name = fileNameFromURL(url);
    if (!name) {
        fnd::log("application share refused: the name is not one plain file name");
        return std::nullopt;
    }
    if (name->size() > NAME_MAX) {
        fnd::log("application share refused: the name is longer than " + std::to_string(NAME_MAX) +
                 " bytes");
        return std::nullopt;
    }
    auto container = fnd::Paths::sharedContainer();
    if (!fnd::FileManager::isDirectory(container)) {
        fnd::log("write file failed");
        return std::nullopt;
    }
    auto source = container / *name;
    auto data = fnd::FileManager::readRegularFile(source);
    if (!data) return std::nullopt;
    const std::string destination = VxTools::uniqueFileURL(sharedFileDestinationPath(*name));
    fnd::log("application share data fileName=" + fileURL(source));
    fnd::log("application share data dest fileName=" + destination);
    // The copy is written before the original is removed, so a failed write leaves the file in the
    // container.
    if (auto s = fnd::FileManager::writeFileAtomically(destination, *data); !s) {
        fnd::log("write file error=" + s.message());
        return std::nullopt;
    }
    if (auto s = fnd::FileManager::removeItem(source); !s) {
        fnd::log("write file error=" + s.message());
        return std::nullopt;
    }
    fnd::log("application write file path=" + destination);
    return destination;
}

std::optional<std::string> placeInSharedContainer(const std::string& file)
{
    std::string name = std::filesystem::path(file).filename().string();
    if (!isPlainFileName(name)) {
        fnd::log("share refused: \"" + file + "\" does not end in a plain file name");
        return std::nullopt;
    }
    // The error_code overloads report failures here instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        fnd::log("share failed: no file " + file);
        return std::nullopt;
    }
    std::filesystem::copy_file(file, fnd::Paths::sharedContainer() / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        fnd::log("share failed: " + ec.message());
        return std::nullopt;
    }
    // A plain name has no slash and so cannot contain the scheme; fileNameFromURL() gives back
    // exactly this name.
    return std::string(urlScheme) + name;
}

} // namespace ShareHandoff
