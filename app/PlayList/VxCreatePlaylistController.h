#pragma once

#include "Common/Widgets/NewPlayListDelegate.h"
#include "ScreenBase/VxBaseViewController.h"

#include <memory>

class VxNewPlayListView;

// A see-through page that shows the new-playlist dialog over itself; the dialog closes it and
// hands the confirmed name to `newPlayListDelegate`. Main thread only.
class VxCreatePlaylistController : public VxBaseViewController
{
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<VxNewPlayListView> newPlayListView;
    std::weak_ptr<NewPlayListDelegate> newPlayListDelegate;

private:
    void applyLook();
};
