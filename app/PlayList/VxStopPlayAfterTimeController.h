#pragma once

#include "PlayList/StopPlayAfterTimeDelegate.h"
#include "ScreenBase/VxBaseViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class GestureRecognizer;
class ImageView;
} // namespace ui

// The full-screen page "定时停止播放": one row per choice, the current one marked. A row tap
// marks it, closes the page and tells the delegate; back chooses nothing. The opener stores
// the choice. Main thread only.
class VxStopPlayAfterTimeController : public VxBaseViewController
{
public:
    void viewDidLoad() override;
    virtual void buildHeader();
    virtual void buildTimeRows();
    virtual void handleTap(ui::View& row);
    void tapItem(ui::GestureRecognizer& recognizer);
    void selfBackAction();
    // Marks the row whose minutes equal `defaultTime`; none without one.
    void markRows();
    // The row's text: "定时停止播放" for never, else "<n> " and the looked-up "分钟".
    static std::string rowText(int64_t minutes);

    std::vector<int64_t> times{-1, 10, 20, 30, 60, 90};
    std::vector<std::shared_ptr<ui::View>> timeViews;
    std::vector<std::shared_ptr<ui::Label>> titleLabels;
    std::vector<std::shared_ptr<ui::ImageView>> checkIvs;
    std::shared_ptr<StopPlayAfterTimeDelegate> delegate; // held strongly
    std::optional<int64_t> defaultTime;
};
