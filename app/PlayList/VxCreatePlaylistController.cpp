#include "PlayList/VxCreatePlaylistController.h"

#include "Common/Widgets/VxNewPlayListView.h"

void VxCreatePlaylistController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(ui::Color::clear());
    view().setAlpha(0.5);
    newPlayListView = ui::make<VxNewPlayListView>(
        ui::Rect(0, 0, view().bounds().width(), view().bounds().height()));
    newPlayListView->parentController = weak_from_this();
    newPlayListView->delegate = newPlayListDelegate;
    view().addSubview(newPlayListView);
}

void VxCreatePlaylistController::viewDidAppear(bool animated)
{
    VxBaseViewController::viewDidAppear(animated);
    view().setBackgroundColor(ui::Color::clear());
    view().setAlpha(0.5);
}
