/*
 * Supplies the parts that effect panels are made of: a section with a title band and a check
 * button, option buttons, rows with a slider and a value, and exclusive selection in a button
 * group. A subclass runs the base setupViews first and places its content below the title band. In
 * a row, setValue moves slider and number together, while updateValueText changes the number
 * alone. Touches leave through callbacks or the slider's delegate.
 */
#include "ScreenBase/VxFxSectionView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxHorizonSliderView.h"

#include "ui/Button.h"
#include "ui/DecimalText.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"

#include <cmath>

using ui::Rect;

namespace {

std::shared_ptr<ui::Label> makeLabel(const Rect& frame, double size, const char* color,
                                     const std::string& text)
{
    auto label = std::make_shared<ui::Label>();
    label->setFrame(frame);
    label->setFont(ui::Font::named("PingFangSC-Regular", size));
    label->setTextColor(colorFromHex(color));
    label->setText(text);
    return label;
}

} // namespace

VxFxSectionView::VxFxSectionView(std::optional<std::string> t, const Rect& frame)
    : View(frame), title(std::move(t))
{
    setBackgroundColor(colorFromHex("#1F1F1F"));
    layer().setCornerRadius(6);
}

void VxFxSectionView::setupViews()
{
    setupTitleView();
}

void VxFxSectionView::setupTitleView()
{
    const double W = bounds().width();
    titleView = std::make_shared<ui::View>(Rect(0, 0, W, titleHeight));
    titleView->setBackgroundColor(colorFromHex("#323232"));
    titleView->layer().setCornerRadius(6);
    // Only the top corners are rounded, with the panel's own radius of 6, so the band ends in a
    // straight edge above the content.
    titleView->layer().setMaskedCorners(ui::CornerTopLeft | ui::CornerTopRight);
    titleView->addSubview(makeLabel(Rect(20, 13, 100, 20), 18, "#B2B2B2", title.value_or("")));
    radioButton = std::make_shared<ui::Button>(Rect(W - 65, 5, 50, 30));
    radioButton->setImage(ui::Image::named("fx_check_out"), ui::StateNormal);
    radioButton->setImage(ui::Image::named("fx_check_on"), ui::StateSelected);
    radioButton->addTarget(ui::TouchUpInside,
                           ui::weakTarget(*this, &VxFxSectionView::radioButtonAction));
    titleView->addSubview(radioButton);
    addSubview(titleView);
}

// The callback has no argument, so the button is flipped first and a listener can read the new
// state from radioButton.
void VxFxSectionView::radioButtonAction(ui::Control& sender)
{
    sender.setSelected(!sender.isSelected());
    if (radioButtonChecked) radioButtonChecked();
}

// The button is returned without being added to a view; that is left to the caller. The tag
// identifies it to the action and to vxSelectOnly. The view must already be owned by a shared
// pointer.
std::shared_ptr<ui::Button>
VxFxSectionView::makeOptionButton(const std::string& text, long tag,
                                  std::function<void(ui::Button&)> action, const Rect& frame)
{
    auto b = std::make_shared<ui::Button>(frame);
    b->setTitle(text, ui::StateNormal);
    b->setTitle(text, ui::StateSelected);
    b->setBackgroundImage(ui::Image::named("fx_bg_normal"), ui::StateNormal);
    b->setBackgroundImage(ui::Image::named("fx_bg_selected"), ui::StateSelected);
    b->setTitleColor(colorFromHex("#B2B2B2"), ui::StateNormal);
    b->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 12));
    b->setTag(tag);
    std::weak_ptr<View> weak = sharedFromThis();
    // The action may hold a bare pointer to the view, so it is skipped once the view is gone. The
    // cast holds because this target is attached to a Button.
    b->addTarget(ui::TouchUpInside, [weak, action = std::move(action)](ui::Control& c) {
        if (weak.lock()) action(static_cast<ui::Button&>(c));
    });
    return b;
}

VxFxLineSettingView::VxFxLineSettingView(std::optional<std::string> t,
                                         VxSliderParametersPtr parameters, bool reset,
                                         int width, const Rect& frame)
    : View(frame), title(std::move(t)), sliderParameters(std::move(parameters)),
      showReset(reset), titleWidth(width)
{
    // A row made without parameters still gets a working range of 0 to 100, but no delegate to
    // report to.
    if (!sliderParameters) sliderParameters = makeSliderParameters({}, 0, 100, 0);
}

