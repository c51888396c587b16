#pragma once

#include "Model/VxFileModel.h"

#include "ui/scroll/TableView.h"

#include <any>
#include <memory>
#include <string_view>

// Listener of list cells and of the editor's tracks and toolbars. List cells send a boxed
// PurperEvent through transfer; the other operations serve the editor.
class VxCellDelegate
{
public:
    virtual ~VxCellDelegate() = default;
    virtual void transfer(const std::any& event) = 0;
    virtual void transferEditFunc(const std::any& /*event*/) {}
    virtual void itemFocusedWithFileMode(const VxFileModelPtr& /*fileModel*/, bool /*focused*/) {}
    virtual void trackSelectWithTrack(const std::shared_ptr<ui::View>& /*track*/, bool /*selected*/)
    {
    }
    // A trim or a drag of a lane's clip ended; before is the clip as it was.
    virtual void resizeWithFileMode(const VxFileModelPtr& /*fileModel*/,
                                    const VxFileModelPtr& /*before*/)
    {
    }
    virtual void moveWithTrack(const std::shared_ptr<ui::View>& /*track*/,
                               const VxFileModelPtr& /*fileModel*/,
                               const VxFileModelPtr& /*before*/)
    {
    }
    virtual void stopPlay() {}
    // A fade-block drag on a lane's clip changed its fades; before is the clip as it was.
    virtual void fadeWithFileMode(const VxFileModelPtr& /*fileModel*/,
                                  const VxFileModelPtr& /*before*/)
    {
    }
};

// Base of the app's list cells: the theme's content background and a listener for taps.
class VxBaseTableViewCell : public ui::TableViewCell
{
public:
    // Concrete cells keep the data and the row and fill their subviews; the base applies the
    // white or black theme background.
    virtual void setCellData(const std::any& data, const ui::IndexPath& indexPath);
    virtual void setThemeBackgroundColor(std::string_view lightHex, std::string_view darkHex);

    std::weak_ptr<VxCellDelegate> delegate; // weak: the list owns the cell
};
