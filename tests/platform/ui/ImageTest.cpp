/*
 * Checks images from lookup to pixels: finding a picture by name, decoding files and raw bytes,
 * placing a picture in bounds, frame animation, tinting and repeated drawing. Pictures come from
 * the images directory or are made on the spot as small cairo surfaces, and several tests judge
 * the result by rendering it and reading the pixels back. Image keeps a cache between lookups, so
 * tests that need a fresh lookup, or that leave pictures of their own behind, clear it.
 */
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Render.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <sstream>

using namespace ui;

namespace {

// A 1 x 1 GIF of two frames shown 0.1 s and 0.25 s.
std::vector<uint8_t> twoFrameGif()
{
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                              0xff, 0, 0, 0, 0, 0xff};
    // Delays are in hundredths of a second: 10 and 25 are read back in the lookup test as 0.1 and
    // 0.25.
    for (uint8_t cs : {10, 25}) {
        uint8_t colour = cs == 10 ? 0x00 : 0x01;
        std::vector<uint8_t> frame = {0x21, 0xF9, 4, 0, cs, 0, 0, 0,
                                      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                      2, 2, uint8_t(0x44 | colour), 0x01, 0};
        g.insert(g.end(), frame.begin(), frame.end());
    }
    g.push_back(0x3B);
    return g;
}

// Draws into a new surface, which starts fully transparent, and reports whether any pixel gained
// alpha. It proves that something was drawn, not that it is the right picture.
bool hasInk(Image& im)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(s);
    im.draw(cr, Rect(0, 0, 32, 32));
    cairo_destroy(cr);
    // Cairo may still hold drawing back; the flush must come before the bytes are read directly.
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    bool ink = false;
    // ARGB32 pixels are native 32-bit words, so on a little-endian machine byte 3 of each four is
    // the alpha. A row is 32 * 4 = 128 bytes with no padding, which lets one flat loop cover the
    // surface.
    for (int i = 0; i < 32 * 32 * 4; i += 4) ink = ink || d[i + 3] > 0;
    cairo_surface_destroy(s);
    return ink;
}

} // namespace

TEST(ImageLookup, NamedPicturesResolveToSomethingVisible)
{
    Image::clearCache();
    // Our own SVG, and theme icons through the name map at their listed size.
    auto own = Image::named("no_data");
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->isVector());
    EXPECT_EQ(own->size(), (Size{120, 90}));
    EXPECT_TRUE(hasInk(*own));
    auto themed = Image::named("close_white");
    ASSERT_TRUE(themed);
    EXPECT_EQ(themed->size(), (Size{24, 24}));
    EXPECT_TRUE(hasInk(*themed));
    EXPECT_EQ(Image::named("close_white"), themed); // cached
    // Names cannot leave the images folder.
    EXPECT_FALSE(Image::named("../images/no_data"));
    EXPECT_FALSE(Image::named("no_such_picture"));
}

TEST(ImageLookup, PrefersTheSharpestRasterAndReadsAnimatedGifs)
{
    TempHome home;
    auto dir = home.path / "images";
    std::filesystem::create_directories(dir);
    // The surface stays blank, since only its pixel size matters to the checks below.
    auto write = [&](const char* name, int px) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
        cairo_surface_write_to_png(s, (dir / name).c_str());
        cairo_surface_destroy(s);
    };
    write("dot.png", 10);
    write("dot@2x.png", 20);
    write("dot@3x.png", 30);
    auto gif = twoFrameGif();
    // The temporary stream is destroyed at the end of this statement, so the file is closed and
    // complete before the lookup. Binary mode keeps the bytes as they are.
    std::ofstream(dir / "spin.gif", std::ios::binary).write((const char*)gif.data(), gif.size());
    Image::setImagesDirectory(dir);
    auto dot = Image::named("dot");
    ASSERT_TRUE(dot);
    // The 30 pixel file wins, and 30 / 3 gives 10 points. The size would be 10 x 10 for each of
    // the three files, so it is the scale that shows which one was taken.
    EXPECT_EQ(dot->scale(), 3);
    EXPECT_EQ(dot->size(), (Size{10, 10}));
    auto spin = Image::named("spin");
    ASSERT_TRUE(spin);
    ASSERT_EQ(spin->frames().size(), 2u);
    EXPECT_EQ(spin->frameDelays(), (std::vector<double>{0.1, 0.25}));
    EXPECT_NEAR(spin->duration(), 0.35, 1e-9);
    // Keeps later lookups from being answered with the pictures of this temporary folder.
    Image::clearCache();
}

TEST(ImageLookup, BadDataGivesNoImage)
{
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(Image::fromData(junk, sizeof junk));
    EXPECT_FALSE(Image::fromData(nullptr, 0));
    auto gif = twoFrameGif();
    // Half a file may give no image or the frames that could be read. Both are accepted, as long
    // as no more than the two original frames appear.
    gif.resize(gif.size() / 2); // truncated
    auto im = Image::fromData(gif);
    if (im) {
        EXPECT_LE(im->frames().size(), 2u);
    }
    EXPECT_FALSE(Image::fromFile("/nonexistent/picture.png"));
}

