/*
 * Checks how espeak-ng's voice names, the locale variables and utterance values are turned into
 * language codes and engine settings, and then that the voice list of the shared engine carries
 * normalised languages. The mappings are checked with fixed tables; the voice list depends on the
 * espeak-ng data installed.
 */
#include "media/SpeechVoice.h"
#include "media/SpeechEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using media::normalizedVoiceLanguage;

TEST(SpeechVoice, LanguageNamesBecomeLanguageAndRegion)
{
    // A region in a later name is used when the first has none, as with pt and pt-pt. A bare de
    // gets a default region, qya has none and stays bare, and script and private parts drop out,
    // so chr-US-Qaaa-x-west gives chr-US.
    struct Case
    {
        std::vector<std::string> names;
        std::string language;
    } cases[] = {
        {{"en-us-nyc"}, "en-US"},
        {{"en-gb-x-rp", "en-gb", "en"}, "en-GB"},
        {{"pt", "pt-pt"}, "pt-PT"},
        {{"pt-br", "pt"}, "pt-BR"},
        {{"cmn-latn-pinyin", "zh-cmn", "zh"}, "zh-CN"},
        {{"yue", "zh-yue", "zh"}, "zh-HK"},
        {{"hy", "hy-arevela"}, "hy-AM"},
        {{"qya"}, "qya"},
        {{"en-us", "en"}, "en-US"},
        {{"chr-US-Qaaa-x-west"}, "chr-US"},
        {{"de"}, "de-DE"},
        {{"es-419"}, "es-419"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& n : c.names)
            joined += n + " ";
        EXPECT_EQ(normalizedVoiceLanguage(c.names), c.language) << joined;
    }
}

TEST(SpeechVoice, CurrentLanguageComesFromTheLocaleVariablesInOrder)
{
    // LC_ALL comes before LC_MESSAGES, and that before LANG. The first one set decides even when
    // it names no language: POSIX in LC_ALL gives en-US although LANG is German.
    struct Case
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::string code;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de-DE"},
        {nullptr, "fr_CA.UTF-8", "de_DE.UTF-8", "fr-CA"},
        {"pt_BR", "fr_CA.UTF-8", "de_DE.UTF-8", "pt-BR"},
        {nullptr, nullptr, "C", "en-US"},
        {"POSIX", nullptr, "de_DE.UTF-8", "en-US"},
        {nullptr, nullptr, nullptr, "en-US"},
    };
    for (const auto& c : cases) {
        // A null in the table removes the variable, so a value from the case before cannot leak
        // into this one.
        auto put = [](const char* var, const char* v) { v ? setenv(var, v, 1) : unsetenv(var); };
        put("LC_ALL", c.lcAll);
        put("LC_MESSAGES", c.lcMessages);
        put("LANG", c.lang);
        EXPECT_EQ(media::currentLanguageCode(), c.code) << (c.lang ? c.lang : "-");
    }
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
}

TEST(SpeechVoice, UtteranceValuesMapOntoTheEngineScales)
{
    // The rates lie on two lines that meet at 175: a quarter gives 80 + 95 / 2 = 127.5, rounded to
    // 128, and three quarters give 175 + 275 / 2 = 312.5, rounded to 313. Values above 1 are held
    // at 450.
    EXPECT_EQ(media::speechWordsPerMinute(0), 80);
    EXPECT_EQ(media::speechWordsPerMinute(0.25f), 128);
    EXPECT_EQ(media::speechWordsPerMinute(0.5f), 175);
    EXPECT_EQ(media::speechWordsPerMinute(0.75f), 313);
    EXPECT_EQ(media::speechWordsPerMinute(1), 450);
    EXPECT_EQ(media::speechWordsPerMinute(7), 450);
    // An octave is worth 50 steps around 50: 1.5 gives 50 + 50 * log2(1.5), about 79. Two octaves
    // down would be below the scale and stops at 0.
    EXPECT_EQ(media::speechPitch(1), 50);
    EXPECT_EQ(media::speechPitch(2), 100);
    EXPECT_EQ(media::speechPitch(0.5f), 0);
    EXPECT_EQ(media::speechPitch(0.25f), 0);
    EXPECT_EQ(media::speechPitch(1.5f), 79);
    EXPECT_EQ(media::speechVolume(1), 100);
    EXPECT_EQ(media::speechVolume(0.3f), 30);
}

TEST(SpeechVoice, InstalledVoicesAreNormalisedAndTheDigitReadingMandarinIsLeftOut)
{
    auto voices = media::SpeechEngine::shared()->voices();
    ASSERT_GT(voices.size(), 100u);
    // Returns an iterator that equals end for an unknown identifier, so presence is asserted
    // before each first dereference.
    auto find = [&](const std::string& id) {
        return std::find_if(voices.begin(), voices.end(),
                            [&](const auto& v) { return v.identifier == id; });
    };
    ASSERT_NE(find("gmw/en-US"), voices.end());
    EXPECT_EQ(find("gmw/en-US")->language, "en-US");
    EXPECT_EQ(find("gmw/en-US")->name, "English (America)");
    EXPECT_EQ(find("sit/cmn"), voices.end());
    ASSERT_NE(find("sit/cmn-Latn-pinyin"), voices.end());
    EXPECT_EQ(find("sit/cmn-Latn-pinyin")->language, "zh-CN");
    ASSERT_NE(find("roa/pt"), voices.end());
    EXPECT_EQ(find("roa/pt")->language, "pt-PT");
}
