/*
 * Drives the import menu through a simulated screen: its layout, the picker behind each row, and
 * what happens to the files picked. A film leads to the composition page on top of the menu, while
 * sounds go to the audioSelected closure and the menu then closes. Both happen after a delay, so
 * the tests step the clock to just before and just after it. The Menu fixture presents the page
 * over a plain host, which is therefore the top controller again once the menu has closed.
 */
#include "Video/VxVideoPageMenuController.h"

#include "Common/VxTools.h"
#include "Engine/VxMediaDuration.h"
#include "Home/VxMediaListController.h"
#include "Storage/VxFilePathManager.h"
#include "Video/VxComposeVideoController.h"

#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/media/FakeUser.h"
#include "support/media/MediaFixtures.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

#include <filesystem>

using ui::test::ControllerHarness;

namespace {

// A presented menu with all it stands on. The order of the members matters: user takes its folder
// from home.path, so home must come first. The audioSelected closure captures this, so a Menu has
// to stay where it was built.
struct Menu
{
    TempHome home;
    fixtures::FakeUser user{home.path / "user"};
    ControllerHarness ui;
    std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
    std::shared_ptr<VxVideoPageMenuController> menu = std::make_shared<VxVideoPageMenuController>();
    VxFileModelList handedBack;

    explicit Menu(VideoMenuPageType type)
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        ui.setRoot(host);
        ui.settle();
        // The type, the closure and the style are set before present, so the page has them when it
        // comes up. Only the audio page gets a closure.
        menu->pageType = type;
        if (type == VideoMenuPageType::import_audio)
            menu->audioSelected = [this](const VxFileModelPtr& m) { handedBack.push_back(m); };
        menu->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        host->present(menu, true);
        ui.settle();
    }
    // A sound model as the file selector reports it.
    static VxFileModelPtr sound(int64_t index)
    {
        auto m = VxFileModel::make();
        m->title = "s" + std::to_string(index);
        m->index = index;
        m->createTime = "2001-01-01";
        return m;
    }
};

} // namespace

TEST(VxVideoPageMenuControllerTest, RowsStandUnderTheSubtitleWithCancelBelow)
{
    for (auto [type, count] : {std::pair{VideoMenuPageType::import_video, 2u},
                               std::pair{VideoMenuPageType::import_audio, 4u}}) {
        SCOPED_TRACE(count);
        Menu m(type);
        ASSERT_EQ(m.menu->tiles.size(), count);
        // Rows are 75 high and 91 apart, which leaves gaps of 16. With four rows the last starts
        // at below + 36 + 273 = below + 309 and ends at below + 384, so the cancel button stands
        // at below + 434; with two rows it stands at below + 252.
        const double below = m.menu->subTitleLabel().frame().maxY();
        for (size_t k = 0; k < count; ++k) {
            EXPECT_EQ(m.menu->tiles[k]->frame().y(), below + 36 + 91 * double(k));
            EXPECT_EQ(m.menu->tiles[k]->frame().height(), 75);
            EXPECT_EQ(m.menu->tiles[k]->tag(), long(k));
        }
        EXPECT_EQ(m.menu->cancelBtn().frame().y(), m.menu->tiles.back()->frame().maxY() + 50);
        EXPECT_EQ(m.menu->pageTitleLabel().text(),
                  type == VideoMenuPageType::import_audio ? "选择音频" : "选择视频");
        ASSERT_TRUE(
            m.ui.savePng(testing::TempDir() + "video-menu-" + std::to_string(count) + ".png"));
        m.ui.tap(m.menu->cancelBtn());
        m.ui.runClock(0.05); // closed without animation
        EXPECT_EQ(m.ui.top(), m.host.get());
        EXPECT_FALSE(m.menu->fileSelector) << "cleaned up";
    }
}

TEST(VxVideoPageMenuControllerTest, EachRowOpensItsPickerWithTheFileTypeOfThePage)
{
    // The audio page's fourth row, tag 3, is not in the table because it opens the media library
    // instead; the test of the sounds covers it.
    const struct
    {
        VideoMenuPageType type;
        long tag;
        int64_t code;
        VxFileType fileType;
    } cases[] = {
        {VideoMenuPageType::import_video, 0, 32, VxFileType::Video},
        {VideoMenuPageType::import_video, 1, 42, VxFileType::Video},
        {VideoMenuPageType::import_audio, 0, 32, VxFileType::Audio},
        {VideoMenuPageType::import_audio, 1, 34, VxFileType::Audio},
        {VideoMenuPageType::import_audio, 2, 41, VxFileType::Audio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.type)) + " tag " + std::to_string(c.tag));
        Menu m(c.type);
        // Start from a type the row must (or must not) change.
        m.menu->fileSelector->fileType = VxFileType::Image;
        m.ui.tap(*m.menu->tiles[size_t(c.tag)]);
        m.ui.settle();
        EXPECT_EQ(m.menu->fileSelector->eventCode, c.code);
        // The first row of either page and code 42 set the file type. Codes 34 and 41 do not touch
        // it, so the Image put in above must survive.
        if (c.tag == 0 || c.code == 42)
            EXPECT_EQ(m.menu->fileSelector->fileType, c.fileType);
        else
            EXPECT_EQ(m.menu->fileSelector->fileType, VxFileType::Image) << "left unchanged";
        EXPECT_NE(m.ui.top(), m.menu.get()) << "a picker is up";
        m.ui.cancelPicker();
        m.ui.settle();
        EXPECT_EQ(m.ui.top(), m.menu.get()) << "a cancel leaves the menu as it was";
    }
}

