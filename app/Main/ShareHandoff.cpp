#include "Main/ShareHandoff.h"

#include "Common/VxTools.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"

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
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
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
    auto docs = fnd::Paths::documents();
    std::string stamp = VxTools::makeTimestampName();
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return (docs / (name + "_" + stamp)).string();
    return (docs / (name.substr(0, dot) + "_" + stamp + name.substr(dot))).string();
}

std::optional<std::string> receive(const std::string& url)
{
    fnd::log("application:" + url);
    auto name = fileNameFromURL(url);
    if (!name) {
        fnd::log("application share refused: the name is not one plain file name");
        return std::nullopt;
    }
    auto container = fnd::Paths::sharedContainer();
    if (!fnd::FileManager::isDirectory(container)) {
        fnd::log("write file failed");
        return std::nullopt;
    }
    auto source = container / *name;
    if (!std::filesystem::is_regular_file(source)) return std::nullopt;
    auto data = fnd::FileManager::readFile(source);
    if (!data) return std::nullopt;
    std::string destination = sharedFileDestinationPath(*name);
    fnd::log("application share data fileName=" + fileURL(source));
    fnd::log("application share data dest fileName=" + destination);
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
    if (!std::filesystem::is_regular_file(file)) {
        fnd::log("share failed: no file " + file);
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::copy_file(file, fnd::Paths::sharedContainer() / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        fnd::log("share failed: " + ec.message());
        return std::nullopt;
    }
    return std::string(urlScheme) + name;
}

} // namespace ShareHandoff
