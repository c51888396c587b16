#pragma once

#include "EditAudio/VxEditGuideView.h"

#include "ui/controllers/ViewController.h"

#include <memory>

// The editor's one-time guide screen: one VxEditGuideView; a tap anywhere dismisses it.
// Holds nothing of the editor. Main thread only.
class VxEditGuideController : public ui::ViewController
{
public:
    void viewDidLoad() override;
    // Dismisses the guide, animated.
    virtual void tapSelf();

    std::shared_ptr<VxEditGuideView> editGuideView;
};
