/*
 * Checks the media helpers on real material: a generated video, a key window, a cairo surface and
 * an image view. Each test makes its own input and reads the result back as sizes, decoded data,
 * drawn pixels or layer values, and none depends on another.
 */
#include "Common/Widgets/VxMediaViewTools.h"

#include "Model/VxImage.h"
#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(VxMediaViewTools, VideoItemTakesNameDateAndFirstFrame)
{
    TempHome home;
    auto path = (home.path / "clip.final.mp4").string();
    ASSERT_TRUE(fixtures::video(path, 0.5, false));
    auto item = VxMediaViewTools::makeVideoModel(path);
    ASSERT_TRUE(item);
    // The title stops at the first dot, not at the extension.
    EXPECT_EQ(item->title, "clip");
    EXPECT_EQ(item->videoUrl, path);
    EXPECT_FALSE(item->filePath);
    ASSERT_TRUE(item->createTime);
    EXPECT_EQ(item->createTime->size(), 10u); // yyyy-MM-dd
    ASSERT_TRUE(item->image);
    EXPECT_TRUE(ui::Image::fromData(item->image->data));

    // A picture already there stays; a file without frames gives none.
    auto kept = VxImage::named("p_audio");
    auto other = VxFileModel::make();
    other->videoFilePath = path;
    other->image = kept;
    VxMediaViewTools::setVideoModelImage(*other);
    EXPECT_EQ(other->image, kept);
    other->image = nullptr;
    other->videoFilePath = (home.path / "missing.mp4").string();
    VxMediaViewTools::setVideoModelImage(*other);
    EXPECT_FALSE(other->image);
    EXPECT_FALSE(VxMediaViewTools::videoThumbnail((home.path / "missing.mp4").string()));
}

TEST(VxMediaViewTools, ScreenshotThumbnailFitsItsLimit)
{
    ui::Window window(ui::Rect(0, 0, 390, 844));
    // The capture takes no window argument, so this one must be the key window first.
    window.makeKeyAndVisible();
    window.setBackgroundColor(ui::Color::white());
    auto thumb = VxMediaViewTools::captureKeyWindow(80, 60);
    ASSERT_TRUE(thumb);
    // The tighter limit decides: 60 / 844 is less than 80 / 390, so the width is 390 * 60 / 844,
    // about 27.7.
    EXPECT_NEAR(thumb->size().width, 27.7, 0.6);
    EXPECT_EQ(thumb->size().height, 60);
    // Zero limits mean full size.
    auto full = VxMediaViewTools::captureKeyWindow(0, 0);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size().width, 390);
    EXPECT_EQ(full->size().height, 844);
}

TEST(VxMediaViewTools, RoundedPathRoundsOnlyTheCornersAsked)
{
    auto p = VxMediaViewTools::roundedRectPath(ui::Rect(10, 20, 100, 50), 8, 8, 0, 0);
    auto b = p.bounds();
    EXPECT_NEAR(b.minX(), 10, 1e-6);
    EXPECT_NEAR(b.minY(), 20, 1e-6);
    EXPECT_NEAR(b.maxX(), 110, 1e-6);
    EXPECT_NEAR(b.maxY(), 70, 1e-6);
    // Drawn filled: the top corners are cut, the bottom ones square.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 80);
    cairo_t* cr = cairo_create(s);
    p.apply(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    // An ARGB32 pixel is one 32-bit word with alpha in its top byte. The stride counts bytes, so
    // it is added before the cast.
    auto alpha = [&](int x, int y) {
        auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        return reinterpret_cast<uint32_t*>(row)[x] >> 24;
    };
    // Columns 10 and 109 and rows 20 and 69 are the rectangle's outermost pixels. With a radius of
    // 8 the top corner pixels lie wholly outside the curve.
    EXPECT_EQ(alpha(10, 20), 0u);
    EXPECT_EQ(alpha(109, 20), 0u);
    EXPECT_EQ(alpha(10, 69), 255u);
    EXPECT_EQ(alpha(109, 69), 255u);
    EXPECT_EQ(alpha(60, 45), 255u);
    cairo_surface_destroy(s);
}

TEST(VxMediaViewTools, ShadowAndMissingGif)
{
    ui::ImageView view(ui::Rect(0, 0, 40, 40));
    // Clipping would cut the shadow off, so it starts on here to show that addShadow() turns it
    // off.
    view.setClipsToBounds(true);
    VxMediaViewTools::addShadow(view, "#000000", {0, -3});
    EXPECT_FALSE(view.clipsToBounds());
    EXPECT_NEAR(view.layer().shadowColor().alpha, 0.6, 1e-9);
    EXPECT_EQ(view.layer().shadowOffset(), (ui::Size{0, -3}));
    EXPECT_EQ(view.layer().shadowOpacity(), 1.0);
    EXPECT_EQ(view.layer().shadowRadius(), 18);

    VxMediaViewTools::playBundleGif(view, "no-such-picture.gif");
    EXPECT_FALSE(view.image());
    EXPECT_FALSE(view.isAnimating());
}
