/*
 * Picks one of two pictures by the fade type and pins it to the view's edges, so it stretches
 * along with the mask.
 */
#include "EditAudio/VxFadeMask.h"

#include "ui/Constraint.h"

VxFadeMask::VxFadeMask(const ui::Rect& frame, std::optional<FadeType> type)
    : View(frame), type(type)
{
}

void VxFadeMask::setupViews()
{
    addSubview(fadeImageView());
    fadeImageView()->makeConstraints([](ui::ConstraintMaker& m) { m.edges().equalToSuperview(); });
}

const std::shared_ptr<ui::ImageView>& VxFadeMask::fadeImageView()
{
    // The type is read only when the picture is made: a later change leaves it as it is.
    if (!imageView) {
        imageView = std::make_shared<ui::ImageView>();
        if (type == FadeType::fadeIn)
            imageView->setImage(ui::Image::named("fade_in_mask"));
        else if (type == FadeType::fadeOut)
            imageView->setImage(ui::Image::named("fade_out_mask"));
    }
    return imageView;
}
