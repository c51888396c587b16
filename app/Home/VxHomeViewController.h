#pragma once

#include "Main/VxBaseViewController.h"
#include "foundation/NotificationCenter.h"

// The Home tab. On load it marks the main tab screen as shown, raises "openAppTimes" and
// starts taking files handed over by other programs.
class VxHomeViewController : public VxBaseViewController
{
public:
    ~VxHomeViewController() override;
    void viewDidLoad() override;
    // 0.5 s after "VxReceiveShareFileNotification": opens the handed-over file and forgets it.
    void receiveShareFile();
    // Opens a handed-over file. FIXME: the editor and the video page open it once they exist;
    // until then the page names the file it received.
    std::function<void(const std::string& path)> openSharedFile;
    std::shared_ptr<ui::Label> receivedLabel;

private:
    fnd::NotificationCenter::Token observer{};
    bool observing = false;
};
