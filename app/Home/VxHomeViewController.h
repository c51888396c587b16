#pragma once

#include "Common/Widgets/VxMenuDelegate.h"
#include "Home/FunctionDelegate.h"
#include "Home/VxLibraryIconView.h"
#include "Home/VxProjectIconView.h"
#include "Model/VxFileModel.h"
#include "Model/VxProjectModel.h"
#include "ScreenBase/ImportSources.h"
#include "ScreenBase/VxBaseViewController.h"
#include "ScreenBase/VxFileSelector.h"
#include "ScreenBase/VxHomePlayView.h"

#include "foundation/NotificationCenter.h"
#include "ui/scroll/ScrollView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
} // namespace ui
class TitleMoreView;
class VxEditToolIconView;

// The Home tab: the "Home" header with the message and help buttons, six tool tiles, the
// recent-projects row and the media-library row on one scrolling page. It also switches the
// app to the dark style, counts launches, offers to recover an interrupted edit, opens files
// handed over by other programs, presents interstitials and chooses the source file of
// separation and of the ringtone maker. Deferred steps hold the screen weakly. Main thread only.
class VxHomeViewController : public VxBaseViewController,
                             public FunctionDelegate,
                             public ProjectDelegate,
                             public LibraryItemDelegate,
                             public VxMenuDelegate,
                             public VxFileSelectortDelegate,
                             public ui::ScrollViewDelegate
{
public:
    static constexpr const char* reloadProjectNotification = "VxReloadProjectNotification";
    static constexpr const char* reloadLibraryNotification = "VxReloadLibraryNotification";
    static constexpr const char* refreshMessageNotification = "VxRefreshMessageNotification";
    static constexpr const char* selectAudioFileNotification =
        "HomepageSelectAudioFileNotification";
    static constexpr const char* showAdViewNotification = "ShowAdViewNotification";
    static constexpr const char* libraryStopPlayNotification = "VxLibraryStopPlayNotification";
    // The sixth tile: the maker's denoising app.
    static constexpr const char* siblingAppTitle = "Pellumo";

    void viewDidLoad() override;
    // Theme, library seeding and the unread badge.
    void viewWillAppear(bool animated) override;
    // Stops everything the page plays.
    void viewWillDisappear(bool animated) override;

    // Row limit: 5 on a tablet, 3 otherwise; tile side for the screen width.
    static int rowLimit();
    static double rowTileSize(double screenWidth);

    // Rows.
    void setupProjectData();
    // Lays out the project tiles below the title frame; returns the row's bottom edge.
    double setupProjectViews(const ui::Rect& titleFrame);
    void setupData();
    // Lays out the library tiles below the title frame; returns the row's bottom edge.
    double setupLibraryViews(const ui::Rect& titleFrame);
    // Observers: rebuild a row on the main queue after the current turn.
    void resetProjectData();
    void reloadLibraryData();
    void reloadMessageData();
    // 0.5 s after "VxReceiveShareFileNotification" (playback stopped first): opens the
    // handed-over file and forgets it.
    void receiveShareFile();
    // The item a handed-over file becomes: titled after the file name's last "_".
    static VxFileModelPtr sharedFileModel(const std::string& path);
    void openEditorWithFile(const std::string& path);
    void stopAllPlayback();
    // Pauses the shared whole-file player and drops its timer.
    static void pauseSharedPlayer();
    // 0.3 s after load: an autosave left by an edit that did not end offers the project back
    // ("Recovery" opens it in a new editor, "Discard" deletes the autosave).
    void offerProjectRecovery();

    // Header.
    void messageAction();
    void helpAction();

    // Taps.
    void functionClick(const std::optional<std::string>& title) override;
    void projectClick(const VxProjectModelPtr& project) override;
    void libraryItemClick(const VxFileModelPtr& item) override;
    void libraryMoreClick(int64_t index) override;
    void menuItemSelected(int64_t code, const std::string& title) override;
    void deleteLibraryItem();
    void shareLibraryItem();

    // Source picking for separation and the ringtone maker.
    // The separation tile: the source menu once a separation has succeeded, else the tutorial.
    void openSeparation();
    void presentSeparatorImportMenu();
    void presentRingtoneImportMenu();
    // The show-all link of the recent projects.
    void presentProjectList();
    // Presents the page full screen as the root of a new navigation screen.
    void presentInNavigation(const std::shared_ptr<ui::ViewController>& page);
    void fileSelected(const VxFileModelPtr& file) override;
    void multiFileSelected(const VxFileModelList& files) override;
    void SelectAudioFileForSeparator(const VxFileModelPtr& file);
    // Opens the page `selectPageType` asks for with the file.
    void openToolWithFile(const VxFileModelPtr& file);

    void scrollViewDidScroll(ui::ScrollView& scroll) override;

    std::vector<VxProjectModelPtr> projectDataArray;
    VxFileModelList dataArray;
    std::vector<std::shared_ptr<VxProjectIconView>> projectViewArray;
    std::vector<std::shared_ptr<VxLibraryIconView>> libraryViewArray;
    std::optional<int64_t> currentCellIndex;
    std::shared_ptr<VxFileSelector> fileSelector;
    bool isDocumentPickerExport = false;
    std::optional<ImportPageType> selectPageType;
    int64_t unreadMessageNum = 0;
    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<TitleMoreView> editToolTitleView;
    std::shared_ptr<TitleMoreView> lastProjectTitleView;
    std::shared_ptr<TitleMoreView> mediaListTitleView;
    std::vector<std::shared_ptr<VxEditToolIconView>> toolViews;
    std::string helpImgName = "home_help";
    std::shared_ptr<ui::Button> messageBtn;
    std::shared_ptr<ui::Button> helpBtn;
    std::shared_ptr<ui::View> messageNumBgView;
    std::shared_ptr<ui::Label> messageNumLabel;
    // The "Music Player" card, the last section of the content; the home screen is its host.
    std::shared_ptr<VxHomePlayView> homePlayView;

private:
    bool postingLibraryReload = false;
    std::shared_ptr<VxHomeViewController> self();
    // Runs a step later on the main queue while the screen lives.
    void later(double seconds, std::function<void(VxHomeViewController&)> step);
    void observe(const char* name,
                 std::function<void(VxHomeViewController&, const fnd::Notification&)> action);
    void setupViews();
    void setupNavigationBar();
    void presentImportMenu(ImportPageType type);
    void takeDownloadedFile(const VxFileModelPtr& file);
    void handOnLater(const VxFileModelPtr& file, double seconds);
    VxFileModelPtr currentItem() const;
    double screenW() const;
};