TEST(VxVideoPageMenuControllerTest, APickedFilmOpensTheCompositionPageOverTheMenu)
{
    Menu m(VideoMenuPageType::import_video);
    const std::string film = VxFilePathManager::documentsDir() + "/film.mp4";
    ASSERT_TRUE(fixtures::video(film, 1));
    auto model = VxMediaDuration::makeFromFile(film, "film", VxDataSource::dsImport);
    ASSERT_TRUE(model);
    // An old date and the source dsImport go in, so the checks below can see the menu replace
    // both.
    model->createTime = "2001-01-01";
    const std::string dayBefore = VxTools::dateText();
    m.menu->fileSelected(model);
    // The page opens between 0.25 and 0.35 seconds after the pick: at the first stop the menu is
    // still on top, and after another 0.1 the page may be up.
    m.ui.runClock(0.25);
    EXPECT_EQ(m.ui.top(), m.menu.get());
    m.ui.runClock(0.1);
    m.ui.settle();
    auto* page = m.ui.topAs<VxComposeVideoController>();
    ASSERT_TRUE(page);
    // Compares pointers: the page works on the very model that was picked, not on a copy.
    EXPECT_EQ(page->fileModel, model);
    EXPECT_EQ(model->dataSource, VxDataSource::FileSelector);
    EXPECT_TRUE(model->createTime == dayBefore || model->createTime == VxTools::dateText())
        << model->createTime.value_or("(none)"); // either day when a midnight came between
    const auto stack = m.ui.presentationStack();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[1], m.menu.get()) << "the menu stays beneath";
    // Ends playback before m leaves scope and takes the screen with it.
    page->stopPlay();
}

TEST(VxVideoPageMenuControllerTest, SoundsGoBackOnceAndTheMenuClosesLater)
{
    {
        // The music folder: indexes rise by the position, only the first goes back.
        Menu m(VideoMenuPageType::import_audio);
        // Read before the call, so that the stamp matches one of two days even if midnight passes
        // during the test.
        const std::string dayBefore = VxTools::dateText();
        m.menu->multiFileSelected({Menu::sound(100), Menu::sound(200), Menu::sound(300)});
        ASSERT_EQ(m.handedBack.size(), 1u);
        // The position is added to each index, and the first position is 0, so 100 stays 100.
        EXPECT_EQ(m.handedBack[0]->index, 100);
        const auto day = m.handedBack[0]->createTime;
        EXPECT_TRUE(day == dayBefore || day == VxTools::dateText()) << day.value_or("(none)");
        m.ui.runClock(0.25);
        EXPECT_EQ(m.ui.top(), m.menu.get());
        m.ui.runClock(0.1);
        EXPECT_EQ(m.ui.top(), m.host.get());
    }
    {
        Menu m(VideoMenuPageType::import_audio);
        auto a = Menu::sound(1), b = Menu::sound(2), c = Menu::sound(3);
        m.menu->multiFileSelected({a, b, c});
        // The models are changed in place, also those not handed back: 2 + 1 = 3 for the second
        // and 3 + 2 = 5 for the third.
        EXPECT_EQ(b->index, 3);
        EXPECT_EQ(c->index, 5);
    }
    {
        // A photo-library or Files pick goes back unchanged.
        Menu m(VideoMenuPageType::import_audio);
        auto s = Menu::sound(7);
        m.menu->fileSelected(s);
        ASSERT_EQ(m.handedBack.size(), 1u);
        // Unlike a film or a list of sounds, a single sound is not stamped with today's date.
        EXPECT_EQ(s->createTime, "2001-01-01");
        EXPECT_EQ(s->dataSource, VxDataSource::dsImport);
        m.ui.runClock(0.35);
        EXPECT_EQ(m.ui.top(), m.host.get());
    }
    {
        // The media library: its hand-back reaches the page's closure, then the menu closes.
        Menu m(VideoMenuPageType::import_audio);
        m.ui.tap(*m.menu->tiles[3]);
        m.ui.settle();
        auto* nav = m.ui.topAs<ui::NavigationController>();
        ASSERT_TRUE(nav);
        auto* list =
            dynamic_cast<VxMediaListController*>(ControllerHarness::navigationStack(*nav).front());
        ASSERT_TRUE(list && list->audioSelected);
        EXPECT_EQ(list->pageType, MediaPageType::Append);
        // As the list does: it closes itself, then hands the copy over.
        auto handBack = list->audioSelected;
        nav->dismiss(true);
        m.ui.settle();
        handBack(Menu::sound(9));
        EXPECT_EQ(m.handedBack.size(), 1u);
        m.ui.runClock(0.35);
        EXPECT_EQ(m.ui.top(), m.host.get());
    }
    {
        // The video page takes no list; an empty list is only logged.
        Menu m(VideoMenuPageType::import_video);
        m.menu->multiFileSelected({Menu::sound(1)});
        m.menu->multiFileSelected({});
        // Well past the 0.35 seconds by which the other cases have closed the menu, so a close
        // that was wrongly scheduled would show.
        m.ui.runClock(0.5);
        EXPECT_EQ(m.ui.top(), m.menu.get());
    }
}

TEST(VxVideoPageMenuControllerTest, BlackInBothThemes)
{
    for (bool dark : {false, true}) {
        fnd::UserDefaults::standard().setBool("VxBlacked", dark);
        Menu m(VideoMenuPageType::import_audio);
        // Run by hand, so the colour is read after one more appearance, which could have repainted
        // the view.
        m.menu->viewWillAppear(false);
        EXPECT_EQ(m.menu->view().backgroundColor(), ui::Color::fromHex("#000000")) << dark;
    }
}
