#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

enum class VxDeviceKind
{
    Phone,
    Tablet,
};

// Stateless file, time, device and locale helpers. Callable from any thread.
class VxTools
{
public:
    // Naming and time texts
    // The current time in whole milliseconds since 1970, as decimal digits.
    static std::string makeTimestampName();
    // prefix + "-" + local "MMdd-HHmmss", e.g. Rec-0315-142501.
    static std::string makeDatedTitle(const std::string& prefix);
    // The first n digits after the point of the number's shortest decimal text, or
    // "Invalid input".
    static std::string fractionText(int n, double number);
    // The text with each byte through std::tolower: ASCII letters in lower case.
    static std::string lowercased(std::string text);
    // Seconds since 1970, fraction cut off.
    static int64_t nowSeconds();
    // Milliseconds since 1970, fraction cut off.
    static int64_t nowMillis();
    // Today in local time as "yyyy-MM-dd".
    static std::string dateText();

    // Files
    // Removes the item; a failure is one console line.
    static void deleteFile(const std::optional<std::string>& path);
    // Copies a file or folder; fails when the destination exists.
    static bool copyFile(const std::string& source, const std::string& destination);
    // The path itself when free, else the first free name(1).ext, name(2).ext ... beside it.
    static std::string uniqueFileURL(const std::string& path);
    // Makes sure the Documents folder exists and keeps it in documentsURL.
    static bool createDirectory();
    static std::optional<std::string> documentsURL();
    static uint64_t fileSizeBytes(const std::string& path);
    static std::string fileSizeText(const std::string& path);
    // "%4.2f" of the count in the largest unit that keeps it at or below 1024, and the unit.
    static std::string byteCountText(uint64_t count);
    static bool isVideoExtension(const std::string& extension);
    template <typename T> static std::vector<T> uniqueElements(const std::vector<T>& elements)
    {
        std::unordered_set<T> seen;
        std::vector<T> out;
        for (const T& e : elements)
            if (seen.insert(e).second) out.push_back(e);
        return out;
    }

    // Device and locale
    // Region of the current locale (US, CN), or nothing.
    static std::optional<std::string> getCountryCode();
    // "cn" or "en" by the app's preferred localization.
    static std::string currentLanguage();
    static std::string currentLanguage(const std::string& localization);
    // Whether the China variant applies: the locale's region is CN (in any case) or the app
    // speaks Chinese.
    static bool inChina();
    // The kind of the app's device profile, handed down at launch (phone until then).
    static void setDeviceKind(VxDeviceKind kind);
    // The device model identifier of that kind.
    static std::string deviceModelIdentifier();
    static std::string deviceModelName();
    static std::string deviceModelName(const std::string& identifier);
    static bool isPadDevice();
    static bool isPadDevice(const std::string& identifier);
};
