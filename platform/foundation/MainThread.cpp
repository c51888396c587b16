/*
 * Returns at once on the main thread; otherwise names the function on stderr, then aborts without
 * unwinding.
 */
#include "foundation/MainThread.h"

#include "foundation/Dispatch.h"

#include <cstdio>
#include <cstdlib>

namespace fnd::detail {

void requireMainThread(const char* function)
{
    if (isMainThread()) return;
    std::fprintf(stderr, "%s: main thread only, called from another thread\n", function);
    std::abort();
}

} // namespace fnd::detail
