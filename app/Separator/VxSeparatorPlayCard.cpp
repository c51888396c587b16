/*
 * Prepares the played item's times and runs the repeating timer behind the cards. The constructor
 * fills in a zero end time before the item is stored. startTimer then calls the subclass's foTimer
 * until stopTimer or the destructor ends it.
 */
#include "Separator/VxSeparatorPlayCard.h"

#include "Engine/VxMediaDuration.h"

#include "foundation/Clock.h"
#include "foundation/Timer.h"

VxSeparatorPlayCard::VxSeparatorPlayCard(VxFileModelPtr model, std::optional<SeparatorType> type,
                                         const ui::Rect& frame)
    : View(frame), startPlayTime(fnd::now())
{
    // Only a stored 0 is measured here; an end time that is absent stays absent.
    if (model && model->endTime && *model->endTime == 0 && model->filePath) {
        const double duration = VxAESUtils::audioDurationSeconds(*model->filePath, 1.0);
        model->totalTime = duration;
        model->endTime = duration;
        model->posOnTrack = 0;
    }
    fileModel = std::move(model);
    separatorType = type;
}

VxSeparatorPlayCard::~VxSeparatorPlayCard()
{
    if (timer) timer->invalidate();
}

void VxSeparatorPlayCard::startTimer()
{
    // Dropping the old timer first keeps a second start from doubling the ticks.
    if (timer) timer->invalidate();
    std::weak_ptr<View> weak = sharedFromThis();
    timer = fnd::Timer::scheduled(0.2, fnd::Repeats::Yes, [weak](fnd::Timer& t) {
        auto v = weak.lock();
        if (!v) return t.invalidate();
        static_cast<VxSeparatorPlayCard&>(*v).foTimer();
    });
    // A tick may replace the timer; hold this one until it has fired.
    auto first = timer;
    first->fire();
}

void VxSeparatorPlayCard::stopTimer()
{
    if (timer) timer->invalidate();
    timer.reset();
}
