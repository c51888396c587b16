/*
 * Drives a table view and a collection view through a UI harness and checks which cells exist,
 * where they lie and how they react to scrolling, reloading and taps. Rows answers as data source
 * and delegate at once, logging the cells asked for and the selection events. Table registers the
 * cell class, attaches Rows and shows the table, so a test starts with its first rows laid out.
 * Tests that change the counts, the header height or the separators afterwards call reloadData
 * before they look at the result. The collection test builds its own view for each scroll
 * direction.
 */
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/scroll/CollectionView.h"
#include "ui/scroll/TableView.h"

#include <gtest/gtest.h>

#include <set>

using namespace ui;

namespace {

// Shared by the tests in this file: the RowCell constructor raises it and the Table constructor
// sets it to zero, so a test must build its Table before it trusts the count.
int cellsMade = 0;

class RowCell : public TableViewCell
{
public:
    RowCell() { ++cellsMade; }
    // The label does not exist until this has run, and Rows::cellForRow writes to it without a
    // check, so a dequeued cell must already have been set up.
    void setupViews() override
    {
        label = std::make_shared<Label>(Rect(0, 0, 200, 44));
        contentView().addSubview(label);
    }
    void prepareForReuse() override { ++reuses; }
    std::shared_ptr<Label> label;
    int reuses = 0;
};

class Rows : public TableViewDataSource, public TableViewDelegate
{
public:
    std::vector<int> counts{1000};
    // Grows by one path for each cell request. Tests clear it before a reload so that it holds
    // only what that reload asked for.
    std::vector<IndexPath> asked;
    std::vector<std::string> events;
    double header = 0;
    int numberOfSections(TableView&) override { return int(counts.size()); }
    int numberOfRows(TableView&, int s) override { return counts[s]; }
    // The path is logged before the dequeue, so a request leaves its mark even when no cell comes
    // back. The cast gives null for a missing cell, and that null is returned to the table.
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        asked.push_back(ip);
        auto c = std::dynamic_pointer_cast<RowCell>(t.dequeueReusableCell("row"));
        if (c) c->label->setText(std::to_string(ip.section) + ":" + std::to_string(ip.row));
        return c;
    }
    // Zero by default, so the tests that leave it alone can work out row positions from 44 points
    // a row.
    double heightForHeader(TableView&, int) override { return header; }
    std::shared_ptr<View> viewForHeader(TableView&, int s) override
    {
        auto v = std::make_shared<View>();
        v->setTag(900 + s);
        return v;
    }
    void didSelectRow(TableView&, const IndexPath& ip) override
    {
        events.push_back("select " + std::to_string(ip.row));
    }
    void didDeselectRow(TableView&, const IndexPath& ip) override
    {
        events.push_back("deselect " + std::to_string(ip.row));
    }
};

// The table is 440 points high and a row takes 44, so exactly ten rows fit at offset zero. Most
// expected row ranges below rest on that.
struct Table
{
    test::UiHarness h;
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 375, 440));
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    Table()
    {
        // Must come before the table is shown, because showing it makes the first ten cells.
        cellsMade = 0;
        table->registerCell<RowCell>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        h.show(table);
    }
    std::vector<int> visibleRows() const
    {
        std::vector<int> out;
        for (auto& ip : table->indexPathsForVisibleRows()) out.push_back(ip.row);
        return out;
    }
};

// Half open: range(0, 10) gives 0 to 9, and range(500, 511) gives the eleven rows 500 to 510.
std::vector<int> range(int a, int b)
{
    std::vector<int> v;
    for (int i = a; i < b; ++i) v.push_back(i);
    return v;
}

