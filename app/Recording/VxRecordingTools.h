#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What the recording screens share: the library index of a new take and the pieces their
// pages are built of. Main thread only.
class VxRecordingTools
{
public:
    // Seconds since 1970, raised past every stored library item with the same index, so that
    // saving a take never replaces another item.
    static int64_t freeLibraryIndex();

    // A "PingFangSC-Regular" label.
    static std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, double size,
                                                ui::TextAlignment align, const std::string& text,
                                                const char* colorHex = "#FFFFFF");
    // The grey rounded box ("#414141", radius 6) the pages group their rows in.
    static std::shared_ptr<ui::View> makePanel();
    // A button showing one picture, another while selected; `action` gets it on each tap.
    static std::shared_ptr<ui::Button> makeImageButton(const char* image, const char* selectedImage,
                                                       bool selected,
                                                       std::function<void(ui::Button&)> action);
    // The pages' on-off switch.
    static std::shared_ptr<ui::Button> makeSwitch(bool selected,
                                                  std::function<void(ui::Button&)> action);
    // Fills the monitoring box: its two labels and the switch at its right.
    static void fillMonitorView(ui::View& box, const std::shared_ptr<ui::Button>& radio);
};