void VxFxLineSettingView::setupViews()
{
    const double W = bounds().width(), h = bounds().height();
    const double hi = std::trunc(h);
    // Truncating puts the title on a whole point: a height of 45 gives 12, not 12.5.
    auto titleLabel = makeLabel(Rect(10, std::trunc((hi - 20) / 2), titleWidth, 20), 15,
                                "#B2B2B2", title.value_or(""));
    addSubview(titleLabel);

    // Made even when it is not shown, because the value label is placed from its frame.
    resetBtn = std::make_shared<ui::Button>(Rect(W - 30, (h - 22) / 2, 22, 22));
    resetBtn->setImage(ui::Image::named("fx_reset"), ui::StateNormal);
    resetBtn->setImage(ui::Image::named("fx_reset"), ui::StateSelected);
    resetBtn->addTarget(ui::TouchUpInside,
                        ui::weakTarget(*this, &VxFxLineSettingView::resetAction));
    if (showReset) addSubview(resetBtn);

    // These titles have longer value texts and get 40 points instead of 30. The match is on the
    // title's text, here and in valueText, so renaming a row changes its layout and format.
    const bool wide = title == "Pitch" || title == "Tempo" || title == "Dry Wet";
    Rect valueFrame(resetBtn->frame().minX() - 38, (h - 12) / 2, wide ? 40 : 30, 12);
    const double left = titleLabel->frame().maxX();
    Rect sliderFrame(left + 10, (h - 30) / 2, valueFrame.minX() - left - 15, 30);
    // Without the reset button both move into the free space, keeping 5 points between them. With
    // W 375 and a title width of 60, the slider ends at 302 and the value starts at 307; here
    // these become 312 and 317.
    if (!showReset) {
        valueFrame.origin.x += 10;
        sliderFrame.size.width += 10;
    }
    valueLabel = makeLabel(valueFrame, 12, "#4C96A9", "0");
    addSubview(valueLabel);
    horizonSliderView = ui::make<VxHorizonSliderView>(sliderFrame, sliderParameters);
    addSubview(horizonSliderView);
    // Must come last, as setValue skips views that do not exist yet and does not store the value.
    applyDefaultValue();
}

void VxFxLineSettingView::applyDefaultValue()
{
    if (sliderParameters && sliderParameters->defaultValue) setValue(*sliderParameters->defaultValue);
}

void VxFxLineSettingView::setValue(double v)
{
    if (horizonSliderView) horizonSliderView->setValue(v);
    updateValueText(v);
}

void VxFxLineSettingView::updateValueText(double v)
{
    // The maximum matters only to "Dry Wet", whose scale valueText derives from it; without one,
    // 100 is assumed.
    const double max = sliderParameters ? sliderParameters->maxValue.value_or(100) : 100;
    if (valueLabel) valueLabel->setText(valueText(title, v, max));
}

// Pitch 3 gives "+3", and 0 has no sign. Dry Wet 0.4 gives "40%" when the maximum is 1, but 40 out
// of 100 gives "40". Duration 2.5 gives "2.5S". An unset or different title falls through to no
// decimals.
std::string VxFxLineSettingView::valueText(const std::optional<std::string>& title, double v,
                                           double max)
{
    if (title == "Pitch") {
        if (v == 0) return "0";
        return (v > 0 ? "+" : "") + ui::decimalText(v, 0);
    }
    if (title == "Tempo") return ui::decimalText(v, 2);
    if (title == "Dry Wet") return max <= 1 ? ui::decimalText(v * 100, 0) + "%" : ui::decimalText(v, 0);
    if (title == "Duration") return ui::decimalText(v, 1) + "S";
    return ui::decimalText(v, 0);
}

// Changes neither slider nor number; the listener has to set the value it wants.
void VxFxLineSettingView::resetAction(ui::Control&)
{
    if (resetClicked) resetClicked();
}

// The delegate is taken as a weak pointer, so the caller must keep it alive for slider moves to be
// reported.
std::shared_ptr<VxFxLineSettingView> vxMakeFxRow(const std::string& title,
                                                 std::weak_ptr<VxSliderDelegate> delegate,
                                                 double min, double max, double def,
                                                 bool showReset, int titleWidth, const Rect& frame)
{
    return ui::make<VxFxLineSettingView>(title, makeSliderParameters(std::move(delegate), min, max, def),
                                         showReset, titleWidth, frame);
}

// Goes through the whole list even after a match, since the other buttons must be cleared. With
// tags 1, 2 and 3, asking for 2 leaves only the second selected; asking for 9 clears all three and
// returns false.
bool vxSelectOnly(const std::vector<std::shared_ptr<ui::Button>>& buttons, long tag)
{
    bool matched = false;
    for (const auto& b : buttons) {
        b->setSelected(b->tag() == tag);
        matched = matched || b->tag() == tag;
    }
    return matched;
}
