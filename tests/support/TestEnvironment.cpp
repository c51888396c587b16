#include <cstdlib>

// Every test program runs without a sound card or display, and knows the source tree.
namespace {
struct TestEnvironment
{
    TestEnvironment()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("TEMBRIX_SOURCE_DIR", TEMBRIX_SOURCE_DIR, 0);
    }
};
const TestEnvironment environment;
} // namespace
