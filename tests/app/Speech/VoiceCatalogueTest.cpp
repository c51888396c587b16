/*
 * Checks how a flat list of device voices becomes a tree of languages, countries and speakers. The
 * controller is built without a player and never shown: orderDeviceVoices first sorts the list by
 * the current locale, then buildVoiceCatalogue groups it, so the order of the first step carries
 * into the speakers of the second. The locale comes from LC_ALL, which a small guard sets for the
 * length of a scope.
 */
#include "Speech/TtsController.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The list mixes the special cases: v5 has a three-piece code, v6 a one-piece code, and v7 and v8
// share name and country. Countries and languages are interleaved, so grouping cannot rely on
// neighbours.
std::vector<media::SpeechVoice> fakeVoices()
{
    return {
        {"v1", "Anna", "de-DE"}, {"v2", "Tom", "en-US"},      {"v3", "Petra", "de-AT"},
        {"v4", "Karl", "de-DE"}, {"v5", "Hua", "zh-Hans-CN"}, {"v6", "Elda", "qya"},
        {"v7", "Sam", "en-US"},  {"v8", "Sam", "en-US"},      {"v9", "Olga", "ru-RU"},
        {"v10", "Ana", "nl-NL"}, {"v11", "Ivan", "ru-RU"},    {"v12", "Liam", "en-GB"},
    };
}

struct Locale
{
    explicit Locale(const char* lang) { setenv("LC_ALL", lang, 1); }
    // Removes the variable instead of restoring an earlier value.
    ~Locale() { unsetenv("LC_ALL"); }
};

std::vector<std::string> texts(const std::vector<SpeechVoiceModelPtr>& list)
{
    std::vector<std::string> out;
    // Speaker is tested first because speaker entries also carry a language and a country. The
    // identifier is added to keep equal names apart, as in Sam/v7 and Sam/v8.
    for (const auto& m : list)
        out.push_back(m->speaker           ? *m->speaker + "/" + m->identifierUsed.value_or("")
                      : m->languageDisplay ? *m->languageDisplay
                                           : m->country.value_or(""));
    return out;
}

std::shared_ptr<TtsController> catalogue(const char* lang)
{
    // Lives until the function returns, so both the ordering and the grouping run under the
    // requested locale.
    Locale locale(lang);
    auto page = std::make_shared<TtsController>(fakeVoices(), nullptr);
    page->orderDeviceVoices();
    page->buildVoiceCatalogue();
    return page;
}

} // namespace

TEST(VoiceCatalogue, SeededGroupsFirstThenNewLanguagesWithCountriesAndSpeakersInOrder)
{
    auto page = catalogue("fr_FR.UTF-8"); // no voice of the current language: order kept
    const auto& groups = page->speechVoiceModels;
    // The first nine are the seeded groups in their fixed order. Russian and Dutch follow in the
    // order their first voices appear, v9 before v10.
    EXPECT_EQ(texts(groups), (std::vector<std::string>{"en", "de", "es", "pt", "zh", "ja", "fr",
                                                       "it", "fi", "ru", "nl"}));
    const auto& en = groups[0]->subSpeechVoiceModelList;
    EXPECT_EQ(texts(en), (std::vector<std::string>{"US", "GB"}));
    // Equal speaker names stay apart.
    EXPECT_EQ(texts(en[0]->subSpeechVoiceModelList),
              (std::vector<std::string>{"Tom/v2", "Sam/v7", "Sam/v8"}));
    EXPECT_EQ(*en[0]->subSpeechVoiceModelList[0]->languageDisplay, "en");
    EXPECT_EQ(*en[0]->subSpeechVoiceModelList[0]->country, "US");
    EXPECT_EQ(texts(groups[1]->subSpeechVoiceModelList), (std::vector<std::string>{"DE", "AT"}));
    EXPECT_EQ(texts(groups[1]->subSpeechVoiceModelList[0]->subSpeechVoiceModelList),
              (std::vector<std::string>{"Anna/v1", "Karl/v4"}));
    // One- and three-piece codes are not offered; a seeded language without voices stays.
    EXPECT_TRUE(groups[4]->subSpeechVoiceModelList.empty()); // zh
    EXPECT_TRUE(groups[5]->subSpeechVoiceModelList.empty()); // ja
    EXPECT_EQ(texts(groups[9]->subSpeechVoiceModelList[0]->subSpeechVoiceModelList),
              (std::vector<std::string>{"Olga/v9", "Ivan/v11"}));
}

TEST(VoiceCatalogue, VoicesOfTheCurrentLanguageComeFirstInReverseOrder)
{
    Locale locale("de_DE.UTF-8");
    auto page = std::make_shared<TtsController>(fakeVoices(), nullptr);
    page->orderDeviceVoices();
    std::vector<std::string> ids;
    for (const auto& v : page->deviceSpeechVoices)
        ids.push_back(v.identifier);
    // The match is on language and country together: v3 is de-AT and keeps its place among the
    // rest. The de-DE voices v1 and v4 come out reversed, as if each were moved to the front in
    // turn, and the others keep their order.
    EXPECT_EQ(ids, (std::vector<std::string>{"v4", "v1", "v2", "v3", "v5", "v6", "v7", "v8", "v9",
                                             "v10", "v11", "v12"}));
    page->buildVoiceCatalogue();
    const auto& de = page->speechVoiceModels[1];
    EXPECT_EQ(*de->languageDisplay, "de"); // still the second group
    EXPECT_EQ(texts(de->subSpeechVoiceModelList), (std::vector<std::string>{"DE", "AT"}));
    // Karl now precedes Anna because grouping follows the reordered list; under the French locale
    // the same country gives Anna first.
    EXPECT_EQ(texts(de->subSpeechVoiceModelList[0]->subSpeechVoiceModelList),
              (std::vector<std::string>{"Karl/v4", "Anna/v1"}));
}
