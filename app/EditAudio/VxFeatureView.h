#pragma once

#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Common/Widgets/VxFuncSubView.h"
#include "Model/BtnData.h"

#include "ui/View.h"

#include <any>
#include <memory>
#include <vector>

namespace ui {
class GestureRecognizer;
class ScrollView;
} // namespace ui

// The editor's scrolling row of feature buttons, icon above title, one per item; a button's
// tag is the item's code (a VxEditType raw value). A tap sends transfer with the VxEditType
// (an empty std::any for a tag that is none) to the delegate. A button's isSelected means
// "enabled". Make with ui::make<VxFeatureView>(items, delegate, style, frame).
// Main thread only.
class VxFeatureView : public ui::View
{
public:
    VxFeatureView(BtnDataList items, std::weak_ptr<VxCellDelegate> delegate,
                  FunctionSubViewStyle style, const ui::Rect& frame);

    void setupViews() override;
    virtual void setupButtons(const BtnDataList& items, const FunctionSubViewStyle& style);
    virtual void tap(ui::GestureRecognizer& recognizer);
    // Whether the value is a VxEditType whose first button (by tag) is enabled.
    virtual bool isFeatureEnabled(const std::any& value) const;

    std::shared_ptr<ui::ScrollView> bgScrollView;
    std::weak_ptr<VxCellDelegate> delegate; // weak: the bar owns the row
    std::vector<std::shared_ptr<VxFuncSubView>> btnsViews;

private:
    BtnDataList items;
    FunctionSubViewStyle style;
};
