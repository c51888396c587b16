/*
 * Sends taps, keys, typed text and input method compositions to text fields and text views, then
 * checks text, selection, focus and the order of the reported events. Field shows one text field
 * and records its control events by name. The key cases are a table run by one parameterized test,
 * while delegate classes log or limit what happens in other tests. TapToDismissPage puts inputs on
 * a page that takes focus away on a tap, to check which of the two gets the tap.
 */
#include "support/ui/UiHarness.h"
#include "ui/Clipboard.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/text/TextField.h"
#include "ui/text/TextView.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

// The event handlers hold a pointer to this object, so a Field must stay where it was built and
// not be copied or moved.
struct Field
{
    test::UiHarness h;
    std::shared_ptr<TextField> field = make<TextField>(Rect(20, 100, 300, 40));
    std::vector<std::string> events;
    Field()
    {
        h.show(field);
        // The first pair spells out its type and the others follow it. Each handler takes its name
        // as a string of its own, because the loop variable is gone by the time an event arrives.
        for (auto [e, name] : {std::pair{EditingDidBegin, "begin"}, {EditingChanged, "change"},
                               {EditingDidEnd, "end"}, {EditingDidEndOnExit, "return"}})
            field->addTarget(e, [this, name = std::string(name)](Control&) {
                events.push_back(name);
            });
    }
    // Clears the log after the tap, so that a test sees only the events of its own input and not
    // the "begin" that focusing sends.
    void focus()
    {
        h.tap(*field);
        events.clear();
    }
};

// Builds a Control key press with the letter in the text member. The cases pass it straight to the
// window.
KeyEvent shortcut(char c)
{
    KeyEvent e;
    e.key = Key::Character;
    e.modifiers = ModControl;
    e.text = std::string(1, c);
    return e;
}

struct KeyCase
{
    const char* name;
    const char* start;
    std::function<void(test::UiHarness&)> keys;
    const char* text;
    // Start and length, counted in characters and not in bytes: a caret after four Chinese
    // characters is {4, 0}, although they take twelve bytes in UTF-8.
    TextRange selection;
};

class FieldKeys : public ::testing::TestWithParam<KeyCase>
{
};

// Focus is given by a call and not by a tap, since a tap would also place the caret. The cases
// count on the caret starting at the end of the text: typing after "录音" appends to it.
TEST_P(FieldKeys, EditAsTyped)
{
    const auto& c = GetParam();
    Field f;
    f.field->setText(c.start);
    f.field->becomeFirstResponder();
    c.keys(f.h);
    EXPECT_EQ(f.field->text(), c.text);
    EXPECT_EQ(f.field->selectedRange(), c.selection);
}