TEST(ContentMode, PlacesTheImageInTheBounds)
{
    // Bounds and image are both 2:1, so fitting and filling give the same rectangle in the table;
    // the square image further down tells them apart.
    Rect b(0, 0, 100, 50);
    Size im{20, 10};
    struct Case
    {
        ContentMode mode;
        Rect expected;
    };
    const Case cases[] = {
        {ContentMode::ScaleToFill, Rect(0, 0, 100, 50)},
        {ContentMode::ScaleAspectFit, Rect(0, 0, 100, 50)},
        {ContentMode::Center, Rect(40, 20, 20, 10)},
        {ContentMode::TopLeft, Rect(0, 0, 20, 10)},
        {ContentMode::BottomRight, Rect(80, 40, 20, 10)},
    };
    for (const auto& c : cases) EXPECT_EQ(imageRect(c.mode, im, b), c.expected) << int(c.mode);
    // A 10 x 10 image can grow by 10 across or by 5 down. Fit takes the smaller factor: 50 x 50,
    // centred at x (100 - 50) / 2 = 25. Fill takes the larger: 100 x 100, centred at y (50 - 100)
    // / 2 = -25, so it overhangs above and below.
    EXPECT_EQ(imageRect(ContentMode::ScaleAspectFit, {10, 10}, b), Rect(25, 0, 50, 50));
    EXPECT_EQ(imageRect(ContentMode::ScaleAspectFill, {10, 10}, b), Rect(0, -25, 100, 100));
}

TEST(ImageView, FrameAnimationEndsOnItsPicture)
{
    // Blank pictures are enough, as the test compares image objects; the differing sides serve the
    // size check at the end.
    auto frame = [](int px) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
        auto im = Image::fromSurface(s);
        cairo_surface_destroy(s);
        return im;
    };
    ImageView v(Rect(0, 0, 10, 10));
    auto still = frame(4);
    v.setImage(still);
    v.animationImages = {frame(1), frame(2)};
    v.animationDuration = 0.2;
    v.animationRepeatCount = 1;
    v.startAnimating();
    EXPECT_TRUE(v.isAnimating());
    // The first frame is up as soon as the animation starts, before any time has passed.
    EXPECT_EQ(v.shownImage(), v.animationImages[0]);
    v.stopAnimating();
    EXPECT_EQ(v.shownImage(), still);
    // The size follows the still picture of side 4, not the frames of side 1 and 2.
    EXPECT_EQ(v.intrinsicContentSize(), (Size{4, 4}));
}

TEST(ImageView, CountedAnimationStopsByItself)
{
    test::UiHarness h;
    auto v = std::make_shared<ImageView>(Rect(0, 0, 10, 10));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    auto a = Image::fromSurface(s), b = Image::fromSurface(s);
    cairo_surface_destroy(s);
    v->animationImages = {a, b};
    v->animationDuration = 0.2;
    v->animationRepeatCount = 2;
    h.show(v);
    v->startAnimating();
    // Two frames share a round of 0.2 s, 0.1 s each, so 0.15 s falls in the second frame of the
    // first round.
    h.runClock(0.15);
    EXPECT_EQ(v->shownImage(), b);
    EXPECT_TRUE(v->isAnimating());
    // Now 0.45 s in, past the two rounds that end at 0.4 s, with no call to stopAnimating.
    h.runClock(0.3);
    EXPECT_FALSE(v->isAnimating());
}

TEST(ImageLookup, EveryMappedNameDrawsAtItsListedSize)
{
    Image::clearCache();
    // The names are read from the map itself, so an entry added there is checked without a change
    // here.
    std::ifstream map(Image::imagesDirectory() / "icons.map");
    std::string line;
    int checked = 0;
    while (std::getline(map, line)) {
        std::istringstream fields(line);
        std::string name, file, size;
        // Lines with fewer than three fields, blank ones included, and lines whose first field
        // starts with # are passed over.
        if (!(fields >> name >> file >> size) || name.starts_with("#")) continue;
        auto im = Image::named(name);
        ASSERT_TRUE(im) << name;
        auto x = size.find('x');
        // The first stod stops at the x, so a size such as 24x18 gives 24 from the whole string
        // and 18 from the part after the x.
        EXPECT_EQ(im->size(), (Size{std::stod(size), std::stod(size.substr(x + 1))})) << name;
        EXPECT_TRUE(hasInk(*im)) << name;
        ++checked;
    }
    // A map that is absent or empty would never enter the loop and so pass; the count rules that
    // out.
    EXPECT_GT(checked, 100);
}

namespace {

// The image view's render as premultiplied ARGB pixels, row by row.
std::vector<uint32_t> renderPixels(std::shared_ptr<Image> im, int side)
{
    auto v = std::make_shared<ImageView>(im);
    // The view's side in points is also the pixel count per row: the render below uses the default
    // scale, and the loops read exactly side x side pixels.
    v->setFrame(Rect(0, 0, side, side));
    v->setContentMode(ContentMode::ScaleToFill);
    cairo_surface_t* s = renderView(*v);
    cairo_surface_flush(s);
    std::vector<uint32_t> out;
    const unsigned char* d = cairo_image_surface_get_data(s);
    // Rows are stepped by the surface's stride in bytes, not by side * 4, because cairo decides
    // the row length. Reading whole words gives ARGB values whatever the byte order.
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(d + y * stride)[x]);
    cairo_surface_destroy(s);
    return out;
}

} // namespace

