#pragma once

// FND_MAIN_THREAD_ONLY() at the top of a main-thread-only entry point: in a debug build a call
// from another thread stops the process at once, naming the function; a release build checks
// nothing.
#ifdef NDEBUG
#define FND_MAIN_THREAD_ONLY() ((void)0)
#else
#define FND_MAIN_THREAD_ONLY() ::fnd::detail::requireMainThread(__func__)
#endif

namespace fnd::detail {

// Aborts with a console line when the caller is not the main thread (see isMainThread()).
void requireMainThread(const char* function);

} // namespace fnd::detail
