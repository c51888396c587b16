#pragma once

#include "Home/FunctionDelegate.h"

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
class GestureRecognizer;
} // namespace ui

// A home tool tile: title at the top left, picture at the top right, description at the
// bottom. A tap reports the title to the delegate. Set the fields, add it to its parent, then
// call setupViews once. Main thread only.
class VxEditToolIconView : public ui::View
{
public:
    using View::View;

    void setupViews() override;
    // The home tiles' look: "#414141" with corners rounded 8 by a mask of the bounds now.
    static void applyTileStyle(ui::View& tile);
    void functionClickWithRecognizer(ui::GestureRecognizer& recognizer);

    std::optional<std::string> title;
    std::optional<std::string> content;
    std::optional<std::string> iconName;
    std::weak_ptr<FunctionDelegate> delegate;

    ui::Label& titleLabel();
    ui::Label& contentLabel();
    ui::ImageView& imageView();

private:
    std::shared_ptr<ui::Label> titleView;
    std::shared_ptr<ui::Label> contentView;
    std::shared_ptr<ui::ImageView> image;
};
