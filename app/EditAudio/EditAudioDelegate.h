#pragma once

// Receives the clip panel's results, one operation per mode. Main thread only.
class EditAudioDelegate
{
public:
    virtual ~EditAudioDelegate() = default;
    // Fade lengths in seconds, on confirm.
    virtual void applyPartFade(double fadeIn, double fadeOut) = 0;
    // 0 to 1, on a tap and at the end of each drag.
    virtual void applyPartVolume(double volume) = 0;
    // 0 to 1, while a drag moves the knob: heard at once, recorded by the drag's applyPartVolume.
    virtual void previewPartVolume(double /*volume*/) {}
    // 0.2 to 2.0, on confirm.
    virtual void applyPartSpeed(double speed) = 0;
    // The reserved mode; nothing opens it.
    virtual void applyPartBlank() = 0;
    // -1 (left) to 1 (right), on a tap and at the end of each drag.
    virtual void applyPartPan(double pan) = 0;
    // -1 to 1, while a drag moves the knob.
    virtual void previewPartPan(double /*pan*/) {}
};
