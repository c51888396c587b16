#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class VxCommonEmptyViewDelegate
{
public:
    virtual ~VxCommonEmptyViewDelegate() = default;
    virtual void emptyViewActionTapped() = 0;
};

// What a list shows when it has no rows: a picture, a hint and an action button.
class VxCommonEmptyView : public ui::View
{
public:
    static constexpr long kTag = 2999;

    using View::View;

    void setupViews() override;
    virtual void setupViews(const std::string& hintText, double topOffset);
    virtual void btnAction();

    // Puts a new empty view (tag 2999) with the text into the host (the key window when
    // none), in the frame (the host's bounds when none), replacing an earlier one.
    static std::shared_ptr<VxCommonEmptyView> show(ui::View* host, std::optional<ui::Rect> frame,
                                                   const std::string& text);

    // A failure over the host's bounds: the text and a "重试" button that takes the view away
    // and runs retry.
    static std::shared_ptr<VxCommonEmptyView> showFailure(ui::View& host, const std::string& text,
                                                          std::function<void()> retry);

    std::weak_ptr<VxCommonEmptyViewDelegate> delegate;
    // Run by the button instead of the delegate when set.
    std::function<void()> retryAction;

    ui::Label& hintLabel();
    ui::ImageView& hintIcon();
    ui::Button& actionBtn();

private:
    std::shared_ptr<ui::Label> label;
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Button> button;
};
