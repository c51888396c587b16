#pragma once

#include <any>

namespace ui {
class Button;
}

// What the preview strip (and, declared for them, the sections) tell their host.
struct VxFxEvent
{
    enum class Kind
    {
        PlayAudio,
        radioButtonChecked,
    };
    Kind kind = Kind::PlayAudio;
    bool on = false;
    ui::Button* button = nullptr; // radioButtonChecked only

    static VxFxEvent playAudio(bool play) { return {Kind::PlayAudio, play, nullptr}; }
};

// Receives a boxed VxFxEvent (or anything else, which it logs). Main thread only.
class VxFxDelegate
{
public:
    virtual ~VxFxDelegate() = default;
    virtual void transfer(const std::any& event) = 0;
};
