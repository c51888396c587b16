/*
 * Builds an equalizer panel and turns its touches into gain lists for the host. The rows are laid
 * out from the top down, each reading the frame of the one above, so the setup calls must keep
 * their order. The sliders hold the gains themselves: showGains writes them and currentGains reads
 * them back, so every report follows a write. A preset touch and a slider move tell the host the
 * type as well as the gains, while setEqualizer only displays.
 */
#include "ScreenBase/VxEqualizerSectionView.h"

#include "Common/Widgets/VxComponentUtils.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxVerticalSliderView.h"

#include "ui/Button.h"
#include "ui/DecimalText.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"

using ui::Rect;

VxFxColSettingView::VxFxColSettingView(std::optional<std::string> t,
                                       VxSliderParametersPtr parameters, const Rect& frame)
    : View(frame), title(std::move(t)), sliderParameters(std::move(parameters))
{
}

// The two labels take 16 points each at top and bottom and the slider gets the rest: a column 200
// high has a slider of 168 starting at 16. The default is shown last because showValue needs both
// the slider and the value label.
void VxFxColSettingView::setupViews()
{
    const double w = bounds().width(), h = bounds().height();
    auto label = [&](const Rect& r, const std::string& text) {
        auto l = std::make_shared<ui::Label>();
        l->setFrame(r);
        l->setFont(ui::Font::named("PingFangSC-Regular", 12));
        l->setTextColor(colorFromHex("#B2B2B2"));
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setText(text);
        addSubview(l);
        return l;
    };
    curValueLabel = label(Rect(0, 0, w, 16), "0");
    maxValueLabel = label(Rect(0, h - 16, w, 16), title.value_or(""));
    verticalSlider = ui::make<VxVerticalSliderView>(Rect(0, 16, w, h - 32), sliderParameters);
    addSubview(verticalSlider);
    showDefaultValue();
}

void VxFxColSettingView::showDefaultValue()
{
    if (sliderParameters && sliderParameters->defaultValue) showValue(*sliderParameters->defaultValue);
}

// Call only after setupViods has built the subviews, since neither pointer is checked.
void VxFxColSettingView::showValue(double v)
{
    verticalSlider->setValue(v);
    curValueLabel->setText(ui::decimalText(v, 1));
}

VxEqualizerSectionView::VxEqualizerSectionView(const Rect& frame)
    : VxFxSectionView("Equalizer", frame)
{
}

void VxEqualizerSectionView::setupViews()
{
    VxFxSectionView::setupViews();
    setupTypeButtons();
    setupResetView();
    setupEqualizerView();
}

void VxEqualizerSectionView::setupTypeButtons()
{
    const double W = bounds().width();
    typeScrollView = std::make_shared<ui::View>(Rect(0, titleHeight, W, 50));
    addSubview(typeScrollView);
    // Whole-number division spreads the space left by five 56-point buttons over six gaps. At a
    // width of 375, (375 - 280) / 6 gives 15, so the buttons start at 15, 86, 157, 228 and 299.
    const int d = (static_cast<int>(W) - 280) / 6;
    for (size_t i = 0; i < typeTitles.size(); ++i) {
        // The tag carries the raw preset value, which equalizerButtonAction turns back into a
        // type. The lambda may hold a bare this because makeOptionButton checks a weak reference
        // to the view before calling it.
        auto b = makeOptionButton(
            typeTitles[i], static_cast<long>(typeValues[i]),
            [this](ui::Button& sender) { equalizerButtonAction(sender); },
            Rect(d + static_cast<double>(i) * (d + 56), 10, 56, 28));
        typeScrollView->addSubview(b);
        btnArray.push_back(b);
    }
}

void VxEqualizerSectionView::setupResetView()
{
    const double W = bounds().width();
    resetView = std::make_shared<ui::View>(Rect(0, typeScrollView->frame().maxY(), W, 50));
    VxComponentUtils::ButtonSpec spec;
    spec.title = "Reset";
    spec.titleColor = "#B2B2B2";
    spec.fontSize = 13;
    spec.frame = Rect(W - 80, 0, 80, 50);
    resetBtn = VxComponentUtils::makeButton(spec);
    resetBtn->addTarget(ui::TouchUpInside,
                        ui::weakTarget(*this, &VxEqualizerSectionView::resetAction));
    resetView->addSubview(resetBtn);
    addSubview(resetView);
}