TEST(TableView, KeepsOnlyRowsInViewAndReusesTheirCells)
{
    Table t;
    EXPECT_EQ(t.table->contentSize(), (Size{375, 44000}));
    EXPECT_EQ(t.visibleRows(), range(0, 10));
    EXPECT_EQ(cellsMade, 10);
    auto shown = t.table->visibleCells();
    std::set<TableViewCell*> first(shown.begin(), shown.end());

    // The offset is 22022, so the view spans 22022 to 22462. Row 500 ends at 22044 and row 510
    // starts at 22440, so both are partly in view.
    t.table->setContentOffset({0, 44 * 500 + 22}); // half a row more: 11 rows show
    EXPECT_EQ(t.visibleRows(), range(500, 511));
    // Eleven rows need one cell more than the first ten; the others are filled by cells that left
    // the view.
    EXPECT_EQ(cellsMade, 11);
    EXPECT_EQ(t.table->cellForRow({0, 0}), nullptr);
    auto* c = static_cast<RowCell*>(t.table->cellForRow({0, 505}));
    ASSERT_NE(c, nullptr);
    // Compares addresses, so this proves that row 505 sits in one of the ten cells made at the
    // start and not in an equal new one.
    EXPECT_TRUE(first.count(c));
    EXPECT_EQ(c->label->text(), "0:505");
    EXPECT_EQ(c->frame(), Rect(0, 44 * 505, 375, 44));
    EXPECT_GE(c->reuses, 1);
    // The point is in content coordinates, one point below the top edge of row 505, not relative
    // to what is on screen.
    EXPECT_EQ(t.table->indexPathForRow({10, 44 * 505 + 1}), (IndexPath{0, 505}));

    // A drag through hundreds of rows still makes no more cells.
    for (int i = 0; i < 20; ++i) t.h.drag({100, 400}, {100, 40}, 4);
    EXPECT_EQ(cellsMade, 11);
}

