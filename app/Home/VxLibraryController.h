#pragma once

#include "Main/VxBaseViewController.h"

#include <memory>

namespace ui {
class NavigationController;
}
class VxMediaListController;

// The Library tab: the media list in its management mode, as the root of a navigation screen.
// "VxChangeLibraryTabIndexNotification" with "tabIndex" 0 shows the list. Counts the list's
// imports in "allImportTimes" and asks for an interstitial at every third. Main thread only.
class VxLibraryController : public VxBaseViewController
{
public:
    static constexpr const char* changeTabIndexNotification = "VxChangeLibraryTabIndexNotification";

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::vector<ui::ViewController*> visibleChildren() const override;

    // Shows the page of the index (0 the list); other indexes are ignored.
    void changeTabIndex(int64_t index);
    // Raises "allImportTimes"; at every multiple of 3 asks the ad service for an interstitial.
    void importFinished();

    std::shared_ptr<VxMediaListController> mediaListController;
    std::shared_ptr<ui::NavigationController> navigation;
    int64_t tabIndex = 0;
};