// The last argument turns each case's name into its test name, so names must be unique and keep to
// letters, digits and underscores. In the invalid UTF-8 case the literals are split because "b" is
// a hex digit and would be read as part of the escape. The bad byte becomes U+FFFD, one character
// of three bytes, which leaves the caret at 3.
INSTANTIATE_TEST_SUITE_P(
    Input, FieldKeys,
    ::testing::Values(
        KeyCase{"TypeLatin", "", [](auto& h) { h.type("Hello"); }, "Hello", {5, 0}},
        KeyCase{"TypeChinese", "录音", [](auto& h) { h.type("剪辑"); }, "录音剪辑", {4, 0}},
        KeyCase{"InsertInTheMiddle", "录音",
                [](auto& h) {
                    // The caret moves from 2 to 1, the letter goes in there, and the caret ends
                    // after it at 2.
                    h.key(Key::Left);
                    h.type("a");
                },
                "录a音", {2, 0}},
        KeyCase{"BackspaceTakesOneCharacter", "多轨剪辑", [](auto& h) { h.key(Key::Backspace); },
                "多轨剪", {3, 0}},
        KeyCase{"DeleteForward", "abc",
                [](auto& h) {
                    h.key(Key::Home);
                    h.key(Key::Delete);
                },
                "bc", {0, 0}},
        KeyCase{"ShiftSelectsAndTypingReplaces", "abcdef",
                [](auto& h) {
                    // The caret goes from 6 to 5, then two shifted steps select 3 to 5, the "de".
                    // Typing replaces both letters, giving "abcXf" with the caret at 4.
                    h.key(Key::Left);
                    h.key(Key::Left, ModShift);
                    h.key(Key::Left, ModShift);
                    h.type("X");
                },
                "abcXf", {4, 0}},
        KeyCase{"ArrowCollapsesASelection", "abcdef",
                [](auto& h) {
                    h.key(Key::Home);
                    h.key(Key::End, ModShift);
                    // With a selection, the arrow only goes to the selection's left end, 0; it
                    // does not step on from the moving end at 6.
                    h.key(Key::Left);
                },
                "abcdef", {0, 0}},
        KeyCase{"BackspaceAtTheStartDoesNothing", "ab",
                [](auto& h) {
                    h.key(Key::Home);
                    h.key(Key::Backspace);
                },
                "ab", {0, 0}},
        KeyCase{"SelectAllCopyPaste", "音频",
                [](auto& h) {
                    h.window().key(shortcut('a'));
                    h.window().key(shortcut('c'));
                    // Drops the selection first. Pasting over the still selected text would
                    // replace it and leave "音频" once.
                    h.key(Key::End);
                    h.window().key(shortcut('v'));
                },
                "音频音频", {4, 0}},
        KeyCase{"CutLeavesTheRest", "abcdef",
                [](auto& h) {
                    h.key(Key::Left, ModShift);
                    h.key(Key::Left, ModShift);
                    // Takes the selected "ef" out and leaves "abcd". Pasting at the start gives
                    // "efabcd" with the caret after the two pasted letters.
                    h.window().key(shortcut('x'));
                    h.key(Key::Home);
                    h.window().key(shortcut('v'));
                },
                "efabcd", {2, 0}},
        KeyCase{"LineBreaksBecomeSpaces", "", [](auto& h) { h.window().text("a\nb"); }, "a b",
                {3, 0}},
        KeyCase{"InvalidUtf8IsRepaired", "", [](auto& h) { h.window().text("a\xff" "b"); },
                "a\xEF\xBF\xBD" "b", {3, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextField, ImeCompositionShowsInPlaceAndCommitsOnce)
{
    Field f;
    f.field->setText("我的");
    f.focus();
    // The number is the caret's place within the composed text. The second call replaces the first
    // composition and does not add to it.
    f.h.window().composition("lu", 2);
    f.h.window().composition("luyin", 5);
    // Text being composed is kept apart as marked text, so neither text() nor the change event
    // knows of it yet.
    EXPECT_EQ(f.field->text(), "我的");
    EXPECT_EQ(f.field->markedText(), "luyin");
    EXPECT_TRUE(f.events.empty());
    f.h.key(Key::Backspace); // the input method has the keys while composing
    EXPECT_EQ(f.field->text(), "我的");
    // The empty composition ends the marked text before the result arrives as ordinary input. The
    // whole sequence counts as one change.
    f.h.window().composition("", 0);
    f.h.window().text("录音");
    EXPECT_EQ(f.field->text(), "我的录音");
    EXPECT_EQ(f.field->markedText(), "");
    EXPECT_EQ(f.events, (std::vector<std::string>{"change"}));
    // The candidate window goes at the caret, inside the field.
    Rect caret = f.field->textInputRect();
    // The bounds are the field's own coordinates, so this holds wherever the field sits in the
    // window.
    EXPECT_GT(caret.x(), 0);
    EXPECT_LT(caret.maxX(), f.field->bounds().width());
}

class Limiter : public TextFieldDelegate
{
public:
    std::vector<std::string> calls;
    bool allowReturn = true;
    bool allowBegin = true;
    bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("did-begin"); }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("did-end"); }
    // At most five characters; deletions always pass.
    bool textFieldShouldChange(TextField& f, TextRange r, const std::string& s) override
    {
        // Works out the length the text would have: now, less the replaced range, plus the new
        // part. With five characters and nothing selected, one more gives 5 - 0 + 1 = 6 and is
        // refused. The test for an empty string comes first, so a deletion passes even if the text
        // is already too long.
        return s.empty() ||
               TextEditor::characterCount(f.text()) - r.length + TextEditor::characterCount(s) <= 5;
    }
    bool textFieldShouldReturn(TextField&) override
    {
        calls.push_back("should-return");
        return allowReturn;
    }
};

TEST(TextField, DelegateLimitsTextAndReturnEndsEditing)
{
    Field f;
    auto d = std::make_shared<Limiter>();
    f.field->setDelegate(d);
    f.h.tap(*f.field);
    EXPECT_TRUE(f.field->isFirstResponder());
    // The harness types one character at a time, so the first five are accepted and only the sixth
    // is turned down. One string of six would be refused as a whole.
    f.h.type("一二三四五六");
    EXPECT_EQ(f.field->text(), "一二三四五");

    d->allowReturn = false;
    // The delegate is asked but refuses, so editing goes on and no "return" event is sent. That is
    // why the event log holds "return" once while the delegate log holds "should-return" twice.
    f.h.key(Key::Return);
    EXPECT_TRUE(f.field->isEditing());
    d->allowReturn = true;
    f.h.key(Key::Return);
    EXPECT_FALSE(f.field->isEditing()); // someone listens for the return: focus goes
    EXPECT_EQ(d->calls,
              (std::vector<std::string>{"did-begin", "should-return", "should-return", "did-end"}));
    EXPECT_EQ(f.events, (std::vector<std::string>{"begin", "change", "change", "change", "change",
                                                  "change", "return", "end"}));

    // Typing without focus goes nowhere; a refused begin keeps the focus away.
    f.h.type("x");
    EXPECT_EQ(f.field->text(), "一二三四五");
    d->allowBegin = false;
    f.h.tap(*f.field);
    EXPECT_FALSE(f.field->isFirstResponder());
}

TEST(TextField, TapPlacesTheCaretAndSetTextSendsNoChange)
{
    Field f;
    f.field->setText("abcdefgh");
    EXPECT_TRUE(f.events.empty());
    // The field starts at x = 20, so this is one point inside it and before the first letter.
    f.h.tap({21, 120}); // the left edge of the field
    EXPECT_EQ(f.field->selectedRange(), (TextRange{0, 0}));
    // The field ends at 320, so this still hits it, but past the last letter; the caret goes to
    // the end, 8. The field is already being edited, so no second "begin" follows.
    f.h.tap({310, 120}); // far right of the text
    EXPECT_EQ(f.field->selectedRange(), (TextRange{8, 0}));
    EXPECT_EQ(f.events, (std::vector<std::string>{"begin"}));
    f.field->resignFirstResponder();
    EXPECT_EQ(f.events, (std::vector<std::string>{"begin", "end"}));
}

TEST(TextField, DrawsPlaceholderOnlyWhileEmpty)
{
    Field f;
    f.field->setPlaceholder("输入导出的文件名");
    // Draws the field anew on every call and keeps only the text records, so the caret, if drawn,
    // does not disturb the comparison.
    auto texts = [&] {
        std::vector<std::string> out;
        for (auto& r : f.h.recordDrawing(*f.field))
            if (r.kind == DrawingRecord::Kind::Text) out.push_back(r.text);
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"输入导出的文件名"}));
    f.field->setText("demo");
    EXPECT_EQ(texts(), (std::vector<std::string>{"demo"}));
}