TEST(TableView, ReloadsAllOrSomeRowsAndDropsAMissingSelection)
{
    Table t;
    t.rows->asked.clear();
    // A row out of view has no cell to replace, so only row 3 leads to a request.
    t.table->reloadRows({{0, 3}, {0, 700}}); // the second is not in view
    EXPECT_EQ(t.rows->asked, (std::vector<IndexPath>{{0, 3}}));

    t.table->selectRow({0, 8});
    // Row 8 is selected but only rows 0 to 4 remain, so the reload has to let go of a selection
    // that points at no row.
    t.rows->counts = {5};
    t.rows->asked.clear();
    t.table->reloadData();
    EXPECT_EQ(t.rows->asked.size(), 5u);
    EXPECT_EQ(t.table->contentSize().height, 5 * 44);
    EXPECT_EQ(t.table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_EQ(cellsMade, 10); // the five rows reuse cells

    // Views above and below all rows move the rows and add to the content.
    t.table->setTableHeaderView(std::make_shared<View>(Rect(0, 0, 10, 50)));
    // Both views are given a width of 10 but end up 375 wide: the table keeps their height and
    // sets the width itself. The rows then start at 50, the footer at 50 + 220 = 270, and the
    // content ends at 300.
    t.table->setTableFooterView(std::make_shared<View>(Rect(0, 0, 10, 30)));
    EXPECT_EQ(t.table->rectForRow({0, 0}), Rect(0, 50, 375, 44));
    EXPECT_EQ(t.table->tableHeaderView()->frame(), Rect(0, 0, 375, 50));
    EXPECT_EQ(t.table->tableFooterView()->frame(), Rect(0, 50 + 5 * 44, 375, 30));
    EXPECT_EQ(t.table->contentSize().height, 50 + 5 * 44 + 30);
}

TEST(TableView, TapSelectsDeselectsAndLeavesButtonsTheirTaps)
{
    Table t;
    // The table sits at the window's origin and is not scrolled, so window and content positions
    // agree: y = 98 falls in row 2, which spans 88 to 132.
    t.h.tap({100, 44 * 2 + 10});
    t.h.tap({100, 44 * 4 + 10});
    // The order matters: the old row is reported as deselected before the new one is reported as
    // selected.
    EXPECT_EQ(t.rows->events, (std::vector<std::string>{"select 2", "deselect 2", "select 4"}));
    EXPECT_TRUE(t.table->cellForRow({0, 4})->isSelected());
    EXPECT_FALSE(t.table->cellForRow({0, 2})->isSelected());
    t.table->deselectRow({0, 4});
    EXPECT_FALSE(t.table->cellForRow({0, 4})->isSelected());
    EXPECT_EQ(t.table->indexPathForSelectedRow(), std::nullopt);

    auto button = make<Button>(Rect(300, 0, 60, 44));
    int pressed = 0;
    button->addTarget(TouchUpInside, [&](Control&) { ++pressed; });
    // The button covers x 300 to 360 in row 1, so the tap at (330, 64) hits both the button and
    // the row. Only the button may answer.
    t.table->cellForRow({0, 1})->contentView().addSubview(button);
    t.rows->events.clear();
    t.h.tap({330, 44 + 20});
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(t.rows->events.empty());

    // A selected row that scrolls away and back shows as selected again.
    t.table->selectRow({0, 0});
    // Rows 100 to 109 show now and row 0 has no cell in view, so its selected look has to be put
    // back when a cell is filled for it again.
    t.table->setContentOffset({0, 4400});
    t.table->setContentOffset({0, 0});
    EXPECT_TRUE(t.table->cellForRow({0, 0})->isSelected());

    // A tap that stops a flick selects nothing.
    t.rows->events.clear();
    t.h.fling({100, 400}, {100, 100}, 0.1);
    // Lets the flick run for only a moment, so the content is still moving when the tap lands.
    t.h.runClock(0.05);
    t.h.tap({100, 200});
    EXPECT_TRUE(t.rows->events.empty());
}

TEST(TableView, SectionHeadersStayOnTopWhileTheirSectionShows)
{
    Table t;
    t.rows->counts = {20, 20};
    t.rows->header = 30;
    // The table was shown with one section of 1000 rows and no headers, so it has to read the new
    // counts and header height. Each section then takes 30 + 880 = 910 points.
    t.table->reloadData();
    EXPECT_EQ(t.table->contentSize().height, 2 * (30 + 20 * 44));
    EXPECT_EQ(t.table->rectForRow({1, 0}).y(), 30 + 880 + 30);
    t.table->setContentOffset({0, 300});
    ASSERT_NE(t.table->headerView(0), nullptr);
    // The header's own place is y = 0, but while section 0 is being scrolled through it sits at
    // the offset, 300.
    EXPECT_EQ(t.table->headerView(0)->frame(), Rect(0, 300, 375, 30));
    EXPECT_EQ(t.table->headerView(1), nullptr); // not in view yet
    // Held at the top, header 0 would cover 900 to 930 and overlap header 1 at 910. It therefore
    // ends where section 1 begins: 910 - 30 = 880.
    t.table->setContentOffset({0, 900}); // section 0 ends at 910: its header is pushed up
    EXPECT_EQ(t.table->headerView(0)->frame().y(), 880);
    EXPECT_EQ(t.table->headerView(1)->frame().y(), 910);
    // Headers lie above the cells.
    auto& subs = t.table->subviews();
    auto pos = [&](View* v) {
        return std::find_if(subs.begin(), subs.end(), [&](auto& s) { return s.get() == v; }) -
               subs.begin();
    };
    EXPECT_GT(pos(t.table->headerView(1)), pos(t.table->cellForRow({1, 0})));
}

TEST(TableView, SeparatorsFollowColourInsetAndStyle)
{
    Table t;
    t.table->separatorColor = Color::fromRgb(0xFF0000);
    t.table->separatorInset = {0, 20, 0, 10};
    t.table->reloadData();
    auto& line = t.table->cellForRow({0, 0})->separatorView();
    EXPECT_FALSE(line.isHidden());
    EXPECT_EQ(line.backgroundColor(), Color::fromRgb(0xFF0000));
    // The insets run top, left, bottom, right: x starts at 20 and the width is 375 - 20 - 10 =
    // 345. Half a point high at 43.5, the line ends on the row's lower edge.
    EXPECT_EQ(line.frame(), Rect(20, 43.5, 345, 0.5));
    t.table->separatorStyle = SeparatorStyle::None;
    t.table->reloadData();
    EXPECT_TRUE(t.table->cellForRow({0, 0})->separatorView().isHidden());
}

// Builds the table by hand because the Table fixture would register the cell. The filled request
// log shows that the table did ask and got null, so the empty list is not just a table that never
// loaded.
TEST(TableView, UnregisteredIdentifierShowsNoCellInsteadOfFailing)
{
    test::UiHarness h;
    auto table = std::make_shared<TableView>(Rect(0, 0, 375, 440));
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    h.show(table);
    EXPECT_TRUE(table->visibleCells().empty());
    EXPECT_FALSE(rows->asked.empty());
}

// Collections share the reuse and selection of tables; this checks the flow layout.
class Items : public CollectionViewDataSource, public CollectionViewDelegate
{
public:
    int count = 7;
    int numberOfItems(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, const IndexPath&) override
    {
        return c.dequeueReusableCell("item");
    }
};

TEST(CollectionView, FlowLayoutFillsLinesAndSpreadsFullOnes)
{
    struct Case
    {
        ScrollDirection direction;
        std::vector<Rect> expected;
        // The far edge of the last item plus the inset of 10: 190 + 80 + 10 = 280 high when
        // vertical, 230 + 100 + 10 = 340 wide when horizontal. The seventh item stands alone in
        // its line and keeps to the start.
        Size content;
    };
    FlowLayout layout;
    layout.itemSize = {100, 80};
    layout.sectionInset = {10, 10, 10, 10};
    // 355 points across in a 375 x 300 view: three items a line (100 + 27.5 + 100 ...).
    std::vector<Case> cases{
        {ScrollDirection::Vertical,
         {Rect(10, 10, 100, 80), Rect(137.5, 10, 100, 80), Rect(265, 10, 100, 80),
          Rect(10, 100, 100, 80), Rect(137.5, 100, 100, 80), Rect(265, 100, 100, 80),
          Rect(10, 190, 100, 80)},
         {375, 280}},
        // 280 points down: three items a column, 20 between.
        {ScrollDirection::Horizontal,
         {Rect(10, 10, 100, 80), Rect(10, 110, 100, 80), Rect(10, 210, 100, 80),
          Rect(120, 10, 100, 80), Rect(120, 110, 100, 80), Rect(120, 210, 100, 80),
          Rect(230, 10, 100, 80)},
         {340, 300}},
    };
    for (auto& c : cases) {
        test::UiHarness h;
        // The direction has to be set before the view is built, since the layout is handed to its
        // constructor.
        layout.scrollDirection = c.direction;
        auto view = std::make_shared<CollectionView>(Rect(0, 0, 375, 300), layout);
        auto items = std::make_shared<Items>();
        view->registerCell<CollectionViewCell>("item");
        view->setDataSource(items);
        view->setDelegate(items);
        h.show(view);
        for (int i = 0; i < items->count; ++i)
            EXPECT_EQ(view->frameOfItem({0, i}), c.expected[i]) << i;
        EXPECT_EQ(view->contentSize(), c.content);
        // The content is no larger than the view in either direction (280 of 300 high, 340 of 375
        // wide), so all seven items have cells without scrolling.
        EXPECT_EQ(view->visibleCells().size(), 7u);
        ASSERT_NE(view->cellForItem({0, 4}), nullptr);
        EXPECT_EQ(view->cellForItem({0, 4})->frame(), c.expected[4]);
    }
}

} // namespace
