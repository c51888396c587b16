#include "media/CommandRunner.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

// A stop ends the program running under it by a signal, and every later one at its start; a
// program run without one goes to its end.
TEST(ProgramStop, EndsTheRunningProgramAndEveryLaterOne)
{
    TempHome home;
    const std::string started = (home.path / "started").string();
    media::ProgramStop stop;
    std::thread stopper([&] {
        // Waits for the program to say that it runs.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(started) && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        stop.stop();
    });
    const media::ProgramRun running =
        media::runProgram("sh", {"-c", "touch \"$0\" && exec sleep 100", started}, "", &stop);
    stopper.join();
    EXPECT_TRUE(running.started);
    EXPECT_FALSE(running.exitCode);
    EXPECT_NE(running.message.find("signal 9"), std::string::npos) << running.message;
    EXPECT_TRUE(stop.stopped());

    const media::ProgramRun later = media::runProgram("sleep", {"100"}, "", &stop);
    EXPECT_TRUE(later.started);
    EXPECT_FALSE(later.exitCode);

    media::ProgramStop unused;
    EXPECT_TRUE(media::runProgram("sh", {"-c", "exit 0"}, "", &unused).succeeded());
    EXPECT_EQ(media::runProgram("sh", {"-c", "exit 3"}, "", &unused).exitCode, 3);
}
