/*
 * Runs the text-to-speech page from voice choice and text entry to a saved file. The fixture
 * presents the page over a bare root with a fixed speech engine and a test device, and collects
 * the paths handed back through ttsCallback. Choosing a language rebuilds the country and speaker
 * rows and picks a voice, which is also stored in the user defaults. Rendering goes on in real
 * time outside the harness clock, so those tests poll with waitFor, while deferred starts are
 * reached by running the harness clock.
 */
#include "Speech/TtsController.h"
#include "Speech/SpeechPlayer.h"
#include "Speech/TTSTypeView.h"

#include "Common/Widgets/VxTitleView.h"
#include "audio/TestDevice.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Clipboard.h"
#include "ui/Label.h"
#include "ui/dialogs/StatusHud.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using ui::test::ControllerHarness;

namespace {

// Order matters: the first speaker of a country becomes its default, so en-US gives Tom and de-DE
// gives Anna.
std::vector<media::SpeechVoice> voices()
{
    return {{"v1", "Tom", "en-US"},
            {"v2", "Liam", "en-GB"},
            {"v3", "Anna", "de-DE"},
            {"v4", "Karl", "de-DE"},
            {"v5", "Petra", "de-AT"}};
}

std::string repeat(const std::string& s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

struct Page
{
    TempHome home;
    ControllerHarness ui;
    // 22050 frames make one second of speech, and tests that need a failure set failAfterFrames
    // below that.
    std::shared_ptr<media::FixedSpeechEngine> engine =
        std::make_shared<media::FixedSpeechEngine>(22050, 2205);
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>();
    std::shared_ptr<TtsController> page;
    std::vector<std::string> handedBack;

    explicit Page(std::vector<media::SpeechVoice> list = voices())
    {
        // Set before the controller is made. None of the listed voices is French, so no voice is
        // moved to the front and the order stays as given.
        setenv("LC_ALL", "fr_FR.UTF-8", 1);
        // A stored choice other than the expected default, so the first test can show that loading
        // the page overrides it.
        fnd::UserDefaults::standard().setString("current_speech_voice", "v4");
        page = std::make_shared<TtsController>(
            std::move(list), SpeechPlayer::make(audio::SpeechSynthesizer::make(engine, device)));
        page->ttsCallback = [this](const std::string& p) { handedBack.push_back(p); };
        ui.setRoot(std::make_shared<ui::ViewController>());
        page->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
        ui.top()->present(page, false);
        ui.settle();
    }
    // The environment belongs to the whole process, so the setting would otherwise leak into later
    // tests.
    ~Page() { unsetenv("LC_ALL"); }
    bool presented() { return ui.top() == page.get(); }
    std::string hud()
    {
        auto h = ui::StatusHud::current();
        // A HUD that has been taken off the screen counts as no message.
        return h && h->superview() ? h->label().text() : "";
    }
    // The speech worker runs in real time, whatever the harness's clock does.
    bool waitFor(const std::function<bool()>& done)
    {
        // The deadline uses the real clock because the worker does. Settling on every pass lets
        // the page handle results that have arrived, and the final call to done decides the result
        // even when time has run out.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ui.settle();
        }
        return done();
    }
    std::vector<std::string> titles(TTSTypeView& row)
    {
        std::vector<std::string> out;
        for (auto& b : row.itemBtns)
            out.push_back(b->currentTitle().value_or(""));
        return out;
    }
};

} // namespace

TEST(TtsPage, LoadsWithTheFirstSpeakerOfTheFirstLanguageWhateverWasChosenBefore)
{
    Page p;
    // Nine groups appear although the voices cover just English and German, because the language
    // row is seeded with groups that may have no voices.
    EXPECT_EQ(p.titles(*p.page->languageTypeView).size(), 9u);
    EXPECT_EQ(p.titles(*p.page->countryTypeView), (std::vector<std::string>{"US", "GB"}));
    EXPECT_EQ(p.titles(*p.page->speakerTypeView), (std::vector<std::string>{"Tom"}));
    ASSERT_TRUE(p.page->currentSpeechVoice);
    EXPECT_EQ(p.page->currentSpeechVoice->identifier, "v1");
    EXPECT_EQ(fnd::UserDefaults::standard().string("current_speech_voice"), "v1");
    EXPECT_EQ(p.page->wordNumLabel->text(), "0/4500");
    EXPECT_FALSE(p.page->placeholderLabel->isHidden());
    // TEMBRIX_SOURCE_DIR has to be set, as the path is built straight from the result of getenv.
    // The picture is a by-product: its result is discarded, so failing to write it does not fail
    // the test.
    const auto shot =
        std::filesystem::path(std::getenv("TEMBRIX_SOURCE_DIR")) / "build" / "tts-page.png";
    (void)p.ui.savePng(shot);
}

