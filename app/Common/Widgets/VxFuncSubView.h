#pragma once

#include "Model/VxEditType.h"

#include "ui/Font.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class GestureRecognizer;
class ImageView;
class Label;
} // namespace ui

enum class VxViewDirection
{
    leftRight,
    topBottom,
    onlyText
};

// What one button of the editing-function grid shows; the grid fills the layout fields.
struct FunctionSubViewStyle
{
    ui::Font font;
    double topSpace = 0;
    double centerSpace = 0;
    VxViewDirection direction = VxViewDirection::topBottom;
    VxEditType editType{};
    std::optional<std::string> title;
    std::optional<std::string> icon;
    std::optional<std::string> icon_invalid;
    std::string lightTextColor;
    std::string darkTextColor;
    double onelineNum = 0;
    bool displayEffect = false;
};

// One button of the editing-function grid: icon and caption, normal or dimmed.
// Make with ui::make<VxFuncSubView>(frame, style).
class VxFuncSubView : public ui::View
{
public:
    VxFuncSubView(const ui::Rect& frame, std::optional<FunctionSubViewStyle> style);

    void setupViews() override;
    // Shows the normal look when isSelected, else the dimmed one.
    void refreshState();

    bool isSelected = true;
    // When on, the normal look's caption takes the style's light or dark text colour by the
    // theme instead of white (the dimmed one stays grey).
    bool captionFollowsTheme = false;
    std::optional<FunctionSubViewStyle> style;
    std::shared_ptr<ui::ImageView> iconImageView;
    std::shared_ptr<ui::Label> label;
};

class VxAudioFuncDelegate
{
public:
    virtual ~VxAudioFuncDelegate() = default;
    virtual void audioFuncSelected(std::optional<VxEditType> editType) = 0;
};

// Reports a tapped function: the tapped view's tag is the edit type's raw value.
class VxAudioFuncView : public ui::View
{
public:
    using View::View;

    virtual void funcAction(ui::GestureRecognizer& recognizer);

    VxEditType editType{};
    std::weak_ptr<VxAudioFuncDelegate> delegate;
};
