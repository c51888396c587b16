/*
 * Declares a grid view together with its layout settings, data source and delegate. The public
 * calls speak of items and mostly forward to the path-based calls of ListView, which keeps the
 * visible cells and the selection. In return the protected overrides supply geometry, cells and
 * notifications to that base.
 */
#pragma once

#include "ui/scroll/ListView.h"

namespace ui {

// Needed by the interfaces below, which take the view by reference before it is defined.
class CollectionView;

using CollectionViewCell = ReusableCell;

enum class ScrollDirection { Vertical, Horizontal };

// Items in lines: a line fills across the view (left to right when scrolling vertically, top
// to bottom when horizontally), full lines spread their spare room between the items, the
// last line keeps the minimum spacing; items are centred across their line.
struct FlowLayout
{
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    // Decides how many items fit in a line; the gap in a full line can come out larger.
    double minimumInteritemSpacing = 10;
    // Applied around each section, so two neighbouring sections are separated by the end inset of
    // one and the start inset of the next.
    EdgeInsets sectionInset;
};

class CollectionViewDataSource
{
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    // A null result leaves the position empty until the next update asks again.
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, const IndexPath&) = 0;
};

class CollectionViewDelegate : public ScrollViewDelegate
{
public:
    // By default the layout's itemSize.
    virtual Size sizeForItem(CollectionView& c, const IndexPath&);
    // Sent for taps only; selectItem and deselectItem change the selection without a call.
    virtual void didSelectItem(CollectionView&, const IndexPath&) {}
    virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
};

// A grid of items placed by a flow layout.
class CollectionView : public ListView
{
public:
    explicit CollectionView(const Rect& frame, FlowLayout layout = {});

    void setDataSource(std::weak_ptr<CollectionViewDataSource> d);
    void setDelegate(std::weak_ptr<CollectionViewDelegate> d);
    const FlowLayout& layout() const { return flow; }
    void setLayout(const FlowLayout& l);

    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier)
    {
        return dequeueCell(reuseIdentifier);
    }
    void reloadData() { reloadAll(); }
    // Replaces only these cells but recomputes all frames, so sizes and counts may have changed.
    void reloadItems(const std::vector<IndexPath>& items) { reloadPaths(items); }

    int numberOfSections() const { return int(frames.size()); }
    int numberOfItems(int section) const;
    // Null when the item has no cell at present, such as one scrolled out of view.
    CollectionViewCell* cellForItem(const IndexPath& ip) const { return visibleCellAt(ip); }
    std::vector<CollectionViewCell*> visibleCells() const { return visibleCellList(); }
    std::vector<IndexPath> indexPathsForVisibleItems() const { return visiblePaths(); }
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& c) const
    {
        return pathOfCell(c);
    }
    std::optional<IndexPath> indexPathForItem(Point contentPoint) const
    {
        return cellPathAt(contentPoint);
    }
    Rect frameOfItem(const IndexPath& ip) const;

    void selectItem(const IndexPath& ip) { selectPath(ip); }
    void deselectItem(const IndexPath& ip) { deselectPath(ip); }
    std::optional<IndexPath> indexPathForSelectedItem() const { return selectedPath(); }

protected:
    void computeGeometry() override;
    void forEachCellIn(const Rect& area,
                       const std::function<void(const IndexPath&, const Rect&)>& fn) override;
    std::shared_ptr<ReusableCell> askCell(const IndexPath& ip) override;
    std::optional<IndexPath> cellPathAt(Point p) const override;
    void notifySelect(const IndexPath& ip) override;
    void notifyDeselect(const IndexPath& ip) override;

private:
    FlowLayout flow;
    // Not owned: someone else must keep the source alive, or the next geometry pass finds no
    // sections.
    std::weak_ptr<CollectionViewDataSource> source;
    std::weak_ptr<CollectionViewDelegate> itemDelegate;
    // By section, then item, in content coordinates; rebuilt as a whole by computeGeometry.
    std::vector<std::vector<Rect>> frames;
};

} // namespace ui
