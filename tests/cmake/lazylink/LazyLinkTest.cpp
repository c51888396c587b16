#include "LazyLink.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

#include <gtest/gtest.h>

#include <link.h>

#include <string>

namespace {

bool loaded(const std::string& soname)
{
    auto found = [](dl_phdr_info* info, size_t, void* name) {
        return int(std::string(info->dlpi_name).find(*static_cast<std::string*>(name)) !=
                   std::string::npos);
    };
    std::string name = soname;
    return dl_iterate_phdr(found, &name) != 0;
}

} // namespace

// The library opens once, at the first call into it, so that is one test.
TEST(LazyLink, OpensTheLibraryOnTheFirstCallAndPassesEveryKindOfArgument)
{
    EXPECT_FALSE(loaded("libavutil.so"));

    // Floating-point and integer registers.
    const AVRational q = av_d2q(0.75, 100);
    EXPECT_TRUE(loaded("libavutil.so"));
    EXPECT_EQ(q.num, 3);
    EXPECT_EQ(q.den, 4);
    // Structures in registers, and a second function of the library once it is open.
    EXPECT_EQ(av_rescale_q(441, AVRational{1, 44100}, AVRational{1, 1000}), 10);
    // A variadic call, a double among its arguments.
    char text[64] = "";
    av_strlcatf(text, sizeof text, "%d %.2f %s %d %d %d %.1f", 7, 2.5, "x", 1, 2, 3, -0.5);
    EXPECT_STREQ(text, "7 2.50 x 1 2 3 -0.5");
}

TEST(LazyLinkDeathTest, ALibraryThatCannotBeOpenedEndsTheProgramWithItsName)
{
    static const char* const names[] = {"missing_function"};
    void* slots[1] = {nullptr};
    LazyLibrary lib{"libtembrix-absent.so.9", names, slots, nullptr};
    EXPECT_EXIT(tembrixLazyBind(&lib, 0), testing::ExitedWithCode(127),
                "cannot load missing_function from libtembrix-absent.so.9");
}
