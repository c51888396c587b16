/*
 * Gathers helpers for names and dates, file work, size texts, and the device and locale. Deleting,
 * copying, creating and sizing log a failure rather than throw a filesystem error. Two pieces of
 * state are shared: the Documents path, which createDirectory fills under a mutex and documentsURL
 * only reads, and the device kind, from which the identifier, the model name and the pad test
 * follow. Region and language together decide inChina.
 */
#include "Common/VxTools.h"

#include "Common/UtilityTools.h"
#include "Common/VxAESUtilsDuration.h"
#include "foundation/Bundle.h"
#include "foundation/Date.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Paths.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Guards cachedDocuments, which stays empty until createDirectory has succeeded.
std::mutex documentsMutex;
std::optional<std::string> cachedDocuments;

} // namespace

std::string VxTools::makeTimestampName()
{
    // Two calls within one millisecond give the same name.
    return std::to_string(nowMillis());
}

std::string VxTools::makeDatedTitle(const std::string& prefix)
{
    // Adds a suffix like "-0305-140709": month and day, then the time, without the year.
    return prefix + "-" + fnd::formatDate(fnd::nowSeconds(), "MMdd-HHmmss");
}

std::string VxTools::lowercased(std::string text)
{
    // The cast matters: std::tolower is undefined for negative values, which bytes above 127 have
    // where char is signed. The text is changed byte by byte.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string VxTools::fractionText(int n, double number)
{
    const std::string text = fnd::shortestText(number);
    const size_t dot = text.rfind('.');
    // For the text "3.14159" and n = 2 the result is "14", cut and not rounded. A text without a
    // dot is used whole.
    const std::string last = dot == std::string::npos ? text : text.substr(dot + 1);
    // Too few digits are refused, not padded; n < 0 is tested first because the cast would make it
    // huge.
    if (n < 0 || last.empty() || last.size() < size_t(n)) return "Invalid input";
    return last.substr(0, size_t(n));
}

int64_t VxTools::nowSeconds()
{
    return fnd::nowMillis() / 1000;
}

int64_t VxTools::nowMillis()
{
    return fnd::nowMillis();
}

std::string VxTools::dateText()
{
    return fnd::formatDate(fnd::nowSeconds(), "yyyy-MM-dd");
}

void VxTools::deleteFile(const std::optional<std::string>& path)
{
    if (!path) return;
    std::error_code ec;
    // fs::remove gives false without an error when nothing was there, so that is logged too. A
    // folder goes only if it is empty.
    if (!fs::remove(*path, ec) || ec) fnd::log("deleteFile failed: \"" + *path + "\"");
}

bool VxTools::copyFile(const std::string& source, const std::string& destination)
{
    std::error_code ec;
    // An existing target is refused up front, a dangling link included; the recursive copy would
    // otherwise merge a folder into an existing one. The error set by hand then shares the log
    // below.
    if (fs::exists(fs::symlink_status(destination, ec))) {
        ec = std::make_error_code(std::errc::file_exists);
    } else {
        fs::copy(source, destination, fs::copy_options::recursive, ec);
    }
    if (!ec) return true;
    fnd::log("==== copyFile error:" + ec.message() + ", from:file://" + source + ", to:file://" +
             destination);
    return false;
}

std::string VxTools::uniqueFileURL(const std::string& path)
{
    return VxAudioUtils::getUnrepeatedFileName(path);
}

bool VxTools::createDirectory()
{
    // Held over the disk work too, so that concurrent first calls do not create the folder at the
    // same time.
    std::lock_guard lock(documentsMutex);
    // After the first success the disk is not asked again; a failure leaves the cache empty and
    // the next call retries.
    if (cachedDocuments) return true;
    const fs::path docs = fnd::Paths::documents();
    std::error_code ec;
    if (!fs::exists(docs, ec) && !fs::create_directories(docs, ec)) {
        fnd::log("====ERR==== create directory failed(" + docs.string() + " : " + ec.message());
        return false;
    }
    cachedDocuments = docs.string();
    return true;
}

std::optional<std::string> VxTools::documentsURL()
{
    std::lock_guard lock(documentsMutex);
    return cachedDocuments;
}

uint64_t VxTools::fileSizeBytes(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        fnd::log("Error: " + std::string(std::strerror(errno)) + ": " + path);
        // Also the size of an empty file; only the log tells the two apart.
        return 0;
    }
    return uint64_t(st.st_size);
}

