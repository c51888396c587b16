/*
 * Holds one process-wide lock across text, newline and flush, which keeps each line whole.
 */
#include "foundation/Log.h"

#include <cstdio>
#include <mutex>

namespace fnd {

void log(std::string_view line)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace fnd
