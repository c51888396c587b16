#pragma once

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <memory>

// The editor's one-time hints over a dimmed background: tap or long-press a clip, and pinch to
// zoom the time scale. Make with ui::make<VxEditGuideView>(frame). Main thread only.
class VxEditGuideView : public ui::View
{
public:
    using View::View;
    void setupViews() override;

    const std::shared_ptr<ui::ImageView>& dragGuideIv();
    const std::shared_ptr<ui::Label>& dragGuideLabel();
    const std::shared_ptr<ui::ImageView>& zoomGuideIv();
    const std::shared_ptr<ui::Label>& zoomGuideLabel();

private:
    std::shared_ptr<ui::ImageView> dragIv;
    std::shared_ptr<ui::Label> dragLabel;
    std::shared_ptr<ui::ImageView> zoomIv;
    std::shared_ptr<ui::Label> zoomLabel;
};
