#include "ui/text/CharacterCount.h"

#include <gtest/gtest.h>

using ui::characterCount;

TEST(CharacterCount, CountsWhatTheUserSeesAsOneCharacter)
{
    struct Case
    {
        const char* text;
        size_t count;
    } cases[] = {
        {"", 0},
        {"Hello", 5},
        {"a b", 3},
        {"\xF0\x9F\x98\x80", 1},                             // grinning face
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},             // flag DE
        {"e\xCC\x81", 1},                                    // e + combining acute
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 1}, // woman technologist (ZWJ)
        {"\xE4\xBD\xA0\xE5\xA5\xBD", 2},                     // two CJK characters
        {"a\r\nb", 3},                                       // CR LF is one
    };
    for (const auto& c : cases)
        EXPECT_EQ(characterCount(c.text), c.count) << c.text;
}

TEST(CharacterCount, ARangeOfCodePointsCountsTheCharactersItCovers)
{
    // "x", flag (2 code points), "e" + mark (2 code points), "y"
    const std::string text = "x\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"
                             "e\xCC\x81y";
    EXPECT_EQ(characterCount(text, {0, 6}), 4u);
    EXPECT_EQ(characterCount(text, {1, 2}), 1u);
    EXPECT_EQ(characterCount(text, {3, 3}), 2u);
    EXPECT_EQ(characterCount(text, {5, 10}), 1u); // clamped to the end
    EXPECT_EQ(characterCount(text, {2, 0}), 0u);
}
