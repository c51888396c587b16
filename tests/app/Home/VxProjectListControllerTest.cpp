/*
 * Drives the project list controller and compares the rows it shows with what is left in the
 * project archive. The Projects fixture saves its projects first, and open() then presents the
 * list inside a navigation screen; each test calls open() before it touches the list. From there
 * the tests search, reverse, rename, delete and open rows, reading shown() for the controller's
 * current rows and stored() for a fresh load of the archive.
 */
#include "Home/VxProjectListController.h"

#include "Common/Widgets/PurperEvent.h"
#include "EditAudio/VxAudioEditController.h"
#include "Home/VxProjectListItemView.h"
#include "Separator/VxSeparatorMixController.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

#include <cstdlib>

using ui::test::ControllerHarness;

namespace {

std::string documents(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

VxFileModelPtr clip(const std::string& title, const std::string& file, bool write = true)
{
    const std::string path = documents(file);
    // These are 8820 samples: as two channels at 44100 Hz they make 4410 frames or 0.1 s, the
    // endTime set below. With write false the clip names a file that was not made.
    if (write) audiotest::writeSoundFile(path, std::vector<float>(4410 * 2, 0.1f));
    auto c = VxFileModel::make(title, path, "00:00", "1 KB", "", {}, false, false);
    c->endTime = 0.1;
    return c;
}

// Saved projects, stored in the given order, and the list presented as Home presents it.
struct Projects
{
    // Members are destroyed in reverse order, so the home outlasts the harness and the controllers
    // declared after it.
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<VxProjectListController> list = std::make_shared<VxProjectListController>();
    std::shared_ptr<ui::NavigationController> nav;

    explicit Projects(const std::vector<std::string>& names = {"Demo", "demo two", "Band"})
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        VxProjectModelList projects;
        for (size_t i = 0; i < names.size(); ++i) {
            auto p = VxProjectModel::make(ProjectType::draft, names[i]);
            // The indexes differ (1'700'000'000, then 1'700'000'001), so projects stay distinct
            // even when a rename gives two of them one name.
            p->index = 1'700'000'000 + int64_t(i);
            // The outer list holds tracks and the inner one a track's clips, so this is one track
            // with one clip.
            p->trackDataArray = {{clip("c" + std::to_string(i), "p" + std::to_string(i) + ".wav")}};
            projects.push_back(p);
        }
        // A fatal ASSERT returns from its function and cannot be used in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(VxCacheManager::shared().saveProjectArray(
            projects, VxCacheManager::localProjectArchivePath()));
    }
    void open()
    {
        // The list needs a screen beneath it to be presented from, so a plain controller serves as
        // root.
        ui.setRoot(std::make_shared<ui::ViewController>());
        nav = std::make_shared<ui::NavigationController>(list);
        nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        ui.top()->present(nav, false);
        ui.settle();
    }
    std::vector<std::string> names(const VxProjectModelList& projects) const
    {
        std::vector<std::string> out;
        for (const auto& p : projects)
            out.push_back(p->name.value_or(""));
        return out;
    }
    std::vector<std::string> shown() const { return names(list->dataArray); }
    std::vector<std::string> stored() const
    {
        // An archive that fails to load gives an empty list here, the same as an archive without
        // projects.
        return names(VxCacheManager::shared().loadProjects().value_or(VxProjectModelList{}));
    }
};

} // namespace

