/*
 * Turns play times into clock texts and finds free file names. Both text forms share one rounding
 * and one formatter and differ only in whether hours appear below an hour.
 */
#include "Common/VxAESUtilsDuration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;

namespace {

std::string piece(int64_t v)
{
    return v < 10 ? "0" + std::to_string(v) : std::to_string(v);
}

std::string clockText(double seconds, bool alwaysHours)
{
    const int64_t s = VxAESUtils::clockSeconds(seconds);
    // 3725 gives "01:02:05"; with alwaysHours, 65 gives "00:01:05" below.
    if (s >= 3600) return piece(s / 3600) + ":" + piece((s % 3600) / 60) + ":" + piece(s % 60);
    const std::string hours = alwaysHours ? "00:" : "";
    if (s >= 60) return hours + piece(s / 60) + ":" + piece(s % 60);
    return hours + "00:" + piece(s);
}

} // namespace

namespace VxAESUtils {

int64_t clockSeconds(double seconds)
{
    if (!std::isfinite(seconds)) return 0;
    constexpr double bound = double(std::numeric_limits<int32_t>::max());
    // The clamp keeps the product within int64_t, at most about 2.1e12. 0.9999999 becomes 1000 ms,
    // hence 1 s.
    const int64_t ms = std::llround(std::clamp(seconds, -bound, bound) * 1000);
    return ms / 1000;
}

std::string audioDurationString(double seconds)
{
    return clockText(seconds, false);
}

std::string audioEditDurationString(double seconds)
{
    return clockText(seconds, true);
}

} // namespace VxAESUtils

std::string VxAudioUtils::getUnrepeatedFileName(const std::string& path)
{
    std::error_code ec;
    // The status of the link itself is asked, so a dangling link also counts as taken.
    if (!fs::exists(fs::symlink_status(path, ec))) return path;
    const fs::path p(path);
    const std::string ext = p.has_extension() ? p.extension().string().substr(1) : "";
    // For "/a/b.mp3" the stem is "/a/b", so the first candidate is "/a/b(1).mp3".
    const std::string stem = ext.empty() ? path : path.substr(0, path.size() - ext.size() - 1);
    for (int64_t n = 1;; ++n) {
        std::string candidate = stem + "(" + std::to_string(n) + ")";
        if (!ext.empty()) candidate += "." + ext;
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}
