/*
 * Shows a title and, beside it, a horizontally scrolling line of text buttons, one per voice
 * model, with an underline marking the chosen one. setupViews() puts the fixed parts in place,
 * then clearItems() and buildItems() fill the list and set the underline beneath the first button.
 * A tap reaches buttonAction(), which reports the button's index through typeSelected and slides
 * the underline across. The title, list and underline are made on first use from the bounds at
 * that time, the list's left edge being taken from the title's right edge.
 */
#include "Speech/TTSTypeView.h"

#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/Text.h"
#include "ui/scroll/ScrollView.h"

using ui::Rect;

namespace {

ui::Font rowFont()
{
    return ui::Font::named("PingFangSC-Heavy", 12);
}

// Measures the localized form of the text in the row font, so the result fits that form and not
// the key. Empty text counts as 0 without being measured.
double textWidth(const std::string& text)
{
    return text.empty() ? 0 : ui::measureText(ui::localizedText(text), rowFont()).width;
}

} // namespace

TTSTypeView::TTSTypeView(const std::string& titleKey, std::vector<SpeechVoiceModelPtr> models,
                         const ui::Rect& frame)
    : View(frame), title(ui::localizedText(titleKey)), speechVoiceModels(std::move(models))
{
}

void TTSTypeView::setupViews()
{
    addSubview(titleView().sharedFromThis());
    addSubview(typeScrollView().sharedFromThis());
    // clearItems() takes the underline out again with the list's other children, and buildItems()
    // puts it back after the buttons.
    typeScrollView().addSubview(currentFlagView().sharedFromThis());
    clearItems();
    buildItems();
}

ui::Label& TTSTypeView::titleView()
{
    if (!titleLabel) {
        // As wide as the widest title, so the lists of every row start at the same x.
        double w = textWidth("Speaker");
        titleLabel = ui::make<ui::Label>(Rect(16, 0, w + 16, bounds().height()));
        titleLabel->setFont(rowFont());
        titleLabel->setTextColor(ui::Color::white());
        titleLabel->setText(title.value_or(""));
    }
    return *titleLabel;
}

ui::ScrollView& TTSTypeView::typeScrollView()
{
    if (!scroll) {
        double x = titleView().frame().maxX();
        // The list reaches to 16 short of the right edge: with a view 375 wide and a title ending
        // at 80, it is 279 wide.
        scroll = ui::make<ui::ScrollView>(Rect(x, 0, bounds().width() - 16 - x, bounds().height()));
        scroll->showsHorizontalScrollIndicator = false;
    }
    return *scroll;
}

ui::View& TTSTypeView::currentFlagView()
{
    if (!flag) {
        flag = ui::make<ui::View>(Rect(0, bounds().height() / 2 + 10, 60, 1));
        flag->setBackgroundColor(ui::Color::white());
    }
    return *flag;
}

void TTSTypeView::clearItems()
{
    auto& list = typeScrollView();
    // This is a copy of the child list, as removing a view changes the list it belongs to and
    // would upset a loop running over it directly.
    auto children = list.subviews();
    for (auto& v : children)
        v->removeFromSuperview();
    // Returns to the left end, so a new set of buttons is not shown scrolled to where the old one
    // was; the vertical offset is kept.
    list.setContentOffset(ui::Point{0, list.contentOffset().y});
    itemBtns.clear();
}

void TTSTypeView::buildItems()
{
    auto& list = typeScrollView();
    const double h = bounds().height();
    double x = 8;
    std::weak_ptr<TTSTypeView> weak = std::static_pointer_cast<TTSTypeView>(sharedFromThis());
    for (size_t i = 0; i < speechVoiceModels.size(); ++i) {
        const auto& m = speechVoiceModels[i];
        // The most specific name wins: speaker, then language, then country. A model with none of
        // them still gets a button, untitled and 10 wide, which keeps the button indexes equal to
        // the model indexes.
        std::string text = m->speaker           ? *m->speaker
                           : m->languageDisplay ? *m->languageDisplay
                           : m->country         ? *m->country
                                                : std::string();
        auto btn = ui::make<ui::Button>(Rect(x, 0, textWidth(text) + 10, h));
        if (!text.empty()) btn->setTitle(text);
        btn->setTitleColor(ui::Color::white());
        btn->titleLabel().setFont(rowFont());
        // The tag is the position in speechVoiceModels, which buttonAction() passes on to
        // typeSelected.
        btn->setTag(static_cast<int>(i));
        btn->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
            if (auto self = weak.lock()) self->buttonAction(static_cast<ui::Button&>(c));
        });
        list.addSubview(btn);
        itemBtns.push_back(btn);
        // Buttons touch each other; the space between the words comes from the 10 added to each
        // width. Texts 40 and 30 wide give buttons from 8 to 58 and from 58 to 98, and a content
        // width of 118.
        x = btn->frame().maxX();
    }
    // With no buttons, 28 is the leading 8 plus the trailing 20.
    double contentWidth = itemBtns.empty() ? 28 : itemBtns.back()->frame().maxX() + 20;
    list.setContentSize(ui::Size{contentWidth, list.contentSize().height});
    auto& underline = currentFlagView();
    // Taking the underline out and adding it again makes it the last child, after the buttons. The
    // flag member keeps it alive in between.
    underline.removeFromSuperview();
    list.addSubview(underline.sharedFromThis());
    if (!itemBtns.empty()) {
        const auto& first = *itemBtns.front();
        Rect f = underline.frame();
        // The underline is 8 narrower than its button. Under a first button from 8 to 58 it is 42
        // wide and, centred on 33, runs from 12 to 54. The centre is set after the width because
        // resizing the frame shifts it.
        f.size.width = first.frame().width() - 8;
        underline.setFrame(f);
        underline.setCenter(ui::Point{first.center().x, underline.center().y});
    }
}

// The new width applies at once, while the move to the button's centre takes half a second.
// typeSelected may be unset, in which case the underline still moves.
void TTSTypeView::buttonAction(ui::Button& button)
{
    int index = button.tag();
    if (typeSelected) typeSelected(index);
    auto& underline = currentFlagView();
    Rect f = underline.frame();
    f.size.width = button.frame().width() - 8;
    underline.setFrame(f);
    double x = button.center().x;
    // The animation holds the underline weakly, so it does not keep the view alive once this row
    // is gone.
    std::weak_ptr<ui::View> weak = underline.sharedFromThis();
    ui::animate(0.5, [weak, x] {
        if (auto u = weak.lock()) u->setCenter(ui::Point{x, u->center().y});
    });
}