TEST(TextField, LongTextScrollsToKeepTheCaretInside)
{
    Field f;
    f.focus();
    // Two hundred wide letters take far more than the field's 300 points, so the caret stays
    // inside only if the text is shifted to the left.
    f.h.type(std::string(200, 'w'));
    Rect caret = f.field->textInputRect();
    EXPECT_LE(caret.maxX(), f.field->bounds().width());
    EXPECT_GE(caret.x(), 0);
    f.h.key(Key::Home);
    EXPECT_NEAR(f.field->textInputRect().x(), 0, 1);
}

TEST(TextField, TextSetBeforeItsSizeShowsFromItsStartOnceSized)
{
    test::UiHarness h;
    auto sized = make<TextField>(Rect(20, 100, 300, 40));
    auto late = make<TextField>(Rect());
    sized->setText("Prj-1227-234021");
    late->setText("Prj-1227-234021");
    // The text was set while the field had no width. A scroll offset worked out for that zero
    // width must not remain, so the caret has to stand where it does in the field that had its
    // size from the start.
    late->setFrame(Rect(20, 200, 300, 40));
    h.show(sized);
    h.show(late);
    EXPECT_NEAR(late->textInputRect().x(), sized->textInputRect().x(), 0.5);
}

class ViewLog : public TextViewDelegate
{
public:
    std::vector<std::string> calls;
    void textViewDidBeginEditing(TextView&) override { calls.push_back("begin"); }
    void textViewDidEndEditing(TextView&) override { calls.push_back("end"); }
    void textViewDidChange(TextView&) override { calls.push_back("change"); }
};

TEST(TextView, ReturnBreaksLinesAndTheContentGrowsWithTheText)
{
    test::UiHarness h;
    auto view = make<TextView>(Rect(20, 100, 200, 120));
    auto log = std::make_shared<ViewLog>();
    view->setDelegate(log);
    h.show(view);
    h.tap(*view);
    EXPECT_TRUE(view->isFirstResponder());
    // Taken before typing, as the height that a second line has to exceed.
    double oneLine = view->contentSize().height;
    h.type("第一行\n第二行");
    EXPECT_EQ(view->text(), "第一行\n第二行");
    EXPECT_GT(view->contentSize().height, oneLine);
    // Three characters, the line break and three more make seven changes; with "begin" that is
    // eight.
    EXPECT_EQ(log->calls.size(), 8u); // begin and one change per character
    EXPECT_EQ(log->calls.front(), "begin");

    // Up goes to the line above at about the same place; Home and End keep to the line.
    h.key(Key::Up);
    // The caret was at the end of line two, position 7. Line one holds three characters, so the
    // same place there is position 3, before the line break.
    EXPECT_EQ(view->selectedRange(), (TextRange{3, 0}));
    h.key(Key::Home);
    EXPECT_EQ(view->selectedRange(), (TextRange{0, 0}));
    // From position 0 this goes to the start of line two, position 4; End then moves to 7.
    h.key(Key::Down);
    h.key(Key::End);
    EXPECT_EQ(view->selectedRange(), (TextRange{7, 0}));

    // Many lines: the view scrolls to keep the caret in sight.
    for (int i = 0; i < 20; ++i) h.type("\n行");
    EXPECT_GT(view->contentOffset().y, 0);
    // Both rectangles are converted to window coordinates, because the view has scrolled and they
    // must be compared in one space.
    Rect caret = view->convertRectTo(view->textInputRect(), nullptr);
    Rect shown = view->convertRectTo(view->bounds(), nullptr);
    EXPECT_TRUE(shown.contains(caret.center()));

    view->resignFirstResponder();
    EXPECT_EQ(log->calls.back(), "end");
}

