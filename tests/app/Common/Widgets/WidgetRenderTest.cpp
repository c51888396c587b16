/*
 * Draws the shared widgets in a test window, saves pictures of them as PNG files and compares
 * single pixels with the expected colours. Tests add views to a backdrop or show them on their
 * own, then call save(), which also loads the file into the surface that pixel() reads, so pixel
 * checks refer to the latest save. Dark mode is a stored user default, switched on before the
 * widgets that need it are made and removed at teardown. A last test checks that named pictures
 * load.
 */
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/RwdCarMoreBtnsView.h"
#include "Common/Widgets/ShareTypeMenuView.h"
#include "Common/Widgets/ShowAllView.h"
#include "Common/Widgets/VideoMenuItemTypeView.h"
#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Common/Widgets/VxCommonEmptyView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxComponentUtils.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxFuncSubView.h"
#include "Common/Widgets/VxHorizonBlockSliderView.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "Common/Widgets/VxTitleView.h"
#include "Common/Widgets/VxVerticalSliderView.h"
#include "Common/Widgets/VxWavePlotView.h"

#include "foundation/UserDefaults.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>

using ui::Rect;

namespace {

// Renders the window to a PNG (into $TEMBRIX_KEEP_PNG when set, to look at) and reads back
// the colour of a pixel.
struct Gallery : ::testing::Test
{
    TempHome home;
    LocalizedTexts localized;
    ui::test::UiHarness h;
    std::shared_ptr<ui::View> backdrop = std::make_shared<ui::View>(Rect(0, 0, 375, 812));
    // The last picture saved, owned here: save() frees the old one before loading the next, and
    // the destructor frees the final one. It is null until the first save().
    cairo_surface_t* surface = nullptr;

