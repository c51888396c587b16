/*
 * Checks one row of the voice picker: a title on the left and a scrolling strip of buttons with an
 * underline marking the choice. Models go in, buttons are built from them, and a tap reports the
 * button's index through typeSelected and moves the underline. Some tests read the layout of a row
 * that was never shown, while those that tap first show it in a harness.
 */
#include "Speech/TTSTypeView.h"

#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

using ui::Rect;

namespace {

// Absent texts stay empty optionals rather than empty strings, which lets a test pick the text a
// button has to fall back on.
SpeechVoiceModelPtr entry(std::optional<std::string> speaker,
                          std::optional<std::string> language = {},
                          std::optional<std::string> country = {})
{
    auto m = std::make_shared<SpeechVoiceModel>();
    m->speaker = std::move(speaker);
    m->languageDisplay = std::move(language);
    m->country = std::move(country);
    return m;
}

std::shared_ptr<TTSTypeView> row(const std::string& title, std::vector<SpeechVoiceModelPtr> models)
{
    return ui::make<TTSTypeView>(title, std::move(models), Rect(0, 0, 375, 50));
}

} // namespace

TEST(TTSTypeView, EntriesShowTheFirstTextTheyHaveSideBySideWithTheUnderlineUnderTheFirst)
{
    // The four entries walk down the fallback order: speaker before language, language before
    // country, and finally nothing at all.
    auto r = row("Speaker", {entry("Karl", "de", "DE"), entry({}, "de", "DE"), entry({}, {}, "AT"),
                             entry({})});
    ASSERT_EQ(r->itemBtns.size(), 4u);
    EXPECT_EQ(r->itemBtns[0]->currentTitle(), "Karl");
    EXPECT_EQ(r->itemBtns[1]->currentTitle(), "de");
    EXPECT_EQ(r->itemBtns[2]->currentTitle(), "AT");
    // No text: a 10-wide button without title.
    EXPECT_FALSE(r->itemBtns[3]->currentTitle().has_value() &&
                 !r->itemBtns[3]->currentTitle()->empty());
    EXPECT_DOUBLE_EQ(r->itemBtns[3]->frame().width(), 10);
    EXPECT_DOUBLE_EQ(r->itemBtns[0]->frame().x(), 8);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(r->itemBtns[i]->frame().x(), r->itemBtns[i - 1]->frame().maxX());
        EXPECT_EQ(r->itemBtns[i]->tag(), static_cast<long>(i));
    }
    // The content ends 20 past the last button. With no buttons the starting offset of 8 remains,
    // which gives the 28 expected after an empty reload.
    EXPECT_DOUBLE_EQ(r->typeScrollView().contentSize().width, r->itemBtns[3]->frame().maxX() + 20);
    const auto& flag = r->currentFlagView();
    // The underline is 8 narrower than its button and shares its centre, so it falls 4 short on
    // either side.
    EXPECT_DOUBLE_EQ(flag.frame().width(), r->itemBtns[0]->frame().width() - 8);
    EXPECT_DOUBLE_EQ(flag.center().x, r->itemBtns[0]->center().x);
    EXPECT_DOUBLE_EQ(flag.frame().y(), 35);
    EXPECT_EQ(r->typeScrollView().subviews().back().get(), &flag); // on top of the buttons
}

TEST(TTSTypeView, TitleColumnsAreEqualInEveryRow)
{
    // The two titles differ in length, so equal columns show that the width does not come from the
    // text of the row itself.
    auto language = row("Language", {entry("a")});
    auto speaker = row("Speaker", {entry("a")});
    EXPECT_DOUBLE_EQ(language->titleView().frame().width(), speaker->titleView().frame().width());
    EXPECT_DOUBLE_EQ(language->typeScrollView().frame().x(), speaker->typeScrollView().frame().x());
    EXPECT_DOUBLE_EQ(speaker->typeScrollView().frame().maxX(), 375 - 16);
}

TEST(TTSTypeView, AReloadScrollsBackAndAnEmptyListLeavesTheUnderlineWhereItWas)
{
    ui::test::UiHarness h;
    std::vector<SpeechVoiceModelPtr> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(entry("Speaker " + std::to_string(i)));
    auto r = row("Country", many);
    h.show(r);
    // Scrolled away from the start, so that the offset of 0 after the reload proves something.
    r->typeScrollView().setContentOffset(ui::Point{300, 0});
    h.tap(*r->itemBtns[5]);
    // Recorded after the tap, because the empty reload has no button to align to and must leave
    // exactly this frame.
    const Rect underline = r->currentFlagView().frame();

    r->speechVoiceModels = {};
    // The model list is replaced first, then the old buttons go and new ones are built from the
    // list. The underline lives in the same scroll view and has to survive the clearing.
    r->clearItems();
    r->buildItems();
    EXPECT_TRUE(r->itemBtns.empty());
    EXPECT_DOUBLE_EQ(r->typeScrollView().contentOffset().x, 0);
    EXPECT_DOUBLE_EQ(r->typeScrollView().contentSize().width, 28);
    EXPECT_EQ(r->currentFlagView().frame(), underline);
    EXPECT_EQ(r->currentFlagView().superview(), &r->typeScrollView());
}

TEST(TTSTypeView, ATapReportsItsIndexEvenWhenRepeatedAndMovesTheUnderline)
{
    ui::test::UiHarness h;
    auto r = row("Speaker", {entry("Anna"), entry("Bartholomew"), entry("Cy")});
    h.show(r);
    std::vector<int> taps;
    r->typeSelected = [&](int i) { taps.push_back(i); };
    h.tap(*r->itemBtns[1]);
    // A second tap on the selected button has to be reported too, hence two entries of 1.
    h.tap(*r->itemBtns[1]);
    EXPECT_EQ(taps, (std::vector<int>{1, 1}));
    // Gives the underline time to finish its move before its frame is compared with the button.
    h.runClock(0.6);
    EXPECT_DOUBLE_EQ(r->currentFlagView().frame().width(), r->itemBtns[1]->frame().width() - 8);
    EXPECT_DOUBLE_EQ(r->currentFlagView().center().x, r->itemBtns[1]->center().x);
}