TEST(TextView, WrapsInItsWidthAndRefusesFocusWhenNotEditable)
{
    test::UiHarness h;
    auto view = make<TextView>(Rect(0, 0, 120, 300));
    h.show(view);
    view->setText("录音、导入、多轨剪辑，然后分享为文件、铃声或视频。");
    double lineHeight = view->font().lineHeight();
    EXPECT_GT(view->contentSize().height, 2 * lineHeight + 16);
    view->setEditable(false);
    h.tap(*view);
    EXPECT_FALSE(view->isFirstResponder());
}

// A page that ends editing on a tap anywhere, as forms do to dismiss the keyboard.
struct TapToDismissPage
{
    test::UiHarness h;
    std::shared_ptr<View> page = std::make_shared<View>(Rect(0, 0, 375, 600));
    int dismissals = 0;
    TapToDismissPage()
    {
        h.show(page);
        // The handler holds a pointer to the page struct, so that struct must stay in place while
        // the page can be tapped.
        page->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](auto&) {
            ++dismissals;
            // Nothing may have the focus when the page is tapped, so the pointer is checked. The
            // dismissal is counted either way.
            if (auto* r = h.window().firstResponder()) r->resignFirstResponder();
        }));
    }
};

// Hides which kind of input is tested: one function makes it, the other reads its text, which View
// itself does not offer. The cast to a reference throws if the two functions do not match.
struct InputUnderTap
{
    const char* name;
    std::function<std::shared_ptr<View>()> make;
    std::function<std::string(View&)> text;
};

class TextInputUnderPageTap : public ::testing::TestWithParam<InputUnderTap>
{
};

TEST_P(TextInputUnderPageTap, TapsOnItFocusItAndTapsBesideItEndEditing)
{
    TapToDismissPage p;
    auto input = GetParam().make();
    input->setFrame({20, 100, 300, 120});
    p.page->addSubview(input);
    p.h.runClock(0.1);
    // The input covers y 100 to 220, so the point at y = 400 lies below it but still on the page,
    // which is 600 high.
    Point on = p.h.centerOf(*input), beside = {150, 400};

    p.h.tap(on);
    EXPECT_TRUE(input->isFirstResponder());
    p.h.type("ab");
    EXPECT_EQ(GetParam().text(*input), "ab");
    p.h.tap(beside);
    EXPECT_FALSE(input->isFirstResponder());
    // Only the tap beside the input counts. Had the tap on the input reached the page's recognizer
    // as well, there would be two.
    EXPECT_EQ(p.dismissals, 1);

    p.h.press(on, 1.5); // a slow click
    EXPECT_TRUE(input->isFirstResponder());
    p.h.tap(on); // a double click keeps the focus
    p.h.tap(on);
    EXPECT_TRUE(input->isFirstResponder());
    // The letter lands after "ab", so the taps at the input's centre, beyond the short text, have
    // put the caret at its end.
    p.h.type("c");
    EXPECT_EQ(GetParam().text(*input), "abc");
    EXPECT_EQ(p.dismissals, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TextInputUnderPageTap,
    ::testing::Values(InputUnderTap{"TextView", [] { return make<TextView>(Rect()); },
                                    [](View& v) { return dynamic_cast<TextView&>(v).text(); }},
                      InputUnderTap{"TextField", [] { return make<TextField>(Rect()); },
                                    [](View& v) { return dynamic_cast<TextField&>(v).text(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextView, NotEditableLeavesTheTapToThePage)
{
    TapToDismissPage p;
    auto view = make<TextView>(Rect(20, 100, 300, 120));
    view->setEditable(false);
    p.page->addSubview(view);
    // The view lies over the page but takes no focus when it is not editable, so the page's
    // recognizer receives the tap and counts it.
    p.h.tap(*view);
    EXPECT_EQ(p.dismissals, 1);
}

} // namespace
