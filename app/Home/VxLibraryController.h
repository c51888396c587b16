#pragma once

#include "ScreenBase/VxBaseViewController.h"

#include <memory>

namespace ui {
class NavigationController;
}
class VxMediaListController;
namespace ui {
class Button;
}

// The Library tab: two pages, the media list in its management mode and the playlists, each
// the root of a navigation screen; "Playlist" beside the list's sort button and the playlists
// page's left bar button "All" show the other.
// "VxChangeLibraryTabIndexNotification" with "tabIndex" 0 or 1 shows that page. Counts the list's
// imports in "allImportTimes" and asks for an interstitial at every third. Main thread only.
class VxLibraryController : public VxBaseViewController
{
public:
    static constexpr const char* changeTabIndexNotification = "VxChangeLibraryTabIndexNotification";

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::vector<ui::ViewController*> visibleChildren() const override;

    // Shows the page of the index (0 the list, 1 the playlists); other indexes are ignored.
    void changeTabIndex(int64_t index);
    // Raises "allImportTimes"; at every multiple of 3 asks the ad service for an interstitial.
    void importFinished();

    std::shared_ptr<VxMediaListController> mediaListController;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::ViewController> playListsController;
    std::shared_ptr<ui::NavigationController> playListNavigation;
    std::shared_ptr<ui::Button> allTabButton;      // on the playlists page
    std::shared_ptr<ui::Button> playListTabButton; // on the media list
    int64_t tabIndex = 0;
};