TEST(ImageTint, RetintingFillsTheSameShapeWithTheNewColour)
{
    // Left half opaque red, right half clear.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 4, 8);
    cairo_fill(cr);
    cairo_destroy(cr);
    auto red = Image::fromSurface(s);
    cairo_surface_destroy(s);

    // Blue first, then green. A tint that multiplied into the colour already there would turn blue
    // times green into black; pure green shows that just the shape is carried over.
    auto twice = red->tinted(Color{0, 0, 1, 1})->tinted(Color{0, 1, 0, 1});
    auto px = renderPixels(twice, 8);
    // Row 3, column 1 lies in the filled left half; column 6 below lies in the clear right half,
    // which must stay clear.
    EXPECT_EQ(px[3 * 8 + 1], 0xff00ff00u);
    EXPECT_EQ(px[3 * 8 + 6], 0u);
}

TEST(ImageTint, NamedColouredPictureTakesTheNewColour)
{
    Image::clearCache();
    auto grey = Image::named("home"); // mapped in a grey of its own
    ASSERT_TRUE(grey);
    // White over a grey picture is a strict test: if any of the old grey survived, a channel would
    // fall below its alpha.
    auto px = renderPixels(grey->tinted(Color{1, 1, 1, 1}), 24);
    int solid = 0;
    for (uint32_t p : px) {
        uint32_t a = p >> 24;
        // Premultiplied white: every channel equals the alpha.
        EXPECT_EQ(p, a << 24 | a << 16 | a << 8 | a);
        solid += a == 255;
    }
    // A fully clear render would pass the equality above at each pixel, so some opaque pixels are
    // required as well.
    EXPECT_GT(solid, 20);
}

TEST(ImageRaster, VectorPicturesDrawTheSameFromTheirKeptRaster)
{
    // Where shapes overlap with partial cover, the raster blends them once before the backing:
    // one level apart at most. Elsewhere the very same pixels.
    struct Case
    {
        const char* name;
        Size size, resized;
        double scale;
        int apart;
    };
    const Case cases[] = {
        {"fade_in_mask", {20, 80}, {35, 80}, 2, 1},  // translucent, a stroke over a fill
        {"no_data", {120, 90}, {60, 45}, 1, 1},      // strokes crossing
        {"fade_in_block", {21, 21}, {21, 21}, 3, 0}, // a shape inside an opaque one
        {"close_white", {24, 24}, {30, 30}, 2, 0},   // a tinted theme icon
    };
    for (const auto& c : cases) {
        // Each case starts with nothing kept from earlier draws, so its first draw can serve as
        // the reference.
        Image::clearCache();
        // The picture on a translucent backing, drawn from a new view each time.
        auto drawn = [&](Size size) {
            auto backing = std::make_shared<View>(Rect(0, 0, size.width + 4, size.height + 4));
            backing->setBackgroundColor(Color{0.2, 0.5, 0.7, 0.6});
            auto v = std::make_shared<ImageView>(Image::named(c.name));
            v->setFrame(Rect({2, 2}, size));
            v->setContentMode(ContentMode::ScaleToFill);
            backing->addSubview(v);
            cairo_surface_t* s = renderView(*backing, c.scale);
            const unsigned char* d = cairo_image_surface_get_data(s);
            // The bytes are copied out whole, stride included, because the surface they belong to
            // is destroyed next.
            std::vector<unsigned char> px(d, d + size_t(cairo_image_surface_get_stride(s)) *
                                                     size_t(cairo_image_surface_get_height(s)));
            cairo_surface_destroy(s);
            return px;
        };
        auto apart = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
            // Buffers of different sizes count as the largest possible difference, so they fail
            // instead of being compared over their common part.
            int most = a.size() == b.size() ? 0 : 255;
            for (size_t i = 0; i < a.size() && i < b.size(); ++i)
                most = std::max(most, std::abs(int(a[i]) - int(b[i])));
            return most;
        };
        // The look-up by name inside drawn returns the cached image, so whatever that image keeps
        // carries over from this first draw to the next two. They are held against it.
        auto direct = drawn(c.size);
        EXPECT_LE(apart(drawn(c.size), direct), c.apart) << c.name << " raster made";
        EXPECT_LE(apart(drawn(c.size), direct), c.apart) << c.name << " raster kept";
        // The result is dropped on purpose: this draw moves the kept image to the new size, and
        // the next one is the draw under test. It is then compared with a first draw made after
        // the cache was cleared.
        drawn(c.resized);
        auto resized = drawn(c.resized);
        Image::clearCache();
        EXPECT_LE(apart(resized, drawn(c.resized)), c.apart) << c.name << " resized";
    }
}
