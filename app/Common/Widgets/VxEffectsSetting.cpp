/*
 * Builds a sheet of scene buttons and reports the chosen one. The scene table feeds
 * makeSceneButton, which puts the scene number in the button's tag; from then on the tag links a
 * tap, the highlight and the delegate call. selectScene holds the current choice: setDefaultScene
 * sets it silently, while buttonAction sets it, recolours and tells the delegate if it changed.
 * setDefaultScene searches btnArray, so setupViews has to run before it can have an effect.
 */
#include "Common/Widgets/VxEffectsSetting.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMediaViewTools.h"

#include "foundation/Log.h"
#include <string>
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"
#include "ui/scroll/ScrollView.h"

#include <cmath>

using ui::Rect;

namespace {

struct Scene
{
    const char* title;
    // The number sent to the delegate, not the table index: "无" is 11 and comes first, and 10 is
    // not used.
    long tag;
};

constexpr Scene scenes[] = {
    {"无", 11},          {"Small Room", 0},     {"Medium Room", 1}, {"Large Room", 2},
    {"Medium Hall", 3},  {"Large Hall", 4},     {"Plate", 5},       {"Medium Chamber", 6},
    {"Large Chamber", 7}, {"Cathedral", 8},     {"Large Room 2", 9}, {"Large Hall 2", 12},
};

} // namespace

void VxEffectsSetting::setupViews()
{
    const double W = bounds().width(), H = bounds().height();
    const auto bg = colorFromHex(bgColor);
    bgView = std::make_shared<ui::View>(Rect(0, 400, W, H - 400));
    bgView->setBackgroundColor(bg);
    bgView->layer().setMask(
        VxMediaViewTools::roundedRectPath(bgView->bounds(), 10, 10, 0, 0));
    addSubview(bgView);

    bgTopToolbar = std::make_shared<ui::View>(Rect(0, 20, W, 40));
    bgTopToolbar->setBackgroundColor(bg);
    bgView->addSubview(bgTopToolbar);
    closeBtn = std::make_shared<ui::Button>(Rect(W - margin - 30, 5, 30, 30));
    closeBtn->setImage(ui::Image::named("bg_close"), ui::StateNormal);
    closeBtn->setImage(ui::Image::named("bg_close"), ui::StateSelected);
    closeBtn->addTarget(ui::TouchUpInside, ui::weakTarget(*this, &VxEffectsSetting::closeAction));
    bgTopToolbar->addSubview(closeBtn);

    // The toolbar ends at 20 + 40 = 60 in the panel's coordinates, and the scroll view takes what
    // remains below it.
    const double top = bgTopToolbar->frame().maxY();
    bgScrollView = ui::make<ui::ScrollView>(Rect(0, top, W, bgView->bounds().height() - top));
    bgScrollView->setBackgroundColor(bg);
    bgView->addSubview(bgScrollView);
    bgScene = std::make_shared<ui::View>(Rect(0, 0, W, 230));
    bgScene->setBackgroundColor(ui::Color::clear());
    bgScrollView->addSubview(bgScene);
    labelScene = std::make_shared<ui::Label>();
    labelScene->setFrame(Rect(margin, -5, W, 30));
    labelScene->setText("场景");
    labelScene->setFont(ui::Font::named("PingFangSC-Regular", 15));
    labelScene->setTextColor(colorFromHex("FEFEFF"));
    bgScene->addSubview(labelScene);
    setupSceneButtons();
}

std::shared_ptr<ui::Button> VxEffectsSetting::makeSceneButton(const char* title, long tag)
{
    auto b = std::make_shared<ui::Button>();
    b->setBackgroundColor(colorFromHex(normalColor));
    b->setTitle(std::string(title));
    b->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 14));
    b->setTag(tag);
    b->addTarget(ui::TouchUpInside, ui::weakTarget(*this, &VxEffectsSetting::buttonAction));
    return b;
}

void VxEffectsSetting::setupSceneButtons()
{
    const double W = bounds().width();
    // Three buttons of 100 leave the rest for four gaps. With W = 390, w = (390 - 20 - 300) / 4 =
    // 17.5 and the column step is 17 + 100 = 117, so the columns start at 17.5, 134.5 and 251.5.
    const double w = (W - 2 * margin - 300) / 4;
    const double s = std::trunc(w) + 100;
    const double top = labelScene->frame().maxY() + 10;
    for (size_t i = 0; i < std::size(scenes); ++i) {
        auto b = makeSceneButton(scenes[i].title, scenes[i].tag);
        // i / 3 is an integer division and gives the row: index 4 lands in the second column of
        // the second row, 45 points below the first.
        b->setFrame(Rect(w + static_cast<double>(i % 3) * s, top + static_cast<double>(i / 3) * 45, 100, 35));
        b->layer().setCornerRadius(6);
        b->layer().setMasksToBounds(true);
        bgScene->addSubview(b);
        btnArray.push_back(b);
    }
    colourButtons();
}

void VxEffectsSetting::colourButtons()
{
    for (const auto& b : btnArray)
        b->setBackgroundColor(colorFromHex(b->tag() == selectScene ? selectColor : normalColor));
}

void VxEffectsSetting::setDefaultScene(int64_t scene)
{
    fnd::log("setDefaultScene input value = " + std::to_string(scene));
    for (const auto& b : btnArray) {
        fnd::log("btnArray tag = " + std::to_string(b->tag()));
        // selectScene moves only on a match, so an unknown number leaves the earlier value in
        // place.
        if (b->tag() == scene) selectScene = scene;
        b->setBackgroundColor(colorFromHex(b->tag() == scene ? selectColor : normalColor));
    }
}

void VxEffectsSetting::buttonAction(ui::Control& sender)
{
    fnd::log("Action..." + std::to_string(sender.tag()));
    // Kept for the test below, because selectScene is updated before the delegate is called; a
    // delegate that reads it sees the new scene.
    const int64_t previous = selectScene;
    selectScene = sender.tag();
    colourButtons();
    if (selectScene == previous) return;
    if (auto d = delegate.lock()) d->sceneChecked(selectScene);
}

void VxEffectsSetting::closeAction(ui::Control&)
{
    if (auto d = delegate.lock()) d->closeEffectsSetting();
}
