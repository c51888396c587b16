#pragma once

#include "Common/Widgets/NewPlayListDelegate.h"
#include "Common/Widgets/PlayListEditDelegate.h"
#include "Common/Widgets/PlayListMenuDelegate.h"
#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Model/VxPlayListModel.h"
#include "ScreenBase/VxBaseViewController.h"

#include "ui/scroll/TableView.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
}
class VxPlayListController;

// The Library tab's playlists: one row per stored playlist, newest first. A row opens its
// page; its more button opens the playlist menu; "New playlist" asks for a name and makes the
// record. Deleting, after a confirmation, removes the record, its item archive and the media
// copies its songs own (a file a library item uses stays). Main thread only.
class VxPlayListsController : public VxBaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public VxCellDelegate,
                              public PlayListMenuDelegate,
                              public PlayListEditDelegate,
                              public NewPlayListDelegate
{
public:
    static constexpr double rowHeight = 80;

    void viewDidLoad() override;
    void reloadPlayLists();
    void newPlayListAction();
    // Opens the playlist's page full screen; returns it.
    std::shared_ptr<VxPlayListController> openPlayList(const VxPlayListModelPtr& playList);
    void showMenu(const VxPlayListModelPtr& playList);

    // Makes and stores a playlist with `songCount` 0 and an index above now (whole seconds)
    // and above every stored index.
    static VxPlayListModelPtr makePlayList(const std::string& name);
    // Removes the playlist and the media copies its songs own; a card playing it stops.
    static void deletePlayList(int64_t index);
    void confirmDelete(int64_t index);

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return rowHeight; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void transfer(const std::any& event) override;
    void playListMenuItemSelected(int64_t index, bool isDelete) override;
    void playListEdited(int64_t index, const std::string& title,
                        const std::optional<std::string>& desc) override;
    void newPlayListCreated(const std::string& name) override;

    std::vector<VxPlayListModelPtr> dataArray;
    std::shared_ptr<ui::Button> newPlayListBtn;
    std::shared_ptr<ui::TableView> tableView;

private:
    std::shared_ptr<VxPlayListsController> self();
    ui::ViewController& overlayPresenter();
};