TEST(VxProjectListControllerTest, SearchIsCaseSensitiveAndReversalFlipsWhatIsShown)
{
    Projects p;
    p.open();
    EXPECT_EQ(p.list->titleLabel->text(), "项目");
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"Demo", "demo two", "Band"}));
    p.list->searchData(std::string("demo"));
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"demo two"}));
    p.list->sortClick();
    // The order is read after the harness clock has moved on, which leaves time for a delayed
    // reload.
    p.ui.runClock(0.1);
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"demo two"}));
    p.list->searchData(std::string("DEMO"));
    EXPECT_TRUE(p.shown().empty());
    p.list->searchData(std::nullopt);
    p.list->sortClick();
    p.ui.runClock(0.1);
    // This is the stored order reversed once: the earlier sortClick, made while one row was
    // filtered, has left the full list as it was.
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"Band", "demo two", "Demo"}));
    p.list->sortClick();
    p.ui.runClock(0.1);
    EXPECT_EQ(p.shown(), (std::vector<std::string>{"Demo", "demo two", "Band"}));

    // Rows show the project's name and, without a picture, "p_audio".
    p.list->searchData(std::nullopt);
    auto* cell = dynamic_cast<VxProjectListItemView*>(p.list->tableView->cellForRow({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(p.ui.labelText(*cell->nameLabel), "Demo");
    EXPECT_EQ(cell->iconView->image(), ui::Image::named("p_audio"));
    if (const char* dir = std::getenv("TEMBRIX_SHOTS")) {
        EXPECT_TRUE(p.ui.savePng(std::filesystem::path(dir) / "project-list.png"));
    }
}

TEST(VxProjectListControllerTest, RenameAndDeleteRewriteTheArchiveAndKeepMediaFiles)
{
    Projects p;
    p.open();
    // Row 0 of the filtered list is the third project in the archive, so the rename below has to
    // find the project itself and not go by row number.
    p.list->searchData(std::string("Band"));
    p.list->transfer(PurperEvent::withRow(PurperEvent::Case::showActions, 0));
    ASSERT_TRUE(p.list->itemBottomMenu && !p.list->itemBottomMenu->isHidden());
    // A name another project has, and one of blanks, are both accepted.
    p.list->renameProject("Demo", p.list->dataArray[0]);
    EXPECT_EQ(p.stored(), (std::vector<std::string>{"Demo", "demo two", "Demo"}));
    EXPECT_EQ(p.shown().size(), 3u) << "a rename reloads the whole list";
    p.list->currentCellIndex = 1;
    p.list->renameProject("   ", p.list->dataArray[1]);
    EXPECT_EQ(p.stored()[1], "   ");

    p.list->currentCellIndex = 0;
    p.list->deleteCurrentProject();
    EXPECT_EQ(p.stored(), (std::vector<std::string>{"   ", "Demo"}));
    EXPECT_TRUE(std::filesystem::exists(documents("p0.wav")));

    // Rows that are not rows do nothing; an archive that cannot be read empties both lists.
    p.list->currentCellIndex = 5;
    p.list->deleteCurrentProject();
    p.list->menuItemSelected(2, "删除");
    EXPECT_EQ(p.stored().size(), 2u);
    std::filesystem::remove(VxCacheManager::localProjectArchivePath());
    p.list->setupData();
    EXPECT_TRUE(p.list->dataArray.empty());
    EXPECT_TRUE(p.list->allDataArray.empty());
}

TEST(VxProjectListControllerTest, ASeparatorProjectOpensTheMixerOrElseTheEditor)
{
    Projects p(std::vector<std::string>{});
    auto good = VxProjectModel::make(ProjectType::separator, "Split");
    good->index = 1;
    // The song's file is gone: the first stem stands in for it.
    good->trackDataArray = {{clip("song", "gone.wav", false)},
                            {clip("vocals", "v.wav"), clip("accompaniment", "a.wav")}};
    auto broken = VxProjectModel::make(ProjectType::separator, "Broken");
    broken->index = 2;
    broken->trackDataArray = {{clip("song", "s.wav")}};
    auto plain = VxProjectModel::make(ProjectType::draft, "Plain");
    plain->index = 3;
    plain->trackDataArray = {{clip("one", "one.wav")}};
    // Replaces the empty archive that the fixture saved, and has to happen before open().
    ASSERT_TRUE(VxCacheManager::shared().saveProjectArray({good, broken, plain},
                                                          VxCacheManager::localProjectArchivePath()));
    p.open();

    p.list->openProject(0);
    p.ui.settle();
    auto* mixer = dynamic_cast<VxSeparatorMixController*>(p.nav->topViewController());
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->fileModel->title, "vocals");
    EXPECT_EQ(mixer->trackNum, 2);
    ASSERT_EQ(mixer->dataArray.size(), 2u);
    // The mixer holds a different object for the stem than the list's project does, so the
    // pointers must differ.
    EXPECT_NE(mixer->dataArray[0], p.list->dataArray[0]->trackDataArray[1][0]);
    EXPECT_EQ(mixer->projectModel->name, "Split");
    p.nav->popViewController(false);
    p.ui.settle();

    // Row 1 is a separator project with a song track but no stems, and row 2 is a draft; both end
    // in the editor.
    for (int row : {1, 2}) {
        p.list->openProject(row);
        p.ui.settle();
        EXPECT_NE(dynamic_cast<VxAudioEditController*>(p.nav->topViewController()), nullptr) << row;
        p.nav->popViewController(false);
        p.ui.settle();
    }
}
