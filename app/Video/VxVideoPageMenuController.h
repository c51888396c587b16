#pragma once

#include "Common/Widgets/VxMenuDelegate.h"
#include "Main/VxBaseViewController.h"

#include <memory>

enum class VideoMenuPageType
{
    import_video = 0,
    import_audio = 1,
};

// The video-composition source menu. FIXME: a plain page until video composition is built.
// Main thread only.
class VxVideoPageMenuController : public VxBaseViewController
{
public:
    void viewDidLoad() override;

    VideoMenuPageType pageType = VideoMenuPageType::import_video;
    std::weak_ptr<VxMenuDelegate> menuDelegate;
    std::weak_ptr<ui::ViewController> parentController;
};
