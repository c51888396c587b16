#pragma once

#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/NewPlayListDelegate.h"
#include "Common/Widgets/PlayListEditDelegate.h"
#include "Common/Widgets/PlayListMenuDelegate.h"
#include "Common/Widgets/ShareTypeMenuView.h"
#include "Common/Widgets/VxMenuDelegate.h"
#include "Model/VxFileModel.h"
#include "Model/VxPlayListModel.h"

#include "ui/controllers/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class MenuControlType
{
    Library_Import_Menu = 0,
    Library_Item_More_Menu = 1,
    Separator_Import_Menu = 2,
    Simple_Record_To_Media = 3,
    Select_Simple_Record = 4,
    PlayListNewPlayListView = 5,
    PlayListMenuView = 6,
    ShareTypeMenu = 7,
    Home_Library_Item_More_Menu = 8,
};

std::optional<MenuControlType> menuControlTypeFromRaw(int64_t raw);

// Carries one pop-up menu over the current screen and ends with it. Present it over the
// current context after setting `type` and what that type needs. Bottom-menu choices reach
// `delegate` once the host is gone; the share choice reaches `shareTypeSelected` while the
// host slides away. A type it cannot build shows nothing and closes. Main thread only.
class VxNewPlayListView;
class VxPlayListEditView;
class VxPlayListMenuView;

// The playlist types end with their dialogs: the menu of type 6 replaces itself by the edit
// dialog for "Edit Playlist" and passes a deletion on; edits and new names are passed on.
class VxMenuController : public ui::ViewController,
                         public VxMenuDelegate,
                         public PlayListMenuDelegate,
                         public PlayListEditDelegate,
                         public NewPlayListDelegate
{
public:
    VxMenuController();
    ~VxMenuController() override;

    void viewDidLoad() override;
    virtual void showMenu();

    void menuItemSelected(int64_t code, const std::string& title) override;
    void shareTypeChosen(ShareType type);
    void playListMenuItemSelected(int64_t index, bool isDelete) override;
    void playListEdited(int64_t index, const std::string& title,
                        const std::optional<std::string>& desc) override;
    void newPlayListCreated(const std::string& name) override;

    // The rows of the library item menus, top to bottom.
    static BtnDataList itemMoreMenuRows();
    // The library item menu: format conversion, edit, effects, rename, ringtone, share,
    // WiFi transfer, delete, cancel; hidden, with the host as listener.
    static std::shared_ptr<BottomMenuView>
    makeItemMoreMenuForMenuController(const std::shared_ptr<VxMenuController>& host,
                                      bool belowNavigationBar);
    // The text after a path's last "." (empty pieces dropped).
    static std::string formatOfPath(const std::string& path);

    // Makes the quick recorder of types 3 and 4 for a host and a frame; the recording screens
    // install it. Without one those types show nothing and close.
    using SimpleRecordMaker =
        std::function<std::shared_ptr<ui::View>(VxMenuController& host, const ui::Rect& frame)>;
    static void setSimpleRecordMaker(SimpleRecordMaker maker);

    std::shared_ptr<BottomMenuView> importMediaBottomMenu;
    std::shared_ptr<BottomMenuView> libraryItemBottomMenu;
    std::shared_ptr<BottomMenuView> vocalSeparatorMenu;
    std::shared_ptr<ui::View> simpleRecordView;
    std::shared_ptr<VxNewPlayListView> newPlayListView;
    std::shared_ptr<VxPlayListMenuView> playListMenuView;
    std::shared_ptr<VxPlayListEditView> playListEditView;
    std::weak_ptr<PlayListMenuDelegate> playListMenuDelegate;
    std::weak_ptr<PlayListEditDelegate> playListEditDelegate;
    std::weak_ptr<NewPlayListDelegate> newPlayListDelegate;
    std::shared_ptr<ShareTypeMenuView> shareTypeMenuView;
    std::shared_ptr<BottomMenuView> homeLibraryItemBottomMenu;
    std::weak_ptr<VxMenuDelegate> delegate;
    std::optional<MenuControlType> type;
    VxFileModelPtr fileModel;
    VxPlayListModelPtr playListModel;
    std::optional<std::string> notificationName;
    std::function<void(ShareType)> shareTypeSelected;

private:
    std::shared_ptr<BottomMenuView> buildMenu(BtnDataList rows);
    void runBottomMenuSteps(BottomMenuView& menu);
    void closeEmpty();
    void removeMenus();
};
