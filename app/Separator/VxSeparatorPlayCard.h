#pragma once

#include "Model/VxFileModel.h"
#include "Separator/SeparatorType.h"

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace fnd {
class Timer;
}
class VxBaseViewController;

// What the separator's player cards share: the item they play, the times of the current run,
// the owner, and the 0.2 s timer that drives foTimer while a run lasts. Main thread only.
class VxSeparatorPlayCard : public ui::View
{
public:
    ~VxSeparatorPlayCard() override;

    // One tick of the timer: moves the card to the run's position, or ends the run.
    virtual void foTimer() = 0;

    VxFileModelPtr fileModel;
    std::optional<SeparatorType> separatorType;
    std::optional<std::string> totalTimeStr;
    double startPlayTime = 0; // monotonic seconds of the current run's start
    double currentTimeOfPlay = 0;
    std::weak_ptr<VxBaseViewController> parentController;

protected:
    // An item stored with an end time of 0 gets its file's length.
    VxSeparatorPlayCard(VxFileModelPtr fileModel, std::optional<SeparatorType> separatorType,
                        const ui::Rect& frame);

    // (Re)starts the timer and ticks once at once.
    void startTimer();
    void stopTimer();

    std::shared_ptr<fnd::Timer> timer;
};
