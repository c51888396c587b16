#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/controllers/ViewController.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui {

class ScrollView;

// A row of a picker's list.
struct PickerRow
{
    std::string title;
    std::string subtitle;
    bool isFolder = false;
};

// The sheet the pickers share: Cancel, a title and Done on top, a list of rows below that
// scrolls. Subclasses fill the rows and say what a tap and Done do.
class PickerListController : public ViewController
{
public:
    PickerListController();
    static constexpr double kRowHeight = 56;
    static constexpr double kBarHeight = 56;

    const std::vector<PickerRow>& rows() const { return rowList; }
    const std::set<size_t>& selectedRows() const { return chosen; }
    // The row's view (tests tap it).
    View* rowView(size_t i) const { return i < rowViews.size() ? rowViews[i].get() : nullptr; }
    Button& doneButton() { return *done; }
    // Cancel tapped (not after an answer: a picker answers once).
    std::function<void()> onCancel;
    Button& cancelButton() { return *cancel; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    void setRows(std::vector<PickerRow> rows);
    void setHeading(const std::string& t);
    // Multiple choice toggles rows; single choice picks at the tap.
    bool allowsMultipleSelection = false;
    void setDoneTitle(const std::string& t);
    virtual void didTapRow(size_t i);
    virtual void didTapDone() {}
    // True the first time: the picker closes, and the caller reports the answer.
    bool closeWithAnswer();
    void toggle(size_t i);
    void refreshDone();
    bool doneNeedsSelection = true;

private:
    bool answered = false;
    std::vector<PickerRow> rowList;
    std::set<size_t> chosen;
    std::vector<std::shared_ptr<View>> rowViews;
    std::vector<std::shared_ptr<View>> retired; // rows replaced from a row's own action
    std::shared_ptr<ScrollView> list;
    std::shared_ptr<View> bar;
    std::shared_ptr<Label> heading;
    std::shared_ptr<Button> done, cancel;
};

} // namespace ui