std::string VxTools::fileSizeText(const std::string& path)
{
    return byteCountText(fileSizeBytes(path));
}

std::string VxTools::byteCountText(uint64_t count)
{
    static const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    double x = double(count);
    size_t unit = 0;
    // Strictly greater: 1024 stays "1024.00 bytes", while 1536 becomes "1.50 KB".
    while (x > 1024 && unit + 1 < std::size(units)) {
        x /= 1024;
        ++unit;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4.2f %s", x, units[unit]);
    return buf;
}

bool VxTools::isVideoExtension(const std::string& extension)
{
    // Expects the extension without its dot: "MP4" matches, ".mp4" does not.
    const std::string lower = lowercased(extension);
    static const char* video[] = {"avi", "wmv", "mpg", "mpeg", "mov",
                                  "rm",  "ram", "swf", "flv",  "mp4"};
    return std::find(std::begin(video), std::end(video), lower) != std::end(video);
}

std::string UtilityTools::durationText(double seconds)
{
    return VxAESUtils::audioDurationString(seconds);
}

std::string UtilityTools::documentsPath()
{
    const std::string path = fnd::Paths::documents().string();
    fnd::log("############# %@ " + path);
    return path;
}

// Device and locale

namespace {

// Identifiers that match the screens of the device profiles (375 x 812 and 810 x 1080 points).
constexpr const char* phoneIdentifier = "iPhone12,3";
constexpr const char* tabletIdentifier = "iPad12,1";

// Atomic, so setDeviceKind and the readers may run on different threads.
std::atomic<VxDeviceKind> deviceKind{VxDeviceKind::Phone};

} // namespace

std::optional<std::string> VxTools::getCountryCode()
{
    const std::optional<std::string> region = fnd::Locale::regionCode();
    fnd::log("getCountryCode result=" + (region ? "Optional(\"" + *region + "\")" : "nil"));
    return region;
}

std::string VxTools::currentLanguage()
{
    const auto localizations = fnd::Bundle::main().preferredLocalizations();
    // An empty list of localizations counts as English.
    return currentLanguage(localizations.empty() ? std::string("en") : localizations.front());
}

std::string VxTools::currentLanguage(const std::string& localization)
{
    fnd::log("当前系统语言:" + localization);
    // Exact matches only: "zh-Hant-CN" gives "cn", but "zh-Hant" and "zh-Hans-SG" give "en".
    if (localization == "zh-Hans-US" || localization == "zh-Hans-CN" ||
        localization == "zh-Hant-CN" || localization == "zh-Hans")
        return "cn";
    return "en";
}

bool VxTools::inChina()
{
    // The region alone can decide for yes, never for no: region "US" with the language "zh-Hans"
    // still gives true.
    if (auto region = getCountryCode()) {
        std::transform(region->begin(), region->end(), region->begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (*region == "CN") return true;
    }
    return currentLanguage() == "cn";
}

void VxTools::setDeviceKind(VxDeviceKind kind)
{
    deviceKind.store(kind);
}

std::string VxTools::deviceModelIdentifier()
{
    // Only two identifiers can come out here, so deviceModelName() gives "iPhone 11 Pro" or "iPad
    // 9"; the overload with an argument takes others.
    const std::string identifier =
        deviceKind.load() == VxDeviceKind::Tablet ? tabletIdentifier : phoneIdentifier;
    fnd::log("手机型号：" + identifier);
    return identifier;
}

std::string VxTools::deviceModelName()
{
    return deviceModelName(deviceModelIdentifier());
}

std::string VxTools::deviceModelName(const std::string& identifier)
{
    static const std::unordered_map<std::string, std::string> names = {
        {"iPhone6,1", "iPhone 5s"},
        {"iPhone6,2", "iPhone 5s"},
        {"iPhone7,2", "iPhone 6"},
        {"iPhone7,1", "iPhone 6 Plus"},
        {"iPhone8,1", "iPhone 6s"},
        {"iPhone8,2", "iPhone 6s Plus"},
        {"iPhone8,4", "iPhone SE"},
        {"iPhone9,1", "iPhone 7"},
        {"iPhone9,3", "iPhone 7"},
        {"iPhone9,2", "iPhone 7 Plus"},
        {"iPhone9,4", "iPhone 7 Plus"},
        {"iPhone10,1", "iPhone 8"},
        {"iPhone10,4", "iPhone 8"},
        {"iPhone10,2", "iPhone 8 Plus"},
        {"iPhone10,5", "iPhone 8 Plus"},
        {"iPhone10,3", "iPhone X"},
        {"iPhone10,6", "iPhone X"},
        {"iPhone11,8", "iPhone XR"},
        {"iPhone11,2", "iPhone XS"},
        {"iPhone11,4", "iPhone XS Max"},
        {"iPhone11,6", "iPhone XS Max"},
        {"iPhone12,1", "iPhone 11"},
        {"iPhone12,3", "iPhone 11 Pro"},
        {"iPhone12,5", "iPhone 11 Pro Max"},
        {"iPhone12,8", "iPhone SE2"},
        {"iPhone13,1", "iPhone 12 mini"},
        {"iPhone13,2", "iPhone 12"},
        {"iPhone13,3", "iPhone 12 Pro"},
        {"iPhone13,4", "iPhone 12 Pro Max"},
        {"iPhone14,4", "iPhone 13 mini"},
        {"iPhone14,5", "iPhone 13"},
        {"iPhone14,2", "iPhone 13 Pro"},
        {"iPhone14,3", "iPhone 13 Pro Max"},
        {"iPhone14,6", "iPhone SE3"},
        {"iPhone14,7", "iPhone 14"},
        {"iPhone14,8", "iPhone 14 Plus"},
        {"iPhone15,2", "iPhone 14 Pro"},
        {"iPhone15,3", "iPhone 14 Pro Max"},
        {"iPad1,1", "iPad 1"},
        {"iPad2,1", "iPad 2"},
        {"iPad2,2", "iPad 2"},
        {"iPad2,3", "iPad 2"},
        {"iPad2,4", "iPad 2"},
        {"iPad3,1", "iPad 3"},
        {"iPad3,2", "iPad 3"},
        {"iPad3,3", "iPad 3"},
        {"iPad3,4", "iPad 4"},
        {"iPad3,5", "iPad 4"},
        {"iPad3,6", "iPad 4"},
        {"iPad6,11", "iPad 5"},
        {"iPad6,12", "iPad 5"},
        {"iPad7,5", "iPad 6"},
        {"iPad7,6", "iPad 6"},
        {"iPad7,11", "iPad 7"},
        {"iPad7,12", "iPad 7"},
        {"iPad11,6", "iPad 8"},
        {"iPad11,7", "iPad 8"},
        {"iPad12,1", "iPad 9"},
        {"iPad12,2", "iPad 9"},
    };
    auto it = names.find(identifier);
    // An identifier not in the table is returned as it is.
    return it == names.end() ? identifier : it->second;
}

bool VxTools::isPadDevice()
{
    return isPadDevice(deviceModelIdentifier());
}

bool VxTools::isPadDevice(const std::string& identifier)
{
    // A substring test, so the model digits do not matter; "x86_64" counts as a pad as well.
    return identifier.find("iPad") != std::string::npos ||
           identifier.find("x86_64") != std::string::npos;
}
