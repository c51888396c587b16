#pragma once

#include "ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui

// A stepper that moves a time up or down by one millisecond within bounds, shows it as
// HH:MM:SS.mmm and reports each step. Times are held in whole milliseconds, so steps never
// drift. Make with ui::make<VxChangeTimeView>(title, frame). Main thread only.
class VxChangeTimeView : public ui::View
{
public:
    VxChangeTimeView(std::string title, const ui::Rect& frame);
    void setupViews() override;

    // Receive the time in seconds after a step up / down.
    std::function<void(double)> addClosure;
    std::function<void(double)> reduClosure;

    // Times in seconds, rounded to whole milliseconds; a time that is not finite is refused
    // with a console line and changes nothing.
    std::optional<double> currentMsTime() const;
    void setCurrentMsTime(std::optional<double> seconds);
    std::optional<double> maxMsTime() const;
    void setMaxMsTime(std::optional<double> seconds);
    // 0.001 unless set. A step down is allowed from this time, so it can reach one
    // millisecond below it (0 with the default).
    double minMsTime() const;
    void setMinMsTime(double seconds);

    // The buttons' actions. Nothing happens before the time (and, up, the bound) is set.
    void reduceTime();
    void addTime();
    void updateTimeLabel();

    std::shared_ptr<ui::Button> reduceBtn;
    std::shared_ptr<ui::Button> addBtn;
    std::shared_ptr<ui::Label> timeLabel;
    std::shared_ptr<ui::Label> titleLabel;

private:
    std::string title;
    std::optional<int64_t> currentMs;
    std::optional<int64_t> maxMs;
    int64_t minMs = 1;
};

// "HH:MM:SS.mmm" of a time in whole milliseconds.
std::string millisecondTimeText(int64_t ms);
