/*
 * Keeps a tab-separated text log that record appends to and entries reads back. Both hold the same
 * mutex while they use the file, so a reader does not meet a line half written by another thread.
 * record blanks control characters in its fields before joining them, which lets entries split on
 * line breaks and tabs without any escaping.
 */
#include "services/ServiceLog.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace services::ServiceLog {
namespace {

std::mutex mutex;
std::atomic<bool> reportedFailure{false};

std::string oneLine(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

std::string utcNow()
{
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

} // namespace

fs::path path()
{
    return fnd::Paths::home() / "Library" / "Logs" / "services.log";
}

void record(std::string_view package, std::string_view event, std::string_view detail)
{
    std::string line =
        utcNow() + '\t' + oneLine(package) + '\t' + oneLine(event) + '\t' + oneLine(detail) + '\n';
    std::lock_guard lock(mutex);
    fs::path file = path();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // A missing file sets ec, so the first write skips the move. The size is tested before the
    // append, so the line that crosses maximumSize still lands in the old log.
    if (auto size = fs::file_size(file, ec); !ec && size >= maximumSize)
        fs::rename(file, fs::path(file) += ".1", ec);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line;
    out.flush();
    if (!out && !reportedFailure.exchange(true))
        fnd::log("services: cannot write " + file.string());
}

std::vector<Entry> entries()
{
    std::lock_guard lock(mutex);
    std::vector<Entry> result;
    std::ifstream in(path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        Entry e;
        std::string* fields[] = {&e.time, &e.package, &e.event, &e.detail};
        size_t start = 0;
        for (size_t i = 0; i < 4; ++i) {
            // The fourth field takes the rest of the line. A line with fewer tabs leaves its later
            // fields empty.
            size_t tab = i < 3 ? line.find('\t', start) : std::string::npos;
            *fields[i] =
                line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        result.push_back(std::move(e));
    }
    return result;
}

} // namespace services::ServiceLog
