#pragma once

#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
}

// What a track toolbar button stands for; the button's tag is the raw value.
enum class TrackToolbarType : int64_t
{
    solo = 0,
    mute = 1,
    pan = 2,
    volume = 3,
    fx = 4,
    delete_ = 5, // "delete" is a C++ keyword
};

std::optional<TrackToolbarType> trackToolbarTypeFromRaw(int64_t raw);

// Receiver of a track toolbar's taps (the multitrack canvas). Each call carries the toolbar's
// frame in its superview, from which the receiver finds the lane.
class TrackToolbarDelegate
{
public:
    virtual ~TrackToolbarDelegate() = default;
    virtual void deleteTrackAction(const ui::Rect& toolbarFrame) = 0;
    virtual void trackVolumeAction(const ui::Rect& toolbarFrame) = 0;
    virtual void showTrackFxSetting(const ui::Rect& toolbarFrame) = 0;
    virtual void trackPanAction(const ui::Rect& toolbarFrame) = 0;
    virtual void trackSoloAction(const ui::Rect& toolbarFrame, bool selected) = 0;
    virtual void trackMuteAction(const ui::Rect& toolbarFrame, bool selected) = 0;
};

// One of the two button columns beside a lane: on the left solo and mute, on the right
// volume, effects and delete. Knows no track data; reports taps with its own frame.
// Make with std::make_shared<VxTrackToolbar>(frame), set isLeft, then setupButtons.
// Main thread only.
class VxTrackToolbar : public ui::View
{
public:
    using View::View;

    // Builds the column's buttons from the fixed tables.
    virtual void setupButtons();
    // Frame of button i inside the toolbar, from the editor geometry and the current height.
    virtual ui::Rect buttonFrame(size_t i) const;
    // The button showing the type in this column.
    virtual ui::Button* buttonForType(TrackToolbarType type) const;
    virtual void buttonAction(ui::Button& button);
    // Re-places the buttons for the current height (the lane height can change at any time).
    void layoutSubviews() override;

    bool isLeft = true;
    std::optional<std::vector<std::string>> btnImageArray;
    std::optional<std::vector<std::string>> btnSelectImageArray;
    std::optional<std::vector<TrackToolbarType>> btnTypeArray;
    std::vector<std::shared_ptr<ui::Button>> btnArray;
    std::weak_ptr<TrackToolbarDelegate> delegate; // weak: the canvas owns the toolbars
};
