#pragma once

#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Common/Widgets/VxFuncSubView.h"
#include "Model/BtnData.h"

#include "ui/View.h"

#include <any>
#include <memory>
#include <optional>

namespace ui {
class Button;
}

class VxFeatureView;

// The twelve clip and track features of the editor's bottom bar, in order.
BtnDataList makeEditFeatureItems();

// The editor's bottom bar: an arrow button that scrolls the row on, and the scrolling row of
// feature buttons. A tap on an enabled feature sends its VxEditType to the delegate's
// transfer; a disabled one only ticks. Make with ui::make<VxEditToolbar>(frame).
// Main thread only.
class VxEditToolbar : public ui::View, public VxCellDelegate
{
public:
    using View::View;

    void setupViews() override;
    ui::Button& left_right_button();
    // The arrow: scrolls the row 120 points on, or to its end when less is left.
    virtual void buttonAction(ui::Button& button);
    // From the row: ticks, then passes an enabled feature on to the delegate.
    void transfer(const std::any& event) override;

    std::optional<FunctionSubViewStyle> featureStyle;
    std::shared_ptr<VxFeatureView> featureViewBtns;
    std::weak_ptr<VxCellDelegate> delegate; // weak: the editor screen owns the bar

    static constexpr double arrowScrollStep = 120;
    static constexpr double arrowScrollDuration = 0.2;

private:
    std::shared_ptr<ui::Button> arrow;
};
