#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// The dialog shown when the ringtone app is missing: its icon, a title and a description,
// "Save ringtone file", "Cancel" and "Install" rows at the bottom over a faint full-screen
// layer. The view hides itself. Main thread only.
class VxNoGarageBandView : public ui::View
{
public:
    static constexpr double kRowHeight = 45;
    static constexpr double kDialogHeight = 380 + kRowHeight;

    explicit VxNoGarageBandView(const ui::Rect& frame);
    void setupViews() override;

    // Hides the dialog.
    virtual void cancelAction();
    // Opens the store page in the browser and hides the dialog; when it cannot be opened,
    // says so and stays.
    virtual void installAction();
    // Hides the dialog and asks the owner to save the ringtone itself.
    virtual void saveFileAction();
    std::function<void()> saveRingtoneFile;

    std::shared_ptr<ui::View> bgFullScreen;
    std::shared_ptr<ui::View> bgDialog;
    std::shared_ptr<ui::ImageView> appIconIv;
    std::shared_ptr<ui::Label> garageBandLabel;
    std::shared_ptr<ui::Label> descLabel;
    std::shared_ptr<ui::Button> saveFileBtn;
    std::shared_ptr<ui::View> saveSplitView;
    std::shared_ptr<ui::Button> cancelBtn;
    std::shared_ptr<ui::View> splitView;
    std::shared_ptr<ui::Button> installBtn;
};
