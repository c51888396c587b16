#include "Storage/VxCacheManager.h"

#include "Storage/VxFilePathManager.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// A project large enough that its archive takes a while to write.
VxProjectModelPtr project(const std::string& name, int64_t index, int clips)
{
    auto p = VxProjectModel::make(ProjectType::draft, name);
    p->index = index;
    for (int t = 0; t < 8; ++t) {
        VxFileModelList lane;
        for (int c = 0; c < clips; ++c)
            lane.push_back(VxFileModel::make(name + "-" + std::to_string(c),
                                             VxFilePathManager::documentsDir() + "/a.wav", "00:03",
                                             "1 KB", "2024-01-02", {}, false, false));
        p->trackDataArray.push_back(lane);
    }
    return p;
}

void sleepMicroseconds(long us)
{
    timespec t{us / 1000000, (us % 1000000) * 1000};
    nanosleep(&t, nullptr);
}

} // namespace

TEST(ProjectSaveKill, AKilledSaveLeavesTheOldOrTheNewProjectsReadable)
{
    TempHome home;
    std::filesystem::create_directories(VxFilePathManager::documentsDir());
    auto& cache = VxCacheManager::shared();
    ASSERT_TRUE(cache.saveProject(project("other", 100, 2)));
    ASSERT_TRUE(cache.saveProject(project("old", 200, 60)));

    // How long one save takes here, to spread the kills over it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(cache.saveProject(project("old", 200, 60)));
    const long span =
        std::max<long>(1000, long(std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count()));

    std::mt19937 rng(7);
    std::uniform_int_distribution<long> when(0, span * 3 / 2);
    int sawNew = 0, sawOld = 0;
    for (int run = 0; run < 40; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool ok = VxCacheManager::shared().saveProject(project("new", 200, 60));
            _exit(ok ? 0 : 1);
        }
        // The first run kills at once and the last lets the save finish, so both sides are
        // seen however busy the machine is; the others land anywhere in between.
        const long delay = when(rng);
        if (run == 0) {
            kill(child, SIGKILL);
        } else if (run < 39) {
            sleepMicroseconds(delay);
            kill(child, SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);

        auto stored = cache.loadProjects();
        ASSERT_TRUE(stored) << "run " << run;
        ASSERT_EQ(stored->size(), 2u) << "run " << run;
        const auto& edited = *(*stored)[0]->index == 200 ? (*stored)[0] : (*stored)[1];
        const auto& other = edited == (*stored)[0] ? (*stored)[1] : (*stored)[0];
        EXPECT_EQ(other->name, "other");
        ASSERT_TRUE(edited->name == "old" || edited->name == "new") << "run " << run;
        ASSERT_EQ(edited->trackDataArray.size(), 8u);
        EXPECT_EQ(edited->trackDataArray[7].size(), 60u);
        EXPECT_EQ(edited->trackDataArray[7][59]->title, *edited->name + "-59");
        (edited->name == "new" ? sawNew : sawOld)++;
        // Back to the old version for the next run.
        ASSERT_TRUE(cache.saveProject(project("old", 200, 60)));
    }
    // The kills landed before and after the rename, not all on one side.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}
