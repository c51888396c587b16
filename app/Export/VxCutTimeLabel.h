#pragma once

#include "ui/Label.h"
#include "ui/View.h"

#include <memory>
#include <string>

// The stretch length over the ringtone waveform: "Automatic Cut of", the number and "S",
// the number (with the space before it) in its own colour and size, all centred. Main thread
// only.
class VxCutTimeLabel : public ui::View
{
public:
    using View::View;

    void setupViews() override;
    void layoutSubviews() override;
    void setSeconds(double seconds);

    // The whole text as shown, e.g. "Automatic Cut of 20 S" in English.
    std::string text() const;
    ui::Label& numberLabel() { return *number; }

private:
    std::shared_ptr<ui::Label> prefix, number, suffix;
};