void VxEqualizerSectionView::setupEqualizerView()
{
    const double W = bounds().width();
    const double top = resetView->frame().maxY();
    // The columns get the height left below the title and the two 50-point rows.
    equalizerView = std::make_shared<ui::View>(Rect(0, top, W, bounds().height() - top));
    addSubview(equalizerView);
    const int n = static_cast<int>(maxValueText.size());
    // Ten 30-point columns share the width with eleven equal gaps. At 375 the gap is 75 / 11 = 6,
    // so columns start every 36 points and the last one ends at 360.
    const int g = (static_cast<int>(W) - 30 * n) / (n + 1);
    // The sliders report to this view through its delegate base. sharedFromThis needs the view to
    // be owned by a shared pointer already, so this cannot move into the constructor.
    auto self = std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis());
    for (int i = 0; i < n; ++i) {
        const double def = i < static_cast<int>(gainDefault.size()) ? gainDefault[i] : 0.0;
        auto col = ui::make<VxFxColSettingView>(
            maxValueText[i], makeSliderParameters(self, -12, 12, def),
            Rect(g + i * (g + 30), 0, 30, equalizerView->bounds().height()));
        colSettingViews.push_back(col);
        equalizerView->addSubview(col);
    }
}

void VxEqualizerSectionView::showGains(const std::vector<float>& gains)
{
    // The loop follows the columns, not the input: three gains fill the first three columns and
    // set the other seven to 0.
    for (size_t i = 0; i < colSettingViews.size(); ++i)
        colSettingViews[i]->showValue(i < gains.size() ? gains[i] : 0.0);
}

std::vector<float> VxEqualizerSectionView::currentGains() const
{
    std::vector<float> out;
    for (const auto& col : colSettingViews)
        out.push_back(static_cast<float>(col->verticalSlider->currentValue()));
    return out;
}

void VxEqualizerSectionView::reportGains()
{
    if (equalizerChanged) equalizerChanged(currentGains());
}

// Returns a reference to a member table, so it is valid only while the view lives and the table is
// not changed. None yields the flat default.
const std::vector<float>& VxEqualizerSectionView::presetGains(EqualizerType type) const
{
    switch (type) {
    case EqualizerType::Pop: return gainPop;
    case EqualizerType::Bass: return gainBass;
    case EqualizerType::Soft: return gainSoft;
    case EqualizerType::Human: return gainHuman;
    case EqualizerType::Rock: return gainRock;
    case EqualizerType::None: break;
    }
    return gainDefault;
}

void VxEqualizerSectionView::setEqualizer(EqualizerType type, const std::vector<float>& values)
{
    showGains(values);
    selectedtype = type;
    if (type != EqualizerType::None) vxSelectOnly(btnArray, static_cast<long>(type));
}

void VxEqualizerSectionView::equalizerButtonAction(ui::Button& button)
{
    const auto type = equalizerTypeFromRaw(button.tag());
    if (!type || *type == EqualizerType::None) return;
    // The columns must show the preset before reportGains runs, because that reads the sliders.
    // The type is stored before either callback, so a host that looks at selectedtype sees the new
    // one.
    const auto& gains = presetGains(*type);
    showGains(gains);
    selectedtype = *type;
    vxSelectOnly(btnArray, button.tag());
    reportGains();
    if (equalizerTypeChanged) equalizerTypeChanged(selectedtype, gains);
}

void VxEqualizerSectionView::resetAction(ui::Control&)
{
    showGains(gainDefault);
    reportGains();
}

void VxEqualizerSectionView::sliderValueChanging(VxBaseSliderView& slider, double)
{
    auto* s = dynamic_cast<VxVerticalSliderView*>(&slider);
    if (!s) return;
    // The value is read from the slider, not from the argument, so the label and the reported
    // gains agree.
    const double v = s->currentValue();
    for (const auto& col : colSettingViews)
        if (col->verticalSlider.get() == s) col->showValue(v);
    // Read once, so that both callbacks receive the same list.
    const auto gains = currentGains();
    if (equalizerChanged) equalizerChanged(gains);
    // A gain set by hand no longer matches a preset, so no button stays selected and the type
    // becomes None.
    for (const auto& b : btnArray) b->setSelected(false);
    selectedtype = EqualizerType::None;
    if (equalizerTypeChanged) equalizerTypeChanged(EqualizerType::None, gains);
}
