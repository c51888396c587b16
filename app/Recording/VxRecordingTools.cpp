/*
 * Finds an unused library index for a new take and builds the labels, panels, picture buttons and
 * monitoring box used by the recording pages. The functions keep no state of their own: the index
 * comes from the clock and the stored library, and each view is handed to the caller, who places
 * it. The switch is a picture button with fixed images, and the monitoring box takes such a switch
 * ready made.
 */
#include "Recording/VxRecordingTools.h"

#include "Common/VxTools.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Storage/VxCacheManager.h"

#include "ui/Font.h"
#include "ui/Image.h"

#include <algorithm>

int64_t VxRecordingTools::freeLibraryIndex()
{
    int64_t index = VxTools::nowSeconds();
    auto items = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    // With no list to compare against, the clock second is used as it is.
    if (!items) return index;
    // Items may be in any order, so each raise is followed by a scan from the start. With 100, 102
    // and 101 stored and a clock of 100, the index goes 101, 102, 103. Nothing is reserved: a
    // second call before the item is stored can return the same number.
    for (bool taken = true; taken;) {
        taken = std::any_of(items->begin(), items->end(),
                            [&](const VxFileModelPtr& i) { return i->index == index; });
        if (taken) ++index;
    }
    return index;
}

std::shared_ptr<ui::Label> VxRecordingTools::makeLabel(const ui::Rect& frame, double size,
                                                       ui::TextAlignment align,
                                                       const std::string& text,
                                                       const char* colorHex)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::named("PingFangSC-Regular", size));
    label->setTextColor(colorFromHex(colorHex));
    label->setTextAlignment(align);
    if (!text.empty()) label->setText(text);
    return label;
}

std::shared_ptr<ui::View> VxRecordingTools::makePanel()
{
    auto panel = std::make_shared<ui::View>(ui::Rect());
    panel->setBackgroundColor(colorFromHex("#414141"));
    panel->layer().setCornerRadius(6);
    return panel;
}

std::shared_ptr<ui::Button>
VxRecordingTools::makeImageButton(const char* image, const char* selectedImage, bool selected,
                                  std::function<void(ui::Button&)> action)
{
    auto button = std::make_shared<ui::Button>(ui::Rect());
    button->setImage(ui::Image::named(image), ui::StateNormal);
    button->setImage(ui::Image::named(selectedImage), ui::StateSelected);
    button->setSelected(selected);
    // The tap does not change the selected state here; `action` has to do that. The button stores
    // `action`, so a strong reference to the button's owner inside it would form a cycle.
    button->addTarget(ui::TouchUpInside, [action = std::move(action)](ui::Control& c) {
        action(static_cast<ui::Button&>(c));
    });
    return button;
}

std::shared_ptr<ui::Button> VxRecordingTools::makeSwitch(bool selected,
                                                         std::function<void(ui::Button&)> action)
{
    return makeImageButton("rec_radio_off", "rec_radio_on", selected, std::move(action));
}

void VxRecordingTools::fillMonitorView(ui::View& box, const std::shared_ptr<ui::Button>& radio)
{
    // Loops over a copy because removing a view changes the box's own list. Clearing first lets
    // the box be filled again without doubled labels.
    for (auto v : std::vector<std::shared_ptr<ui::View>>(box.subviews()))
        v->removeFromSuperview();
    const double M = box.frame().width();
    auto through = makeLabel({40, 10, M - 80, 20}, 11, ui::TextAlignment::Left,
                             "MONITOTING THROUGH HEADPHONES:");
    auto live = makeLabel({40, through->frame().maxY() + 8, M - 80, 20}, 11,
                          ui::TextAlignment::Left, "Monitor Live Audio");
    box.addSubview(through);
    box.addSubview(live);
    box.addSubview(radio);
    // The switch ends 5 points from the right edge: M - 51 + 46 = M - 5.
    radio->setFrame({M - 51, 30, 46, 24});
}
