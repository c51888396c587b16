#pragma once

#include "Recording/VxRecordingSingleWaveView.h"

#include "ui/Button.h"
#include "ui/View.h"

#include <memory>

// Told of taps on the record button, after the button has toggled its selected state.
class RecordingDelegate
{
public:
    virtual ~RecordingDelegate() = default;
    virtual void recordButtonTapped(ui::Button& button) = 0;
};

// The recording page's meter block: a quarter-ring meter per channel, meeting under the round
// record button, which sits on their bottom edge. Give it the height (width - 10) / 2 + 36 so
// the button's lower half shows. Main thread only.
class VxRecordingWaveView : public ui::View
{
public:
    explicit VxRecordingWaveView(const ui::Rect& frame);

    void setupViews() override;
    virtual void playButtonAction();

    std::shared_ptr<VxRecordingSingleWaveView> leftWaveView;
    std::shared_ptr<VxRecordingSingleWaveView> rightWaveView;
    std::shared_ptr<ui::Button> playBtn;
    std::weak_ptr<RecordingDelegate> delegate;
};
