#include "PlayList/VxCreatePlaylistController.h"

#include "Common/Widgets/VxNewPlayListView.h"

void VxCreatePlaylistController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    applyLook();
    newPlayListView = ui::make<VxNewPlayListView>(
        ui::Rect(0, 0, view().bounds().width(), view().bounds().height()));
    newPlayListView->parentController = weak_from_this();
    newPlayListView->delegate = newPlayListDelegate;
    view().addSubview(newPlayListView);
}

void VxCreatePlaylistController::viewDidAppear(bool animated)
{
    VxBaseViewController::viewDidAppear(animated);
    applyLook();
}

void VxCreatePlaylistController::applyLook()
{
    // Clear over the screen below; the page stays opaque, or the dialog's controls would show
    // the tab bar through them.
    view().setBackgroundColor(ui::Color::clear());
}
