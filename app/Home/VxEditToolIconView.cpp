/*
 * Builds a tool tile from its title, description and icon name, and reports a tap on it to the
 * delegate. The three subviews are created on first access, so a caller may style them before
 * setupViews adds, fills and constrains them. setupViews reads the fields once; values assigned
 * afterwards do not reach the labels or the picture.
 */
#include "Home/VxEditToolIconView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMediaViewTools.h"

#include "ui/Constraint.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/TapGestureRecognizer.h"

namespace {

std::shared_ptr<ui::Label> tileLabel(double fontSize)
{
    auto label = std::make_shared<ui::Label>();
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setNumberOfLines(2);
    label->setFont(ui::Font::named("PingFangSC-Regular", fontSize));
    // Chosen once: a later change of the dark setting shows when the tiles are rebuilt.
    label->setTextColor(colorHexInit(VxDarkUtils::shared().isDark() ? "#666666" : "#222222"));
    label->setText("");
    return label;
}

} // namespace

ui::Label& VxEditToolIconView::titleLabel()
{
    if (!titleView) titleView = tileLabel(15);
    return *titleView;
}

ui::Label& VxEditToolIconView::contentLabel()
{
    if (!contentView) contentView = tileLabel(10);
    return *contentView;
}

ui::ImageView& VxEditToolIconView::imageView()
{
    if (!image) image = std::make_shared<ui::ImageView>();
    return *image;
}

void VxEditToolIconView::applyTileStyle(ui::View& tile)
{
    tile.setBackgroundColor(colorHexInit("#414141"));
    tile.layer().setMask(VxMediaViewTools::roundedRectPath(tile.bounds(), 8, 8, 8, 8));
}

void VxEditToolIconView::setupViews()
{
    applyTileStyle(*this);
    // Called for their side effect: each accessor creates its view if needed, so the pointers
    // added below are not null.
    imageView();
    titleLabel();
    contentLabel();
    addSubview(image);
    addSubview(titleView);
    addSubview(contentView);

    titleView->setText(title.value_or(""));
    contentView->setText(content.value_or(""));
    auto picture = iconName ? ui::Image::named(*iconName) : nullptr;
    image->setImage(picture);
    image->setContentMode(ui::ContentMode::ScaleToFill);

    // Without an icon name the picture has zero size, and the title can extend to 15 points from
    // the right edge.
    const ui::Size pictureSize = picture ? picture->size() : ui::Size{0, 0};
    image->makeConstraints([&](ui::ConstraintMaker& m) {
        m.top().equalToSuperview().offset(10);
        m.right().equalToSuperview().offset(-10);
        m.size().equalTo(pictureSize);
    });
    // The title ends 5 points before the picture, so the two cannot overlap. In a tile 165 wide
    // with a picture 40 wide, the picture spans 115 to 155 and the title 10 to 110. The picture
    // has to be in the tile already, since this constraint refers to it.
    titleView->makeConstraints([&](ui::ConstraintMaker& m) {
        m.top().equalToSuperview().offset(10);
        m.left().equalToSuperview().offset(10);
        m.right().equalTo(ui::leftOf(image)).offset(-5);
    });
    contentView->makeConstraints([](ui::ConstraintMaker& m) {
        m.bottom().equalToSuperview().offset(-15);
        m.left().equalToSuperview().offset(10);
        m.right().equalToSuperview().offset(-10);
    });

    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        ui::weakTarget(*this, &VxEditToolIconView::functionClickWithRecognizer));
    addGestureRecognizer(tap);
    setUserInteractionEnabled(true);
}

void VxEditToolIconView::functionClickWithRecognizer(ui::GestureRecognizer&)
{
    // The title doubles as the tile's identity: it is all the delegate receives to tell which tool
    // was tapped.
    if (auto d = delegate.lock()) d->functionClick(title);
}
