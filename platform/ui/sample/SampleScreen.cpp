/*
 * Builds a demo screen from top to bottom: title bar, text card, tap counter with its two buttons,
 * picture with a caption, and finally the input views. Positions are fixed numbers measured from
 * the frame's width and height, except for the card's labels, which use constraints. The two
 * buttons share one counter that lives in their handlers, so the screen needs no class of its own.
 */
#include "ui/sample/SampleScreen.h"

#include "ui/Button.h"
#include "ui/Constraint.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/sample/SampleInputViews.h"

namespace ui {

namespace {

std::shared_ptr<Label> label(const std::string& text, const Font& font, Color color)
{
    auto l = std::make_shared<Label>();
    l->setText(text);
    l->setFont(font);
    l->setTextColor(color);
    return l;
}

Color hex(const char* text)
{
    // Text that does not parse as a colour gives black instead of an error.
    return Color::fromHex(text).value_or(Color::black());
}

} // namespace

std::shared_ptr<View> makeSampleScreen(const Rect& frame)
{
    auto screen = std::make_shared<View>(frame);
    screen->setBackgroundColor(hex("#f2f2f6"));
    double w = frame.width();

    auto bar = std::make_shared<View>(Rect(0, 0, w, 88));
    bar->setBackgroundColor(hex("#3E688C"));
    screen->addSubview(bar);
    auto title = label("Tembrix", Font::named("PingFangSC-Semibold", 20), Color::white());
    title->setTextAlignment(TextAlignment::Center);
    // 40 points are left free on both sides, so the title stays centred in the bar and begins near
    // where the close button ends (4 + 40).
    title->setFrame(Rect(40, 44, w - 80, 44));
    bar->addSubview(title);
    auto close = make<Button>(Rect(4, 46, 40, 40));
    close->setImage(Image::named("close_white"));
    bar->addSubview(close);

    auto card = std::make_shared<View>(Rect(16, 108, w - 32, 150));
    card->setBackgroundColor(Color::white());
    card->layer().setCornerRadius(12);
    card->layer().setShadowColor(hex("#adadad"));
    card->layer().setShadowOpacity(1);
    card->layer().setShadowOffset({0, 6});
    card->layer().setShadowRadius(18);
    screen->addSubview(card);
    auto heading = label("音频工坊 Audio workshop", Font::named("PingFangSC-Medium", 18),
                         hex("#333333"));
    auto body = label("录音、导入、多轨剪辑。Record, import and edit on many tracks, then share "
                      "the result as a file, a ringtone or a video.",
                      Font::named("PingFangSC-Regular", 14), hex("#666666"));
    body->setNumberOfLines(0);
    // Both labels join the card before their constraints are made, as these refer to the superview
    // and to the heading's bottom edge.
    card->addSubview(heading);
    card->addSubview(body);
    heading->makeConstraints([](ConstraintMaker& m) {
        m.top().left().equalToSuperview().offset(16);
        // An offset shifts the edge to the right, so the right margin is negative; inset below
        // takes one positive value for both sides.
        m.right().equalToSuperview().offset(-16);
    });
    body->makeConstraints([&](ConstraintMaker& m) {
        m.top().equalTo(bottomOf(heading)).offset(8);
        m.left().right().equalToSuperview().inset(16);
    });

    auto counter = label("Taps: 0", Font::named("PingFangSC-Regular", 16), hex("#333333"));
    counter->setTag(SampleCounterLabel);
    counter->setTextAlignment(TextAlignment::Center);
    counter->setFrame(Rect(16, 278, w - 32, 24));
    screen->addSubview(counter);

    // 44 is two margins of 16 and a gap of 12. At w = 375 each button is 165.5 wide, and the
    // second starts at 193.5 and ends at 359, 16 from the edge.
    auto tap = make<Button>(Rect(16, 314, (w - 44) / 2, 44));
    tap->setTag(SampleTapButton);
    tap->setTitle("Tap me");
    tap->setTitle("Tapped", StateHighlighted);
    tap->setBackgroundColor(hex("#3E688C"));
    tap->layer().setCornerRadius(22);
    auto reset = make<Button>(Rect(28 + (w - 44) / 2, 314, (w - 44) / 2, 44));
    reset->setTag(SampleResetButton);
    reset->setTitle("Reset");
    reset->setTitleColor(hex("#3E688C"));
    reset->layer().setBorderWidth(1.5);
    reset->layer().setBorderColor(hex("#3E688C"));
    reset->layer().setCornerRadius(22);
    screen->addSubview(tap);
    screen->addSubview(reset);
    // Held jointly by both handlers, so the number outlives this function.
    auto count = std::make_shared<int>(0);
    // Weak, so the handlers don't keep the label alive; a tap after it is gone changes nothing.
    std::weak_ptr<Label> weakCounter = counter;
    tap->addTarget(TouchUpInside, [count, weakCounter](Control&) {
        if (auto c = weakCounter.lock()) c->setText("Taps: " + std::to_string(++*count));
    });
    reset->addTarget(TouchUpInside, [count, weakCounter](Control&) {
        *count = 0;
        if (auto c = weakCounter.lock()) c->setText("Taps: 0");
    });

    auto picture = std::make_shared<ImageView>(Rect(16, 378, w - 32, 120));
    picture->setImage(Image::named("no_data"));
    picture->setContentMode(ContentMode::ScaleAspectFit);
    picture->setBackgroundColor(Color::white());
    // Uses the bounds as they are now; a later resize does not update the mask here.
    picture->layer().setMask(Path::roundedRect(picture->bounds(), 20, 20, 0, 0));
    screen->addSubview(picture);
    auto hint = label("暂无数据", Font::named("PingFangSC-Regular", 15), hex("#999999"));
    hint->setTextAlignment(TextAlignment::Center);
    // Starts where the picture ends (378 + 120), so the two white areas join.
    hint->setFrame(Rect(16, 498, w - 32, 30));
    hint->setBackgroundColor(Color::white());
    screen->addSubview(hint);
    // Leaves 16 above and below: a frame 812 high gives 252, from 544 to 796.
    addSampleInputViews(*screen, Rect(16, 544, w - 32, frame.height() - 560));
    return screen;
}

} // namespace ui
