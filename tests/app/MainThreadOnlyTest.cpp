/*
 * Runs a set of engine and view calls once on the main thread and once on another, expecting the
 * second to end the process with a message.
 */
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "audio/Engine.h"
#include "audio/TestDevice.h"
#include "audio/nodes/MixerNode.h"
#include "foundation/MainThread.h"
#include "ui/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

void onAnotherThread(const std::function<void()>& fn)
{
    // Joining at once makes the call synchronous and keeps the borrowed function alive while the
    // thread uses it.
    std::thread(fn).join();
}

// Main-thread-only entry points stop a debug build when another thread calls them.
TEST(MainThreadOnlyDeathTest, EntryPointsRefuseOtherThreads)
{
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds only";
#endif
    // This style starts the test program anew for each death check, because forking a process that
    // has threads is unreliable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"the check itself", [] { FND_MAIN_THREAD_ONLY(); }},
        {"a view change", [] { ui::make<ui::View>()->setHidden(true); }},
        {"a graph change", [] { audio::Engine().attach(audio::MixerNode::make()); }},
        {"a project engine",
         [] { VxAudioGraphCtrl(std::make_shared<audio::TestDevice>()).setTrackVolume(-1, 1); }},
        {"an item player",
         [] { VxAudioGraphPlayer(std::make_shared<audio::TestDevice>()).setVolume(1); }},
    };
    for (const auto& c : cases) {
        // Passing here first shows that the later death comes from the thread and not from the
        // call itself.
        c.call(); // the main thread may
        EXPECT_DEATH(onAnotherThread(c.call), "main thread only") << c.name;
    }
}

} // namespace
