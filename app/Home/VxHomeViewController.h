#pragma once

#include "Common/Widgets/VxMenuDelegate.h"
#include "EditAudio/VxAudioEditController.h"
#include "Main/VxBaseViewController.h"
#include "PlayList/VxHomePlayView.h"
#include "foundation/NotificationCenter.h"

// The Home tab. On load it marks the main tab screen as shown, raises "openAppTimes" and
// starts taking files handed over by other programs.
class VxHomeViewController : public VxBaseViewController, public VxMenuDelegate
{
public:
    ~VxHomeViewController() override;
    void viewDidLoad() override;
    // Seeds the library on a background queue before each appearance.
    void viewWillAppear(bool animated) override;
    // 0.5 s after "VxReceiveShareFileNotification": opens the handed-over file and forgets it.
    void receiveShareFile();
    // Opens a handed-over file. FIXME: the editor and the video page open it once they exist;
    // until then the page names the file it received.
    std::function<void(const std::string& path)> openSharedFile;
    std::shared_ptr<ui::Label> receivedLabel;

    // FIXME: plain entries to the editor until the home screen's own rows exist.
    // "Open audio file…": a picked sound, copied into Documents, opened in a new editor.
    virtual void openAudioFile();
    // "Open project…": one of the saved projects, opened in the editor.
    virtual void openProject();
    // "Import…": the import menu into the library; its cloud-drive and clipboard rows come back
    // to menuItemSelected and import into the library too.
    virtual void openImportMenu();
    void menuItemSelected(int64_t code, const std::string& title) override;
    // Presents a new editor full screen in a navigation screen; returns it.
    std::shared_ptr<VxAudioEditController> presentEditor();
    std::shared_ptr<ui::Button> openFileButton;
    std::shared_ptr<ui::Button> openProjectButton;
    std::shared_ptr<ui::Button> importButton;
    // "Messages": the message centre, presented full screen.
    virtual void openMessages();
    std::shared_ptr<ui::Button> messagesButton;
    // 0.3 s after load: an autosave left by an edit that did not end offers the project back
    // ("Recovery" opens it in a new editor, "Discard" deletes the autosave).
    virtual void offerProjectRecovery();
    // "录音棚": the recording page, full screen as the root of a new navigation screen.
    virtual void openRecording();
    std::shared_ptr<ui::Button> recordingButton;
    // The "Music Player" card, the last section of the content; the home screen is its host.
    std::shared_ptr<VxHomePlayView> homePlayView;

private:
    fnd::NotificationCenter::Token observer{};
    bool observing = false;
};