TEST(TtsPage, ALanguageChangeResetsTheLowerRowsAndTheVoice)
{
    Page p;
    // Moves the country index to 1 first, so the language change below has something to reset:
    // back to 0, which is DE with Anna as v3.
    p.ui.tap(*p.page->countryTypeView->itemBtns[1]);
    EXPECT_EQ(p.page->currentSpeechVoice->identifier, "v2");
    p.ui.tap(*p.page->languageTypeView->itemBtns[1]); // de
    EXPECT_EQ(p.titles(*p.page->countryTypeView), (std::vector<std::string>{"DE", "AT"}));
    EXPECT_EQ(p.titles(*p.page->speakerTypeView), (std::vector<std::string>{"Anna", "Karl"}));
    EXPECT_EQ(p.page->countryTypeIndex, 0);
    EXPECT_EQ(p.page->currentSpeechVoice->identifier, "v3");
    EXPECT_EQ(fnd::UserDefaults::standard().string("current_speech_voice"), "v3");
    // A language without voices empties the rows below and keeps the voice.
    p.ui.tap(*p.page->languageTypeView->itemBtns[4]); // zh
    EXPECT_TRUE(p.page->countryTypeView->itemBtns.empty());
    EXPECT_TRUE(p.page->speakerTypeView->itemBtns.empty());
    EXPECT_EQ(p.page->currentSpeechVoice->identifier, "v3");
}

