#pragma once

#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/PlayListEditDelegate.h"
#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Common/Widgets/VxMenuDelegate.h"
#include "Engine/VxPlayerDelegate.h"
#include "Model/VxFileModel.h"
#include "Model/VxPlayListModel.h"
#include "PlayList/StopPlayAfterTimeDelegate.h"
#include "ScreenBase/VxBaseViewController.h"

#include "ui/scroll/TableView.h"

#include <memory>
#include <optional>
#include <string>

namespace fnd {
class Timer;
}
namespace ui {
class Button;
class Label;
} // namespace ui
class VxListMediaCell;
class VxPlayListEditView;

// The page of one playlist: its songs (copies of library items with indexes of their own),
// one song played alone, play-all handed to the home player card, its own timed play-all for
// the remote "play", the sleep timer, adding picked songs and the per-song menu. The opener
// sets `playListModel` and `playListItemsPath` and presents it full screen. Main thread only.
class VxPlayListController : public VxBaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public VxCellDelegate,
                             public VxPlayerDelegate,
                             public VxMenuDelegate,
                             public PlayListEditDelegate,
                             public StopPlayAfterTimeDelegate
{
public:
    static constexpr const char* appendFileNotification = "AudioPlayListAppendFileNotification";
    static constexpr double rowHeight = 80;

    ~VxPlayListController() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void closeAction();
    void editAction();
    void timeButtonAction();
    void playAllAction();
    void addAction();

    // The per-song menu, rows from the library item menu's table: hidden, the page listening.
    static std::shared_ptr<BottomMenuView>
    makeItemMoreMenuForPlayList(const std::shared_ptr<VxPlayListController>& page);
    // Adds copies of the picked items at the top, the first picked with the largest index.
    void appendFiles(const VxFileModelList& picked);
    void playRowAlone(int64_t row);
    void stopRowAlone();
    void stopAllPlay();
    void startTimedPlayAll();
    void stepTimedPlay(int64_t step);
    void forTimer();
    void updateCountdown();
    // "mm:ss" of the whole seconds left; negative time reads as 00:00.
    static std::string countdownText(double secondsLeft);
    void deleteSong(const VxFileModelPtr& song);
    void renameSong(const VxFileModelPtr& song, const std::string& name);
    void convertSong(const VxFileModelPtr& song, const std::string& format);
    void updateSongCount();
    void updateCountLabel();
    // The card plays this playlist (by index; missing equals missing).
    bool cardPlaysThisList() const;
    void refreshFromCard();
    void changePlayStatus(const fnd::Value::Dictionary& userInfo);

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return rowHeight; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void transfer(const std::any& event) override;
    void playerFinished() override;
    void playPause() override;
    void menuItemSelected(int64_t code, const std::string& title) override;
    void playListEdited(int64_t index, const std::string& title,
                        const std::optional<std::string>& desc) override;
    void stopTimeSelected(int64_t minutes) override;

    std::string playListItemsPath;
    std::shared_ptr<BottomMenuView> itemBottomMenu;
    std::shared_ptr<VxPlayListEditView> playListEditView;
    VxPlayListModelPtr playListModel;
    VxFileModelList dataArray;
    std::shared_ptr<ui::View> navView;
    std::shared_ptr<ui::View> titleView;
    std::shared_ptr<ui::Label> playLisTitleLabel;
    std::shared_ptr<ui::View> toolbarView;
    std::optional<int64_t> currentCellIndex;
    std::optional<int64_t> playCellIndex;
    VxFileModelList playDataArray;
    int64_t currentPlayIndex = -1;
    VxFileModelPtr currentPlayModel;
    std::shared_ptr<fnd::Timer> timer;
    double currentTimeOfPlay = 0;
    double startPlayTime = 0; // seconds since 1970
    bool stopWhenDisappear = true;
    std::optional<double> playAllStartTime;
    std::shared_ptr<ui::Button> playAllBtn;
    std::shared_ptr<ui::Button> timeBtn;
    std::shared_ptr<ui::Button> stopAfterTimeView;
    std::shared_ptr<ui::Label> stopAfterTimeLabel;
    std::shared_ptr<ui::Label> playLabel;
    std::shared_ptr<ui::Button> addBtn;
    std::shared_ptr<ui::TableView> tableView;

private:
    std::shared_ptr<VxPlayListController> self();
    void buildViews();
    void installRemoteHooks();
    void observe();
    void loadSongs();
    bool isRow(std::optional<int64_t> row) const;
    VxListMediaCell* visibleCell(int64_t row) const;
    void markSongs(std::optional<int64_t> index, bool played);
    void runSongCode(int64_t code, const std::string& title, const VxFileModelPtr& song);
    double currentEnd = 0; // where the timed item stops
    void openPage(const std::shared_ptr<ui::ViewController>& page, bool inNavigation);
};
