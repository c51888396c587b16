#pragma once

#include "Common/Widgets/PlayListMenuDelegate.h"

#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class GestureRecognizer;
class Label;
class ViewController;
} // namespace ui

// The bottom menu of one playlist over a faint backdrop: "Edit Playlist" and "Delete
// playlist". It reports the row to its delegate and asks nothing; a tap outside the rows
// dismisses the host screen. Main thread only.
class VxPlayListMenuView : public ui::View
{
public:
    static constexpr long kEditTag = 0;
    static constexpr long kDeleteTag = 1;

    // Make with ui::make<VxPlayListMenuView>(title, index, frame).
    VxPlayListMenuView(std::optional<std::string> title, std::optional<int64_t> index,
                       const ui::Rect& frame);
    void setupViews() override;
    void tapSelf(ui::GestureRecognizer& recognizer);
    ui::View& bgFuncView();

    std::optional<std::string> title;
    std::optional<int64_t> index;
    std::weak_ptr<ui::ViewController> parentController;
    std::weak_ptr<PlayListMenuDelegate> delegate;
    std::shared_ptr<ui::Label> titleLabel;
    double funcViewHeight = 200;
    double menu_item_height = 66;

private:
    std::shared_ptr<ui::View> makeRow(const std::string& text, const std::string& icon, long tag,
                                      double y);
    void dismissHost();

    std::shared_ptr<ui::View> panel;
};
