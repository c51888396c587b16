#pragma once

#include "EditAudio/FadeType.h"

#include "ui/ImageView.h"

#include <memory>
#include <optional>

// The translucent picture over a clip's fade-in or fade-out range, stretched over the whole
// mask. Main thread only.
class VxFadeMask : public ui::View
{
public:
    VxFadeMask(const ui::Rect& frame, std::optional<FadeType> type);
    void setupViews() override;

    std::optional<FadeType> type;
    // The picture, pinned to the mask's edges (made on first use).
    const std::shared_ptr<ui::ImageView>& fadeImageView();

private:
    std::shared_ptr<ui::ImageView> imageView;
};
