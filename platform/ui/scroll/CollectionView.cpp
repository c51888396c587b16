/*
 * Lays items out in lines and answers the list base class's questions about them. computeGeometry
 * asks the data source for counts and the delegate for sizes, then stores a rectangle for each
 * item in frames. Visibility, hit testing and item counts read only that table, so they show the
 * state of the last geometry pass. Cells and selection events are passed on to the data source and
 * delegate, which are held weakly.
 */
#include "ui/scroll/CollectionView.h"

#include <algorithm>

namespace ui {

Size CollectionViewDelegate::sizeForItem(CollectionView& c, const IndexPath&)
{
    return c.layout().itemSize;
}

CollectionView::CollectionView(const Rect& frame, FlowLayout layout)
    : ListView(frame), flow(layout)
{
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> d)
{
    source = std::move(d);
    setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d)
{
    // The same object also serves as the scroll delegate; d is copied here because it is moved
    // from on the next line.
    ScrollView::setDelegate(d);
    itemDelegate = std::move(d);
    setNeedsLayout();
}

void CollectionView::setLayout(const FlowLayout& l)
{
    flow = l;
    reloadAll();
}

int CollectionView::numberOfItems(int section) const
{
    // An unknown section counts as empty, which also lets frameOfItem reject bad paths with one
    // test.
    return section >= 0 && section < int(frames.size()) ? int(frames[section].size()) : 0;
}

Rect CollectionView::frameOfItem(const IndexPath& ip) const
{
    if (ip.row < 0 || ip.row >= numberOfItems(ip.section)) return {};
    return frames[ip.section][ip.row];
}

void CollectionView::computeGeometry()
{
    frames.clear();
    auto data = source.lock();
    auto del = itemDelegate.lock();
    bool vertical = flow.scrollDirection == ScrollDirection::Vertical;
    // Worked out with "along" the scrolling axis and "across" the line; swapped back at the end.
    auto swap = [&](Rect r) { return vertical ? r : Rect(r.y(), r.x(), r.height(), r.width()); };
    const EdgeInsets& in = flow.sectionInset;
    double acrossStart = vertical ? in.left : in.top;
    double acrossRoom = (vertical ? bounds().width() - in.left - in.right
                                  : bounds().height() - in.top - in.bottom);
    double along = 0;
    // Without a data source there are no sections; negative counts are treated as 0.
    int count = data ? std::max(0, data->numberOfSections(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        along += vertical ? in.top : in.left;
        int items = std::max(0, data->numberOfItems(*this, s));
        std::vector<Size> sizes;
        for (int i = 0; i < items; ++i) {
            Size z = del ? del->sizeForItem(*this, {s, i}) : flow.itemSize;
            // For horizontal scrolling the size is turned, so width means "across the line" in all
            // the code below.
            sizes.push_back(vertical ? z : Size{z.height, z.width});
        }
        std::vector<Rect> out(items);
        for (int first = 0; first < items;) {
            int last = first;
            // The first item is taken even when wider than the room, so each pass moves on by at
            // least one.
            double used = sizes[first].width;
            while (last + 1 < items &&
                   used + flow.minimumInteritemSpacing + sizes[last + 1].width <= acrossRoom)
                used += flow.minimumInteritemSpacing + sizes[++last].width;
            int n = last - first + 1;
            double lineDepth = 0;
            double sum = 0;
            for (int i = first; i <= last; ++i) {
                lineDepth = std::max(lineDepth, sizes[i].height);
                sum += sizes[i].width;
            }
            bool lastLine = last + 1 >= items;
            // With room 300, items 90 wide and spacing 10, three fit (290), and the spare room
            // makes the gap (300 - 270) / 2 = 15, placing them at 0, 105 and 210 from the line's
            // start. The section's last line keeps 10.
            double gap = (n > 1 && !lastLine) ? (acrossRoom - sum) / (n - 1)
                                              : flow.minimumInteritemSpacing;
            double x = acrossStart;
            for (int i = first; i <= last; ++i) {
                double y = along + (lineDepth - sizes[i].height) / 2;
                out[i] = swap(Rect(x, y, sizes[i].width, sizes[i].height));
                x += sizes[i].width + gap;
            }
            // No line spacing after the last line; the section inset follows it directly.
            along += lineDepth + (lastLine ? 0 : flow.minimumLineSpacing);
            first = last + 1;
        }
        along += vertical ? in.bottom : in.right;
        frames.push_back(std::move(out));
    }
    Rect b = bounds();
    // Across the line the content is as large as the view, so it extends beyond it only along the
    // scrolling axis.
    setContentSize(vertical ? Size{b.width(), along} : Size{along, b.height()});
}

void CollectionView::forEachCellIn(const Rect& area,
                                   const std::function<void(const IndexPath&, const Rect&)>& fn)
{
    for (int s = 0; s < int(frames.size()); ++s)
        for (int i = 0; i < int(frames[s].size()); ++i)
            if (frames[s][i].intersects(area)) fn({s, i}, frames[s][i]);
}

std::shared_ptr<ReusableCell> CollectionView::askCell(const IndexPath& ip)
{
    auto data = source.lock();
    return data ? data->cellForItem(*this, ip) : nullptr;
}

std::optional<IndexPath> CollectionView::cellPathAt(Point p) const
{
    // A point in a gap or an inset matches no item.
    for (int s = 0; s < int(frames.size()); ++s)
        for (int i = 0; i < int(frames[s].size()); ++i)
            if (frames[s][i].contains(p)) return IndexPath{s, i};
    return std::nullopt;
}

void CollectionView::notifySelect(const IndexPath& ip)
{
    if (auto d = itemDelegate.lock()) d->didSelectItem(*this, ip);
}

void CollectionView::notifyDeselect(const IndexPath& ip)
{
    if (auto d = itemDelegate.lock()) d->didDeselectItem(*this, ip);
}

} // namespace ui
