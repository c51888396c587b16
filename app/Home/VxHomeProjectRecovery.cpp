// The home screen's offer of an interrupted edit.
#include "Home/VxHomeViewController.h"

#include "Common/Widgets/VxCommonWidget.h"
#include "ScreenBase/Navigator.h"
#include "Storage/VxCacheManager.h"

// Offers the stored temporary project, and shows nothing when there is none. Recovery opens an
// editor with it and does not delete the stored copy here; Discard deletes it.
void VxHomeViewController::offerProjectRecovery()
{
    auto project = VxCacheManager::shared().loadTempProject();
    if (!project) return;
    // The alert's handler outlives this call, so it holds the screen weakly and does nothing once
    // the screen is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto alert = VxCommonWidget::makeConfirmAlert(
        "Project Recovery",
        "The last edited project was not saved correctly. Do you want to recovery editing?",
        "Discard", "Recovery",
        [weak, project](const ui::AlertAction&) {
            auto self = std::static_pointer_cast<VxHomeViewController>(weak.lock());
            if (!self) return;
            auto editor = navigator::open(route::Editor{});
            if (auto* e = navigator::editorOf(editor)) e->openWithProject(project);
            self->presentInNavigation(editor);
        },
        [](const ui::AlertAction&) { VxCacheManager::shared().deleteTempProject(); });
    present(alert, true);
}
