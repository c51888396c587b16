/*
 * Builds the sheet the pickers share and keeps its rows, selection and Done button in step.
 * setRows replaces the row views and clears the selection; each row's tap goes to the virtual
 * didTapRow, which toggles the row unless a subclass does otherwise. Frames are set in the layout
 * pass, not when rows are made. Cancel and the subclasses' answers pass through closeWithAnswer,
 * which lets just the first one through.
 */
#include "ui/dialogs/PickerList.h"

#include "ui/Events.h"
#include "ui/GraphicsContext.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>

namespace ui {

namespace {

// Draws one row, with 44 at the right kept for the mark: at a width of 320 the text runs from 16
// to 276 and the mark starts there. A folder shows its arrow even when chosen. Whoever changes
// chosen must also ask for a redraw.
class RowView : public Control
{
public:
    PickerRow row;
    bool chosen = false;
    void draw(GraphicsContext& ctx, const Rect&) override
    {
        Rect b = bounds();
        if (isHighlighted()) {
            ctx.setFillColor(Color::gray(0.9));
            ctx.fillRect(b);
        }
        Font f = Font::system(16);
        double right = b.width() - 44;
        TextStyle title{f, right - 16, 1, LineBreakMode::TruncateMiddle, TextAlignment::Left};
        bool two = !row.subtitle.empty();
        ctx.drawText(row.title,
                     Rect(16, two ? 9 : (b.height() - f.lineHeight()) / 2, right - 16, 22), title,
                     Color::black());
        if (two) {
            TextStyle sub{Font::system(12), right - 16, 1, LineBreakMode::TruncateTail,
                          TextAlignment::Left};
            ctx.drawText(row.subtitle, Rect(16, 32, right - 16, 16), sub, Color::gray(0.5));
        }
        TextStyle mark{Font::system(18), 30, 1, LineBreakMode::Clip, TextAlignment::Center};
        if (row.isFolder)
            ctx.drawText("›", Rect(right, (b.height() - 22) / 2, 30, 22), mark, Color::gray(0.6));
        else if (chosen)
            ctx.drawText("✓", Rect(right, (b.height() - 22) / 2, 30, 22), mark,
                         Color::systemBlue());
        ctx.setFillColor(Color::gray(0.85));
        ctx.fillRect(Rect(16, b.height() - 0.5, b.width() - 16, 0.5));
    }
};

} // namespace

PickerListController::PickerListController()
{
    modalPresentationStyle = PresentationStyle::PageSheet;
}

void PickerListController::viewDidLoad()
{
    View& v = view();
    bar = make<View>();
    bar->setBackgroundColor(Color::gray(0.97));
    v.addSubview(bar);
    heading = make<Label>();
    heading->setFont(Font::system(17, FontWeight::Semibold));
    heading->setTextColor(Color::black()); // the sheet is light in either style
    heading->setTextAlignment(TextAlignment::Center);
    heading->setLineBreakMode(LineBreakMode::TruncateMiddle);
    bar->addSubview(heading);
    cancel = make<Button>();
    cancel->setTitle("Cancel");
    done = make<Button>();
    done->setTitle("Done");
    for (auto& b : {cancel, done}) {
        b->setTitleColor(Color::systemBlue());
        b->setTitleColor(Color::gray(0.7), StateDisabled);
        bar->addSubview(b);
    }
    cancel->addTarget(TouchUpInside, [this](Control&) {
        // Keeps the controller alive while onCancel runs, after the sheet has begun to close.
        auto keep = shared_from_this();
        if (closeWithAnswer() && onCancel) onCancel();
    });
    done->addTarget(TouchUpInside, [this](Control&) { didTapDone(); });
    list = make<ScrollView>();
    v.addSubview(list);
    // Rows set before the view existed were only stored, so their views are made now. This also
    // gives Done its first enabled state.
    setRows(rowList);
}

void PickerListController::setHeading(const std::string& t)
{
    // The label is created in viewDidLoad, so the view must be loaded before the text can be set.
    loadViewIfNeeded();
    heading->setText(t);
}

void PickerListController::setDoneTitle(const std::string& t)
{
    loadViewIfNeeded();
    done->setTitle(t);
}

void PickerListController::setRows(std::vector<PickerRow> rows)
{
    rowList = std::move(rows);
    // The selection holds row indices, which mean nothing for the new rows.
    chosen.clear();
    if (!isViewLoaded()) return;
    for (auto& r : rowViews)
        r->removeFromSuperview();
    // Opening a folder gets here from inside the tapped row's action, so the old views are held
    // until the next call replaces them.
    retired = std::move(rowViews); // a row may be running its own action
    rowViews.clear();
    for (size_t i = 0; i < rowList.size(); ++i) {
        auto r = make<RowView>();
        r->row = rowList[i];
        r->addTarget(TouchUpInside, [this, i](Control&) { didTapRow(i); });
        list->addSubview(r);
        rowViews.push_back(r);
    }
    // The width may not be final yet; the layout pass requested below sets the content size again
    // and gives the rows their frames.
    list->setContentSize({list->bounds().width(), kRowHeight * double(rowList.size())});
    list->setContentOffset({0, 0});
    refreshDone();
    view().setNeedsLayout();
}

bool PickerListController::closeWithAnswer()
{
    if (answered) return false;
    answered = true;
    dismiss(true);
    return true;
}

void PickerListController::didTapRow(size_t i)
{
    toggle(i);
}

void PickerListController::toggle(size_t i)
{
    if (i >= rowList.size()) return;
    // Clearing first means that tapping the chosen row again in single choice keeps it chosen. In
    // multiple choice, tapping 5 with {2, 5} chosen leaves {2}.
    if (!allowsMultipleSelection) chosen.clear();
    if (!chosen.erase(i)) chosen.insert(i);
    for (size_t k = 0; k < rowViews.size(); ++k) {
        auto& r = static_cast<RowView&>(*rowViews[k]);
        r.chosen = chosen.count(k) > 0;
        r.setNeedsDisplay();
    }
    refreshDone();
}

void PickerListController::refreshDone()
{
    // The button does not exist until the view loads.
    if (done) done->setEnabled(!doneNeedsSelection || !chosen.empty());
}

void PickerListController::viewDidLayoutSubviews()
{
    Rect b = view().bounds();
    bar->setFrame(Rect(0, 0, b.width(), kBarHeight));
    cancel->setFrame(Rect(8, 6, 80, 44));
    done->setFrame(Rect(b.width() - 108, 6, 100, 44));
    // Leaving 96 free on both sides keeps the title centred; a sheet narrower than 192 gives it
    // zero width, not a negative one.
    heading->setFrame(Rect(96, 6, std::max(0.0, b.width() - 192), 44));
    list->setFrame(Rect(0, kBarHeight, b.width(), std::max(0.0, b.height() - kBarHeight)));
    list->setContentSize({b.width(), kRowHeight * double(rowViews.size())});
    for (size_t i = 0; i < rowViews.size(); ++i)
        rowViews[i]->setFrame(Rect(0, kRowHeight * double(i), b.width(), kRowHeight));
}

} // namespace ui
