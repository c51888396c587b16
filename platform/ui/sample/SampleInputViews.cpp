/*
 * Adds a text field and, below it, a list that takes the rest of the area. The list is its own
 * data source: setupViews registers the row class and sets the list as source, and cellForRow then
 * fills a dequeued row with its text. Both views carry tags so they can be found from outside.
 */
#include "ui/sample/SampleInputViews.h"

#include "ui/Label.h"
#include "ui/scroll/TableView.h"
#include "ui/text/TextField.h"

#include <string>

namespace ui {

namespace {

class SampleRow : public TableViewCell
{
public:
    void setupViews() override
    {
        title = std::make_shared<Label>(Rect(16, 0, 300, 44));
        title->setFont(Font::named("PingFangSC-Regular", 15));
        title->setTextColor(Color::fromRgb(0x333333));
        title->setAutoresizingMask(FlexibleWidth);
        contentView().addSubview(title);
        contentView().setBackgroundColor(Color::white());
    }
    std::shared_ptr<Label> title;
};

// A list that is its own data source: fifty takes, named in both languages.
class SampleTakes : public TableView, public TableViewDataSource
{
public:
    using TableView::TableView;
    void setupViews() override
    {
        registerCell<SampleRow>("take");
        setDataSource(std::static_pointer_cast<SampleTakes>(sharedFromThis()));
    }
    int numberOfRows(TableView&, int) override { return 50; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        // The cast is unchecked and holds because "take" is registered with SampleRow above.
        auto cell = std::static_pointer_cast<SampleRow>(t.dequeueReusableCell("take"));
        // Set on each request, since a reused row still shows its former text; row 0 reads "Take
        // 1".
        cell->title->setText("录音 Take " + std::to_string(ip.row + 1));
        return cell;
    }
};

} // namespace

void addSampleInputViews(View& screen, const Rect& area)
{
    auto field = make<TextField>(Rect(area.x(), area.y(), area.width(), 40));
    field->setTag(SampleTextField);
    field->setPlaceholder("请输入项目名称");
    field->setFont(Font::named("PingFangSC-Regular", 15));
    field->borderStyle = TextBorderStyle::RoundedRect;
    field->setBackgroundColor(Color::white());
    field->returnKeyType = ReturnKeyType::Done;
    field->addTarget(EditingDidEndOnExit, [](Control&) {});
    screen.addSubview(field);

    // 40 for the field and a gap of 12, so an area 252 high leaves the list 200.
    double top = area.y() + 52;
    auto list = make<SampleTakes>(Rect(area.x(), top, area.width(), area.maxY() - top));
    list->setTag(SampleList);
    list->layer().setCornerRadius(12);
    screen.addSubview(list);
}

} // namespace ui
