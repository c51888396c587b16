/*
 * Stacks two pictures with their captions in a centred column over a light black dim. The
 * accessors create their element on first use and hand back the same one afterwards, so setupViews
 * can place, fill and add them through the same calls. On an iPad the finished column is then
 * moved sideways.
 */
#include "EditAudio/VxEditGuideView.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Image.h"

namespace {

std::shared_ptr<ui::Label> guideLabel(int lines)
{
    auto l = ui::make<ui::Label>();
    l->setTextColor(ui::Color::white());
    l->setFont(ui::Font::named("PingFangSC-Regular", 15));
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setNumberOfLines(lines);
    return l;
}

} // namespace

void VxEditGuideView::setupViews()
{
    const double w = bounds().size.width;
    setBackgroundColor(colorFromHex("#000000", 0.2));
    // Frames are set from top to bottom because those below read the bottom edge of the one above.
    // The first picture ends at 291, its caption at 371, the second picture runs from 411 to 479
    // and the last caption from 489 to 529.
    dragGuideIv()->setFrame({(w - 39) / 2, 220, 39, 71});
    dragGuideLabel()->setFrame({60, dragGuideIv()->frame().maxY(), w - 120, 80});
    dragGuideLabel()->setText("Click to edit this audio; Long press to drag audio;");
    zoomGuideIv()->setFrame({(w - 57) / 2, dragGuideLabel()->frame().maxY() + 40, 57, 68});
    zoomGuideLabel()->setFrame({20, zoomGuideIv()->frame().maxY() + 10, w - 40, 40});
    zoomGuideLabel()->setText("Two-finger zoom to adjust time interval");
    addSubview(dragGuideIv());
    addSubview(dragGuideLabel());
    addSubview(zoomGuideIv());
    addSubview(zoomGuideLabel());
    if (SystemUtils::shared().deviceInfo->isIPad) {
        // Moves the centres only sideways and keeps their heights; a width of 1024 puts the column
        // at x 336.
        const double x = w / 4 + 80;
        const std::initializer_list<ui::View*> column = {dragGuideIv().get(), zoomGuideIv().get(),
                                                         dragGuideLabel().get(),
                                                         zoomGuideLabel().get()};
        for (ui::View* v : column)
            v->setCenter({x, v->center().y});
    }
}

const std::shared_ptr<ui::ImageView>& VxEditGuideView::dragGuideIv()
{
    if (!dragIv) dragIv = ui::make<ui::ImageView>(ui::Image::named("edit_guide_1"));
    return dragIv;
}

const std::shared_ptr<ui::Label>& VxEditGuideView::dragGuideLabel()
{
    if (!dragLabel) dragLabel = guideLabel(4);
    return dragLabel;
}

const std::shared_ptr<ui::ImageView>& VxEditGuideView::zoomGuideIv()
{
    if (!zoomIv) zoomIv = ui::make<ui::ImageView>(ui::Image::named("edit_guide_2"));
    return zoomIv;
}

const std::shared_ptr<ui::Label>& VxEditGuideView::zoomGuideLabel()
{
    if (!zoomLabel) zoomLabel = guideLabel(2);
    return zoomLabel;
}
