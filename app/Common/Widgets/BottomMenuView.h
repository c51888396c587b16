#pragma once

#include "Common/Widgets/VxMenuDelegate.h"
#include "Model/BtnData.h"

#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class GestureRecognizer;
class Label;
} // namespace ui

// The app's action sheet: a faint full-screen layer with a dark panel of rows at the bottom.
// The row with code 56 opens a strip of five output formats; a chosen format is reported as
// code 56 with the format's name. Main thread only.
class BottomMenuView : public ui::View
{
public:
    static constexpr int64_t kFormatCode = 56;
    static constexpr int64_t kCancelCode = 99;
    static constexpr double kRowPitch = 66;
    static constexpr double kRowHeight = 65;

    // Rows top to bottom; belowNavigationBar lifts the panel's bottom edge by the navigation
    // bar's height. Make with ui::make<BottomMenuView>(buttons, belowNavigationBar).
    BottomMenuView(BtnDataList buttons, bool belowNavigationBar);
    // Only the defaults; no rows.
    explicit BottomMenuView(const ui::Rect& frame);
    ~BottomMenuView() override;

    void setupViews() override;
    virtual void setupMenuItems();
    virtual void buttonAction(ui::Button& formatButton);
    virtual ui::View& menuBackView();
    virtual void setupFormatButtons(ui::View& row);
    virtual void menuItemAction(ui::GestureRecognizer& recognizer);
    void hiddenMenuView();

    // Hiding also closes the format strip, so the next showing presents the format row.
    void setHidden(bool hidden);

    std::optional<BtnDataList> btnItems;
    std::vector<std::shared_ptr<ui::Label>> labelArray;
    std::vector<std::shared_ptr<ui::View>> itemViewArray;
    std::vector<std::shared_ptr<ui::Button>> formatBtn;
    std::vector<std::shared_ptr<ui::View>> formatSplitView;
    std::weak_ptr<VxMenuDelegate> delegate;
    std::optional<std::string> currentFormat;
    bool tapBlankClose = true;

    static const std::vector<std::string>& formatTitles();

private:
    void report(int64_t code, const std::string& title);

    std::shared_ptr<ui::View> backView;
    bool placeBelowNavigationBar = false;
    bool built = false;
};
