#pragma once

#include "ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
}

// Button factories of the pages built in code.
class VxComponentUtils
{
public:
    struct ButtonSpec
    {
        std::optional<std::string> title;
        int fontSize = 14;
        bool keepSystemFont = false;
        std::optional<std::string> titleColor; // hex; ignored without a title
        std::optional<std::string> imageName;
        std::optional<std::string> selectedImageName;
        ui::Rect frame;
        std::optional<std::string> borderColor;     // hex; the border width stays as it is
        std::optional<std::string> backgroundColor; // hex
        std::optional<std::string> backgroundImageName;
    };
    static std::shared_ptr<ui::Button> makeButton(const ButtonSpec& spec);

    // Icon, a 2-point gap and the text, centred together as one group.
    static std::shared_ptr<ui::Button>
    makeIconTextButton(const std::optional<std::string>& backgroundImageName,
                       const std::string& iconName, const std::string& text, const ui::Rect& frame);
};