    Gallery()
    {
        backdrop->setBackgroundColor(colorFromHex("#2A2A2A"));
        h.show(backdrop);
    }
    // As the app runs once its first screen has loaded.
    void darkMode() { fnd::UserDefaults::standard().setBool("VxBlacked", true); }
    // The dark setting would otherwise carry over into the next test. The clock then runs on so
    // that hints still showing can end.
    ~Gallery() override
    {
        fnd::UserDefaults::standard().removeObject("VxBlacked");
        if (surface) cairo_surface_destroy(surface);
        VxCommonHud::hideLoading();
        h.runClock(5);
    }
    void save(const std::string& name)
    {
        std::filesystem::path dir = home.path;
        if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
        auto path = dir / (name + ".png");
        h.runClock(0.5);
        ASSERT_TRUE(h.savePng(path));
        if (surface) cairo_surface_destroy(surface);
        surface = cairo_image_surface_create_from_png(path.c_str());
        // One pixel per point, so pixel() can take the same coordinates as the frames.
        ASSERT_EQ(cairo_image_surface_get_width(surface), 375);
        ASSERT_EQ(cairo_image_surface_get_height(surface), 812);
    }
    // Unpacks cairo's 32-bit word, with red in bits 16 to 23 and green and blue below it: 0x3E688C
    // gives red 62 / 255, about 0.24. The alpha byte is ignored.
    ui::Color pixel(int x, int y) const
    {
        cairo_surface_flush(surface);
        auto* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return ui::Color::rgba(((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0,
                               (p & 0xff) / 255.0);
    }
    // Allows up to 7 steps of 255 per channel, which absorbs rounding and slight blending.
    static bool near(ui::Color a, ui::Color b)
    {
        return std::abs(a.red - b.red) < 0.03 && std::abs(a.green - b.green) < 0.03 &&
               std::abs(a.blue - b.blue) < 0.03;
    }
    void add(const std::shared_ptr<ui::View>& v) { backdrop->addSubview(v); }
};

FunctionSubViewStyle funcStyle(VxViewDirection d, const char* title)
{
    FunctionSubViewStyle s;
    s.direction = d;
    s.title = title;
    s.icon = "menu_edit";
    s.icon_invalid = "tb_play_invalid";
    s.font = ui::Font::named("PingFangSC-Regular", 12);
    return s;
}

} // namespace

TEST_F(Gallery, SlidersPlotsTilesAndSmallViews)
{
    auto hp = makeSliderParameters({}, 0, 100, 0);
    auto h1 = ui::make<VxHorizonSliderView>(Rect(20, 60, 335, 30), hp);
    h1->setValue(40);
    add(h1);
    auto bp = makeSliderParameters({}, -1, 1, -0.3);
    bp->sectionName = "pan";
    bp->bgColorStr = "#FFFFFF";
    bp->maskColorStr = "#5A5A5A";
    add(ui::make<VxHorizonBlockSliderView>(Rect(20, 100, 335, 30), bp));
    // Values -9, -3, 3 and 9 in a range of -12 to 12 put the four blocks at different heights.
    for (int i = 0; i < 4; ++i) {
        auto vp = makeSliderParameters({}, -12, 12, 0);
        vp->slideBlockWidth = 24;
        auto v = ui::make<VxVerticalSliderView>(Rect(30 + 40.0 * i, 140, 24, 160), vp);
        v->setValue(-9 + 6 * i);
        add(v);
    }
    auto plot = std::make_shared<VxWavePlotView>(Rect(200, 140, 160, 80));
    std::vector<float> peaks;
    // A rectified sine that fades out, over a floor of 0.15. Its highest peak, at i = 14, is about
    // 0.86, so the gain of 1.1 below keeps it under 1.
    for (int i = 0; i < 160; ++i)
        peaks.push_back(float(0.15 + 0.8 * std::abs(std::sin(i * 0.11)) * std::exp(-i / 120.0)));
    plot->setPeaks(peaks);
    plot->setColor(colorFromHex("#3E688C"));
    plot->setGain(1.1);
    add(plot);

    auto titleBar =
        ui::make<VxTitleView>(Rect(0, 320, 375, 44), "标题", std::weak_ptr<ui::ViewController>());
    titleBar->setBackgroundColor(colorFromHex("#F2F2F6"));
    titleBar->dividerView().setHidden(false);
    add(titleBar);
    auto showAll = ui::make<ShowAllView>(Rect(255, 380, 100, 30));
    add(showAll);
    add(ui::make<VxFuncSubView>(Rect(20, 420, 70, 60),
                                funcStyle(VxViewDirection::topBottom, "编辑")));
    add(ui::make<VxFuncSubView>(Rect(100, 420, 120, 60),
                                funcStyle(VxViewDirection::leftRight, "Trim")));
    auto dim = ui::make<VxFuncSubView>(Rect(230, 420, 120, 60),
                                       funcStyle(VxViewDirection::onlyText, "Fade"));
    dim->isSelected = false;
    // Called after the flag is set so that the picture shows the unselected look.
    dim->refreshState();
    add(dim);
    add(ui::make<VideoMenuItemTypeView>(Rect(16, 500, 343, 75), "files_app", "Files",
                                        "Pick a video from the files on this device"));
    VxComponentUtils::ButtonSpec spec;
    spec.title = "Reset";
    spec.fontSize = 13;
    spec.titleColor = "#B2B2B2";
    spec.frame = Rect(20, 600, 80, 30);
    spec.backgroundColor = "#444444";
    add(VxComponentUtils::makeButton(spec));
    auto paste = VxComponentUtils::makeIconTextButton(std::nullopt, "paste_icon", "Paste",
                                                      Rect(120, 600, 90, 30));
    paste->setBackgroundColor(colorFromHex("#3E688C"));
    add(paste);
    auto cell = ui::make<VxBaseTableViewCell>();
    cell->setFrame(Rect(0, 650, 375, 60));
    cell->setCellData({}, {});
    add(cell);
    auto emptyHost = std::make_shared<ui::View>(Rect(0, 600, 375, 212));
    // The empty view is placed from y = -60 in this host, so without clipping its upper part could
    // cover the rows above.
    emptyHost->setClipsToBounds(true);
    add(emptyHost);
    VxCommonEmptyView::show(emptyHost.get(), Rect(20, -60, 335, 100), "暂无数据");
    save("widgets-gallery");

    // The slider: white track left of the block, the mask colour right of it.
    EXPECT_TRUE(near(pixel(60, 75), ui::Color::white()));
    // At 40 of 100 the block stands near x = 20 + 0.4 * 335 = 154, so x = 60 and x = 300 are well
    // clear of it.
    EXPECT_TRUE(near(pixel(300, 75), colorFromHex("#434343")));
    EXPECT_TRUE(near(pixel(300, 341), colorFromHex("#F2F2F6"))); // title bar
    EXPECT_TRUE(near(pixel(30, 680), ui::Color::white()));       // light cell
    // The plot runs from y = 140 to 220, so y = 180 is filled even where the peaks are low.
    EXPECT_TRUE(near(pixel(280, 180), colorFromHex("#3E688C"))); // waveform, middle line
    EXPECT_TRUE(near(pixel(20, 540), colorFromHex("#414141")));  // video tile
}

TEST_F(Gallery, BottomMenuAndItsFormatStrip)
{
    // Set before the menu is made, so that it takes its dark colours from the start.
    darkMode();
    auto b = [](const char* name, int64_t code, const char* icon) {
        auto d = std::make_shared<BtnData>();
        d->name = name;
        d->code = code;
        if (icon) d->icon = icon;
        return d;
    };
    auto menu = ui::make<BottomMenuView>(
        BtnDataList{b("格式转换", 56, "menu_format_convert"), b("编辑", 1, "menu_edit"),
                    b("音效处理", 57, "menu_effects"), b("重命名", 3, "menu_rename"),
                    b("设置铃声", 4, "menu_ringtone"), b("分享", 48, "menu_share"),
                    b("WiFi Transfer", 49, "menu_wifi_transfer"), b("删除", 2, "menu_delete"),
                    b("取消", 99, nullptr)},
        false);
    menu->currentFormat = "mp3";
    h.show(menu);
    save("widgets-bottom-menu");
    // Nine rows of 66, each with its separator but the last, are 593 high, so the menu starts at y
    // = 219; the first separator is then at 219 + 65 = 284.
    double top = 812 - (66 * 9 - 1);
    EXPECT_TRUE(near(pixel(5, int(top) + 30), colorFromHex("#1F1F1F")));
    EXPECT_TRUE(near(pixel(100, int(top) + 65), colorFromHex("#333333"))); // separator
    // Tapping the first row, the format conversion, opens the strip for the second picture.
    h.tap(*menu->itemViewArray[0]);
    save("widgets-format-strip");
}

TEST_F(Gallery, ShareSheetMoreButtonsAndOverlays)
{
    auto sheet = ui::make<ShareTypeMenuView>(Rect(0, 0, 375, 812));
    h.show(sheet);
    save("widgets-share-sheet");
    EXPECT_TRUE(near(pixel(30, 757), ui::Color::white()));
    EXPECT_TRUE(near(pixel(20, 660), colorFromHex("#CCCCCC")));
    // The sheet is checked in light colours, so it leaves before dark mode goes on.
    sheet->removeFromSuperview();

    darkMode();
    // Room for three rows of 46 and 2 points more.
    auto more = ui::make<RwdCarMoreBtnsView>(Rect(200, 80, 150, 3 * 46 + 2));
    BtnDataList rows;
    for (auto [name, code, icon] :
         {std::tuple{"编辑", 1, "menu_edit"}, std::tuple{"分享", 48, "menu_share"},
          std::tuple{"删除", 2, "menu_delete"}}) {
        auto d = std::make_shared<BtnData>();
        d->name = name;
        d->code = code;
        d->icon = icon;
        rows.push_back(d);
    }
    more->btns = rows;
    h.show(more);
    // The rows were assigned after the view was made, so the table is told to read them again.
    more->tableView().reloadData();
    VxCommonHud::showLoading("");
    save("widgets-loading");
    EXPECT_TRUE(near(pixel(205, 150), ui::Color::black())); // dark more-buttons table
    // An overlay gets time to leave before the next one comes, so that a picture shows one of
    // them.
    VxCommonHud::hideLoading();
    h.runClock(1);
    VxCommonHud::showSucceedHint("", nullptr);
    save("widgets-succeed-hint");
    h.runClock(4);
    VxCommonHud::showTipsHint("请输入有效的名字");
    save("widgets-tip");
}

TEST(WidgetPictures, EveryNamedPictureResolvesAtItsNaturalSize)
{
    TempHome home;
    for (const char* name :
         {"common_icon_succeed", "common_icon_warning", "common_icon_info", "common_point_loading",
          "close_white", "no_data", "right_arrow", "car_more", "menu_format_convert", "menu_edit",
          "menu_effects", "menu_rename", "menu_ringtone", "menu_share", "menu_wifi_transfer",
          "menu_delete", "icon_close", "files_app"}) {
        auto image = ui::Image::named(name);
        // A name that resolves to no picture stops the test here, so sizes are read only from a
        // real one.
        ASSERT_TRUE(image) << name;
        EXPECT_GT(image->size().width, 0) << name;
        EXPECT_GT(image->size().height, 0) << name;
    }
}
