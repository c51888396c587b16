#pragma once

#include "Common/Widgets/PurperEvent.h"
#include "Model/BtnData.h"

#include "ui/scroll/TableView.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>

namespace ui {
class Button;
}

class RwdCarMoreBtnsViewDelegate
{
public:
    virtual ~RwdCarMoreBtnsViewDelegate() = default;
    // A boxed PurperEvent.
    virtual void transferAction(const std::any& event) = 0;
    virtual void hidden() {}
};

// A floating table of action buttons for one list row: a chosen button becomes the matching
// event for that row, goes to the listener, and the view leaves its superview.
class RwdCarMoreBtnsView : public ui::View,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate
{
public:
    static constexpr double moreButtonRowHeight = 46;
    static constexpr const char* kCellId = "morebtnCellReuseIndentifier";

    using View::View;

    void setupViews() override;
    virtual void hide();
    virtual void sendEvent(int64_t code, int64_t index);
    ui::TableView& tableView();
    ui::Button& jianjiaoBtn();

    // Actions that send one event for rowIndex and keep the view.
    void eidtEventWithIndex();
    void shareAudioEventWithIndex();
    void deleteEventWithIndex();
    void reNameWithIndex();
    void appleImportWithIndex();
    void assetImportWithIndex();
    void fileImportWithIndex();
    void ringWithIndex() {}

    // The event a button code stands for, if any.
    static std::optional<PurperEvent> eventForCode(int64_t code, int64_t row);

    std::optional<BtnDataList> btns;
    int64_t rowIndex = 0;
    std::weak_ptr<RwdCarMoreBtnsViewDelegate> delegate;

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t,
                                                  const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override
    {
        return moreButtonRowHeight;
    }
    void didSelectRow(ui::TableView& t, const ui::IndexPath& ip) override;

private:
    void send(const PurperEvent& e);

    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<ui::Button> pointer;
};