TEST(TtsPage, TypingStopsAtTheLimitOfCharactersWhilePasteDoesNot)
{
    Page p;
    auto& tv = *p.page->inputTextView;
    // Asks for permission without applying the edit, so each question below starts from the same
    // text.
    auto may = [&](ui::TextRange r, const std::string& s) {
        return p.page->textViewShouldChange(tv, r, s);
    };
    // The limit counts visible characters while ranges count code points. The flag is one
    // character made of two code points, so the text has 4499 + 1 = 4500 characters but ends at
    // position 4499 + 2 = 4501.
    tv.setText(repeat("a", 4499) + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"); // 4500 with a flag
    EXPECT_FALSE(may({4501, 0}, "b"));
    EXPECT_TRUE(may({0, 1}, ""));
    EXPECT_TRUE(may({0, 1}, "e\xCC\x81"));           // one for one
    EXPECT_TRUE(may({4499, 2}, "\xF0\x9F\x98\x80")); // the flag for an emoji
    // Two characters for one would give 4500 - 1 + 2 = 4501, one over the limit.
    EXPECT_FALSE(may({0, 1}, "bc"));
    tv.setText("");
    EXPECT_TRUE(may({0, 0}, repeat("x", 5000))); // an empty view takes anything

    ui::Clipboard::setText(repeat("z", 6000));
    p.page->pasteAction();
    EXPECT_EQ(tv.text().size(), 6000u);
    EXPECT_EQ(p.page->wordNumLabel->text(), "6000/4500");
    EXPECT_TRUE(p.page->placeholderLabel->isHidden());
    // With 6000 characters pasted, even a swap of one for one is refused because the result is
    // still over 4500. Deleting is allowed, and so is replacing 1600 by one, since 6000 - 1600 + 1
    // = 4401.
    EXPECT_FALSE(may({0, 0}, "z"));
    EXPECT_FALSE(may({0, 1}, "z"));
    EXPECT_TRUE(may({0, 1}, ""));
    EXPECT_TRUE(may({0, 1600}, "z"));
}

// The page ends editing on a tap anywhere; a tap on the text box itself gives it the keys.
TEST(TtsPage, ATapOnTheTextBoxTakesTypedTextAndATapBesideItEndsEditing)
{
    Page p;
    auto& tv = *p.page->inputTextView;
    p.ui.tap(tv);
    ASSERT_TRUE(tv.isEditing());
    p.ui.type("Hi");
    EXPECT_EQ(tv.text(), "Hi");
    EXPECT_EQ(p.page->wordNumLabel->text(), "2/4500");
    EXPECT_TRUE(p.page->placeholderLabel->isHidden());
    // The panel around the box, between the count and the paste button.
    ui::View& around = *tv.superview();
    // The tap needs a point outside the panel's own coordinate system, so its bounds are converted
    // first. The point chosen lies 8 above the lower edge, clear of the text box.
    const ui::Rect panel = around.convertRectTo(around.bounds(), nullptr);
    p.ui.tap(ui::Point{panel.midX(), panel.maxY() - 8});
    EXPECT_FALSE(tv.isEditing());
}

TEST(TtsPage, SaveHandsTheRenderedFileBackOnlyAfterThePageHasClosed)
{
    Page p;
    // Blanks count as text, so the page renders them instead of asking for content.
    p.page->inputTextView->setText("   ");
    p.ui.tap(*p.page->exportBtn);
    // Nothing may be handed back during the tap itself; the path comes later, once the render has
    // ended and the page has closed.
    EXPECT_TRUE(p.handedBack.empty());
    ASSERT_TRUE(p.waitFor([&] { return !p.handedBack.empty(); }));
    EXPECT_FALSE(p.presented());
    ASSERT_EQ(p.handedBack.size(), 1u);
    const std::filesystem::path path = p.handedBack[0];
    EXPECT_EQ(path.parent_path(), fnd::Paths::documents());
    EXPECT_EQ(path.extension(), ".caf");
    // A search limited to position 0 returns 0 exactly when the name starts with the prefix.
    EXPECT_EQ(path.filename().string().rfind("Tts_", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(TtsPage, AFailedRenderShowsTheErrorDeletesItsFileAndStaysOpen)
{
    Page p;
    p.engine->failAfterFrames = 4096;
    p.page->inputTextView->setText("text");
    p.page->exportAction();
    // A path handed back also ends the wait, so a render that wrongly succeeds fails at once on
    // the next line instead of using up the full minute.
    ASSERT_TRUE(p.waitFor(
        [&] { return p.hud() == "The speech could not be saved" || !p.handedBack.empty(); }));
    EXPECT_TRUE(p.handedBack.empty());
    EXPECT_TRUE(p.presented());
    EXPECT_FALSE(p.page->shareFilePath);
    EXPECT_TRUE(std::filesystem::is_empty(fnd::Paths::documents()));
}

TEST(TtsPage, BackDeletesThePagesRenderAndADeferredAuditionNeverStarts)
{
    Page p;
    const auto file = fnd::Paths::documents() / "Tts_1.caf";
    std::ofstream(file) << "x";
    // Stands in for an earlier render of the page. The stream above is a temporary that closes at
    // the end of its statement, so the file is complete by now.
    p.page->shareFilePath = file.string();
    p.page->inputTextView->setText("hello");
    // The audition starts with a delay, and the back tap comes before that delay is over. Running
    // the clock afterwards gives a start that was not cancelled the chance to show itself.
    p.page->trialAction();
    p.page->titleView->backBtn().sendActions(ui::TouchUpInside);
    p.ui.settle();
    p.ui.runClock(0.5);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(p.presented());
    EXPECT_FALSE(p.page->speechPlayer->speechSynthesizer->isSpeaking());
    EXPECT_TRUE(p.handedBack.empty());
}

TEST(TtsPage, PlayAndSaveRefuseWithoutTextOrWithoutAVoice)
{
    {
        // The inner scope destroys this page before the next one is built; otherwise its
        // destructor would unset LC_ALL while the second page is in use.
        Page p;
        p.page->trialAction();
        EXPECT_EQ(p.hud(), "Please enter the content to be converted");
        p.page->exportAction();
        EXPECT_EQ(p.hud(), "Please enter the content to be converted");
    }
    Page p({{"v3", "Anna", "de-DE"}}); // the first group, en, has no voice
    EXPECT_FALSE(p.page->currentSpeechVoice);
    EXPECT_TRUE(p.page->countryTypeView->itemBtns.empty());
    p.page->inputTextView->setText("text");
    p.page->trialAction();
    // Any message will do here; the point is that the refusal is visible and that no speech or
    // render follows it.
    EXPECT_NE(p.hud(), "");
    p.ui.runClock(0.5);
    EXPECT_FALSE(p.page->speechPlayer->speechSynthesizer->isSpeaking());
    p.page->exportAction();
    p.ui.runClock(0.5);
    EXPECT_TRUE(p.presented());
    EXPECT_FALSE(p.page->shareFilePath);
}
