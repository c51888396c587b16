#pragma once

#include "Common/Widgets/VxMenuDelegate.h"
#include "ScreenBase/VideoMenuPageType.h"
#include "ScreenBase/VxBaseViewController.h"
#include "ScreenBase/VxFileSelector.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class View;
} // namespace ui

enum class VideoMenuItemType
{
    video_camera_roll = 0,
    video_files_app = 1,
    video_from_itune = 2,
    video_from_library = 3,
};

// One row of the menu: title (a string-table key), icon name, subtitle and type.
struct VideoMenuItem
{
    std::string title;
    std::string iconName;
    std::string subTitle;
    VideoMenuItemType type = VideoMenuItemType::video_camera_roll;
};

// A full-screen black page choosing where a film (video page) or an added sound (audio page)
// comes from. A film picked on the video page opens the composition page over the menu 0.3 s
// later; a sound picked on the audio page goes back through `audioSelected` and the menu
// closes itself 0.3 s later. Main thread only.
class VxVideoPageMenuController : public VxBaseViewController, public VxFileSelectortDelegate
{
public:
    // The picker codes of the file selector.
    static constexpr int64_t photoLibraryCode = 32;
    static constexpr int64_t audioFilesCode = 34;
    static constexpr int64_t musicLibraryCode = 41;
    static constexpr int64_t videoFilesCode = 42;

    VxVideoPageMenuController();

    void viewDidLoad() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;

    virtual void buildItems();
    virtual void openComposeVideo(const VxFileModelPtr& fileModel);
    virtual void videoItemTapped(long tag);
    virtual void audioItemTapped(long tag);
    virtual void cleanup();
    // The menu leaves without animation, then cleans up.
    virtual void closeMenu();
    void cancelBtnAction();

    void fileSelected(const VxFileModelPtr& fileModel) override;
    void multiFileSelected(const VxFileModelList& fileModelArray) override;

    std::weak_ptr<VxBaseViewController> parentController;
    VideoMenuItem item_video_camera_roll;
    VideoMenuItem item_video_files_app;
    VideoMenuItem item_video_from_itune;
    VideoMenuItem item_video_from_library;
    std::vector<VideoMenuItem> items;
    std::shared_ptr<VxFileSelector> fileSelector;
    VideoMenuPageType pageType = VideoMenuPageType::import_video;
    std::weak_ptr<VxMenuDelegate> menuDelegate;
    std::function<void(const VxFileModelPtr&)> audioSelected;
    // The row tiles as laid out, top to bottom.
    std::vector<std::shared_ptr<ui::View>> tiles;

    ui::Label& pageTitleLabel();
    ui::Label& subTitleLabel();
    ui::Button& cancelBtn();

private:
    void closeLater();

    std::shared_ptr<ui::Label> pageTitle;
    std::shared_ptr<ui::Label> subTitle;
    std::shared_ptr<ui::Button> cancel;
};
