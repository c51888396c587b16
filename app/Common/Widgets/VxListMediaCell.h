#pragma once

#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Model/VxFileModel.h"

#include <memory>
#include <optional>

namespace ui {
class Button;
class Label;
} // namespace ui

// A media list row: a dark card with a play button, the title with the file's extension, a
// line with duration, size and creation date, and a more button (page type 0) or a check
// button (the picker page types). It switches its own buttons and reports every tap to its
// delegate. Main thread only.
class VxListMediaCell : public VxBaseTableViewCell
{
public:
    static constexpr const char* reuseIdentifier = "VxListMediaCell";

    void setupViews() override;
    void layoutSubviews() override;
    // Shows a VxFileModelPtr; any other data leaves the row as it was.
    void setCellData(const std::any& data, const ui::IndexPath& indexPath) override;

    virtual void tapCheck();
    void tapMore();
    void playAudio();

    int pageType = 0; // MediaPageType raw value
    VxFileModelPtr fileItem;
    std::optional<ui::IndexPath> indexPath;
    std::shared_ptr<ui::View> bgView;
    std::shared_ptr<ui::Button> playBtn;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> formatLabel;
    std::shared_ptr<ui::Button> checkBtn;
    std::shared_ptr<ui::Button> moreBtn;

private:
    void report(const std::any& event);
    void applyLabelColours();
};
