/*
 * Draws one project tile and passes taps on it to a delegate. configView() builds the subviews on
 * its first call and on later calls only updates their frames, picture and text, so it can be run
 * again whenever the model or the size changes. The tap handler sends whatever model the tile
 * holds at that moment, which may be null.
 */
#include "Home/VxProjectIconView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Home/VxEditToolIconView.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/TapGestureRecognizer.h"

namespace {

std::shared_ptr<ui::Image> projectPicture(const VxProjectModel& project)
{
    if (project.projectType == ProjectType::blank) return ui::Image::named("add");
    // Embedded data takes precedence over a picture name. If the data cannot be decoded, the name
    // is not tried and the default picture is used.
    if (project.image && !project.image->data.empty()) {
        if (auto picture = ui::Image::fromData(project.image->data)) return picture;
    } else if (project.image && !project.image->name.empty()) {
        if (auto picture = ui::Image::named(project.image->name)) return picture;
    }
    return ui::Image::named("p_audio");
}

} // namespace

void VxProjectIconView::configView()
{
    const ui::Rect b = bounds();
    // The image view marks the tile as built. Without this test each call would add another pair
    // of subviews and another tap recognizer.
    if (!imageView) {
        VxEditToolIconView::applyTileStyle(*this);
        imageView = std::make_shared<ui::ImageView>();
        imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        addSubview(imageView);
        nameLabel = std::make_shared<ui::Label>();
        nameLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
        nameLabel->setTextColor(colorHexInit("#FFFFFF"));
        nameLabel->setTextAlignment(ui::TextAlignment::Center);
        addSubview(nameLabel);
        addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            ui::weakTarget(*this, &VxProjectIconView::projectClickWithRecognizer)));
        setUserInteractionEnabled(true);
    }
    const bool blank = !projectModel || projectModel->projectType == ProjectType::blank;
    // A tile 100 wide gets a picture of 45 at x 27.5, 15 from the top, leaving room for the name;
    // a blank tile centres its 32 both ways.
    const double side = blank ? 32 : b.width() * 0.45;
    imageView->setFrame(
        ui::Rect((b.width() - side) / 2, blank ? (b.height() - side) / 2 : 15, side, side));
    imageView->setImage(projectModel ? projectPicture(*projectModel) : ui::Image::named("add"));
    nameLabel->setFrame(ui::Rect(6, b.height() - 30, b.width() - 12, 20));
    nameLabel->setHidden(blank);
    nameLabel->setText(projectModel ? projectModel->name.value_or("") : "");
}

void VxProjectIconView::projectClickWithRecognizer(ui::GestureRecognizer&)
{
    if (auto d = delegate.lock()) d->projectClick(projectModel);
}
