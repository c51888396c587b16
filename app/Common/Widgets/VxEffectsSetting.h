#pragma once

#include "ui/Control.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
class Label;
class ScrollView;
} // namespace ui

// Hears the reverb-scene sheet. Main thread only.
class EffectsSettingDelegate
{
public:
    virtual ~EffectsSettingDelegate() = default;
    virtual void sceneChecked(int64_t scene) = 0;
    virtual void closeEffectsSetting() = 0;
};

// The editor's quick reverb-scene chooser: a panel over the lower part of the screen with a
// close button and twelve scene buttons ("无", 11, is no reverb). Make with
// ui::make<VxEffectsSetting>(frame). Main thread only.
class VxEffectsSetting : public ui::View
{
public:
    explicit VxEffectsSetting(const ui::Rect& frame) : View(frame) {}
    void setupViews() override;
    void setupSceneButtons();
    // Marks the scene's button chosen without telling the delegate; an unknown scene marks none.
    void setDefaultScene(int64_t scene);
    void buttonAction(ui::Control& sender);
    void closeAction(ui::Control& sender);

    double margin = 10;
    std::weak_ptr<EffectsSettingDelegate> delegate;
    const char* selectColor = "#FF0000";
    const char* normalColor = "#333333";
    const char* bgColor = "#414141";
    std::vector<std::shared_ptr<ui::Button>> btnArray;
    int64_t selectScene = 11;
    std::shared_ptr<ui::View> bgView;
    std::shared_ptr<ui::View> bgTopToolbar;
    std::shared_ptr<ui::ScrollView> bgScrollView;
    std::shared_ptr<ui::Button> closeBtn;
    std::shared_ptr<ui::View> bgScene;
    std::shared_ptr<ui::Label> labelScene;

private:
    std::shared_ptr<ui::Button> makeSceneButton(const char* title, long tag);
    void colourButtons();
};
