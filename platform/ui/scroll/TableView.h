#pragma once

#include "ui/Color.h"
#include "ui/scroll/ListView.h"

namespace ui {

class TableView;

// A row of a table. Selection shows a grey fill under the content unless the style is None.
class TableViewCell : public ReusableCell
{
public:
    TableViewCell();
    enum class SelectionStyle { None, Default };
    SelectionStyle selectionStyle = SelectionStyle::Default;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;
    // The line at the bottom, placed and coloured by the table.
    View& separatorView() { return *separator; }

private:
    std::shared_ptr<View> separator;
};

class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    // Usually a cell from dequeueReusableCell, filled for the row.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) = 0;
};

class TableViewDelegate : public ScrollViewDelegate
{
public:
    // By default the table's rowHeight, sectionHeaderHeight and sectionFooterHeight.
    virtual double heightForRow(TableView& t, const IndexPath&);
    virtual double heightForHeader(TableView& t, int section);
    virtual double heightForFooter(TableView& t, int section);
    // Shown when the height is above 0; asked again each time the section comes into view.
    virtual std::shared_ptr<View> viewForHeader(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int) { return nullptr; }
    virtual void didSelectRow(TableView&, const IndexPath&) {}
    virtual void didDeselectRow(TableView&, const IndexPath&) {}
};

enum class SeparatorStyle { None, SingleLine };

// A plain list of rows in sections, with section headers that stay at the top while their
// section is in view, and optional views above and below all rows.
class TableView : public ListView
{
public:
    TableView();
    explicit TableView(const Rect& frame);

    void setDataSource(std::weak_ptr<TableViewDataSource> d);
    void setDelegate(std::weak_ptr<TableViewDelegate> d);

    double rowHeight = 44;
    double sectionHeaderHeight = 0;
    double sectionFooterHeight = 0;
    SeparatorStyle separatorStyle = SeparatorStyle::SingleLine;
    Color separatorColor = Color::fromRgb(0xC6C6C8);
    // Left and right insets of the separators (top and bottom are not used).
    EdgeInsets separatorInset{0, 15, 0, 0};
    void setTableHeaderView(std::shared_ptr<View> v);
    void setTableFooterView(std::shared_ptr<View> v);
    View* tableHeaderView() const { return tableHeader.get(); }
    View* tableFooterView() const { return tableFooter.get(); }

    // A waiting cell of that identifier, or a new one of its registered class.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    void reloadData() { reloadAll(); }
    void reloadRows(const std::vector<IndexPath>& rows) { reloadPaths(rows); }

    int numberOfSections() const { return int(sections.size()); }
    int numberOfRows(int section) const;
    // The cell showing a row, while it is in view.
    TableViewCell* cellForRow(const IndexPath& ip) const;
    std::vector<TableViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const { return visiblePaths(); }
    std::optional<IndexPath> indexPathForCell(const TableViewCell& c) const { return pathOfCell(c); }
    std::optional<IndexPath> indexPathForRow(Point contentPoint) const { return cellPathAt(contentPoint); }
    Rect rectForRow(const IndexPath& ip) const;
    // Header or footer of a section while it is shown.
    View* headerView(int section) const;
    View* footerView(int section) const;

    void selectRow(const IndexPath& ip) { selectPath(ip); }
    void deselectRow(const IndexPath& ip, bool animated = false);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selectedPath(); }

protected:
    void computeGeometry() override;
    void forEachCellIn(const Rect& area,
                       const std::function<void(const IndexPath&, const Rect&)>& fn) override;
    std::shared_ptr<ReusableCell> askCell(const IndexPath& ip) override;
    std::optional<IndexPath> cellPathAt(Point p) const override;
    void notifySelect(const IndexPath& ip) override;
    void notifyDeselect(const IndexPath& ip) override;
    void cellPlaced(ReusableCell& c, const IndexPath& ip) override;
    void placeSupplementaryViews() override;

private:
    struct Section
    {
        double top = 0;
        double header = 0;
        double footer = 0;
        std::vector<double> rowTops; // one more than rows: the last is the end of the rows
    };
    void placeEnds();
    std::weak_ptr<TableViewDataSource> source;
    std::weak_ptr<TableViewDelegate> tableDelegate;
    std::vector<Section> sections;
    std::map<int, std::shared_ptr<View>> headers;
    std::map<int, std::shared_ptr<View>> footers;
    std::shared_ptr<View> tableHeader;
    std::shared_ptr<View> tableFooter;
};

} // namespace ui
