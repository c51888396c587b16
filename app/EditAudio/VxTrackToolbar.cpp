/*
 * Builds one of a lane's two button columns from a fixed table and turns taps into delegate calls.
 * isLeft picks the table in setupButtons and is read again for frames and lookups, so it has to be
 * set first and then stay as it is. Each button carries its type as its tag, which buttonAction
 * turns back into a type before it reports the tap with the toolbar's frame.
 */
#include "EditAudio/VxTrackToolbar.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/VxMediaViewTools.h"
#include "Model/RawValue.h"

#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Image.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

namespace {

struct ButtonRow
{
    TrackToolbarType type;
    const char* image;
    const char* selectedImage;
};

// A row's position is the button index that buttonFrame places and buttonForType looks up, so a
// change of order here needs both of them changed too.
const std::vector<ButtonRow>& rows(bool left)
{
    static const std::vector<ButtonRow> leftRows = {
        {TrackToolbarType::solo, "edit_solo", "edit_solo_select"},
        {TrackToolbarType::mute, "edit_mute", "edit_mute_select"},
    };
    // One image name serves both states here, since buttonAction flips the selected state of solo
    // and mute only.
    static const std::vector<ButtonRow> rightRows = {
        {TrackToolbarType::volume, "edit_voice", "edit_voice"},
        {TrackToolbarType::fx, "edit_fx", "edit_fx"},
        {TrackToolbarType::delete_, "edit_delete", "edit_delete"},
    };
    return left ? leftRows : rightRows;
}

} // namespace

std::optional<TrackToolbarType> trackToolbarTypeFromRaw(int64_t raw)
{
    return caseFromRaw(raw, TrackToolbarType::delete_);
}

// Call once: buttons are appended to btnArray, so a second call would give the new ones higher
// indexes and other frames.
void VxTrackToolbar::setupButtons()
{
    setBackgroundColor(ui::Color::clear());
    std::vector<std::string> images, selectedImages;
    std::vector<TrackToolbarType> types;
    for (auto& row : rows(isLeft)) {
        images.push_back(row.image);
        selectedImages.push_back(row.selectedImage);
        types.push_back(row.type);
    }
    btnImageArray = images;
    btnSelectImageArray = selectedImages;
    btnTypeArray = types;

    std::weak_ptr<View> weak = sharedFromThis();
    for (size_t i = 0; i < images.size(); ++i) {
        auto button = std::make_shared<ui::Button>(buttonFrame(i));
        button->setImage(ui::Image::named(images[i]), ui::StateNormal);
        button->setImage(ui::Image::named(selectedImages[i]), ui::StateSelected);
        button->setTag(long(types[i]));
        button->addTarget(ui::TouchUpInside, [weak](ui::Control& sender) {
            if (auto self = std::static_pointer_cast<VxTrackToolbar>(weak.lock()))
                self->buttonAction(static_cast<ui::Button&>(sender));
        });
        addSubview(button);
        btnArray.push_back(button);
    }
}

// Index 1 is the upper button and index 0 the one below it, with equal gaps in whole points. With
// H = 100 and bh = 30 the gap is 40 / 3 = 13: button 1 covers 13 to 43, button 0 covers 56 to 86,
// and button 2 gets the 14 points left, from 86.
Rect VxTrackToolbar::buttonFrame(size_t i) const
{
    const EditPageProperty& g = *SystemUtils::shared().editPageProperty;
    const int64_t bh = g.lRToolBarBtnHeight;
    const int64_t H = int64_t(std::trunc(bounds().height()));
    const int64_t gap = (H - 2 * bh) / 3;
    const double x = double(isLeft ? g.leftToolBarPadding + 2 : g.rightToolBarPadding);
    const double width = double(isLeft ? g.leftToolBarWidth - g.leftToolBarPadding
                                       : g.rightToolBarWidth - 2 * g.rightToolBarPadding);
    int64_t y = 0, height = bh;
    switch (i) {
    case 0:
        y = bh + 2 * gap;
        break;
    case 1:
        y = gap;
        break;
    case 2: {
        // Below button 0, centred in what is left of the row; shorter when less than a
        // button's height is left, so that it never covers button 0.
        const int64_t top = 2 * bh + 2 * gap;
        // A lane lower than two buttons makes the gap negative and H - top with it; the clamp
        // keeps the height from going below 0.
        const int64_t room = std::max<int64_t>(0, H - top);
        height = std::min(bh, room);
        y = top + (room - height) / 2;
        break;
    }
    default:
        y = int64_t(i) * (g.lRToolBarMargin + bh);
        break;
    }
    return Rect(x, double(y), width, double(height));
}

void VxTrackToolbar::layoutSubviews()
{
    ui::View::layoutSubviews();
    for (size_t i = 0; i < btnArray.size(); ++i)
        btnArray[i]->setFrame(buttonFrame(i));
}

// Index 0 stands for solo on the left and volume on the right, so ask only for a type that this
// column has. Before setupButtons the result is null.
ui::Button* VxTrackToolbar::buttonForType(TrackToolbarType type) const
{
    size_t i = 0;
    if (isLeft) {
        if (type == TrackToolbarType::mute) i = 1;
        if (type == TrackToolbarType::pan) i = 2;
    } else {
        if (type == TrackToolbarType::fx) i = 1;
        if (type == TrackToolbarType::delete_) i = 2;
    }
    return i < btnArray.size() ? btnArray[i].get() : nullptr;
}

void VxTrackToolbar::buttonAction(ui::Button& b)
{
    fnd::log("Action..." + std::to_string(b.tag()));
    VxMediaViewTools::playHapticFeedback();
    auto type = trackToolbarTypeFromRaw(b.tag());
    if (!type) return;
    // Flipped before the delegate is called, so solo and mute report the new state.
    if (*type == TrackToolbarType::solo || *type == TrackToolbarType::mute)
        b.setSelected(!b.isSelected());
    auto d = delegate.lock();
    if (!d) return;
    const Rect f = frame();
    switch (*type) {
    case TrackToolbarType::solo:
        d->trackSoloAction(f, b.isSelected());
        break;
    case TrackToolbarType::mute:
        d->trackMuteAction(f, b.isSelected());
        break;
    case TrackToolbarType::pan:
        d->trackPanAction(f);
        break;
    case TrackToolbarType::volume:
        d->trackVolumeAction(f);
        break;
    case TrackToolbarType::fx:
        d->showTrackFxSetting(f);
        break;
    case TrackToolbarType::delete_:
        d->deleteTrackAction(f);
        break;
    }
}
