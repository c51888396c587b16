/*
 * Keeps the sizes that the editor's layout reads and switches them between two presets of lane
 * height, 90 and 180 points.
 */
#pragma once

#include <cstdint>

// The editor's layout sizes in points. One instance, held by SystemUtils. Main thread only.
class EditPageProperty
{
public:
    virtual ~EditPageProperty() = default;

    virtual void applyStandardSize() { apply(90); }
    virtual void applyLargeSize() { apply(180); }

    int64_t trackHeight = 90;
    int64_t partHeight = 90;
    int64_t trackMargin = 0;
    int64_t leftToolBarWidth = 34;
    int64_t rightToolBarWidth = 30;
    int64_t lRToolBarBtnHeight = 20;
    int64_t leftToolBarPadding = 3;
    int64_t rightToolBarPadding = 1;
    int64_t lRToolBarMargin = 5;
    int64_t rulerLeftMargin = 15;

private:
    // Starts again from the defaults, so a preset also undoes changes made to any other size
    // since.
    void apply(int64_t laneHeight)
    {
        *this = EditPageProperty();
        trackHeight = laneHeight;
        partHeight = laneHeight;
    }
};
