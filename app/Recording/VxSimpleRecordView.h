#pragma once

#include "Common/Widgets/VxMenuController.h"
#include "Recording/VxRecordingLineWaveView.h"

#include "audio/Recorder.h"
#include "audio/device/AudioSession.h"
#include "foundation/Timer.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/controllers/ViewController.h"

#include <memory>
#include <optional>
#include <string>

// The quick recorder: a bottom sheet that records microphone takes over the current screen,
// with a running time, a level bar per channel and a monitoring switch. Done turns the last
// take into a library item (library mode) or posts it under `notificationName` (hand-back
// mode); earlier takes and cancelled ones are deleted. The menu host builds it for its types
// Simple_Record_To_Media and Select_Simple_Record. Main thread only.
class VxSimpleRecordView : public ui::View, public audio::RecorderDelegate
{
public:
    explicit VxSimpleRecordView(const ui::Rect& frame);
    ~VxSimpleRecordView() override;

    // The sheet, to be presented over the current screen, in the mode of `type`
    // (Simple_Record_To_Media saves into the library, Select_Simple_Record posts
    // `notificationName` with the take).
    static std::shared_ptr<VxMenuController>
    make(MenuControlType type, std::optional<std::string> notificationName = std::nullopt);
    // Lets the menu host build this sheet for its two recorder types (make() does it).
    static void installInMenuHost();

    void setupViews() override;
    void didMoveToWindow() override;
    virtual void setupMonitorView();
    virtual void cancelAction();
    virtual void doneAction();
    virtual void radioAction(ui::Button& sender);
    virtual void startDisplayLink();
    virtual void startRecord();
    virtual void stopRecord(bool success);
    virtual const std::shared_ptr<ui::View>& bgFuncView();
    virtual const std::shared_ptr<ui::Button>& cancelBtn();
    virtual const std::shared_ptr<ui::Button>& doneBtn();
    virtual const std::shared_ptr<ui::Label>& titleLabel();
    virtual const std::shared_ptr<ui::Label>& timeLabel();
    virtual const std::shared_ptr<ui::Button>& recordBtn();
    virtual const std::shared_ptr<ui::Label>& microphoneLabel();
    virtual const std::shared_ptr<ui::Label>& headphonesLabel();
    virtual const std::shared_ptr<ui::View>& monitorView();
    virtual const std::shared_ptr<ui::Button>& monitorRadioBtn();

    void recordButtonAction();
    void handleDisplayLink();
    void updateHeadphonesLabel();
    // Whether the sound goes to headphones now; only asks.
    bool isHeadphonesConnected();
    void stopOtherPlayers();

    // "HH:MM:SS" of the whole seconds.
    static std::string recordTimeText(double seconds);
    // The level bar's gain for an average power: 0 below −46 dBFS, 2.5 per dB above, 250 at
    // most.
    static float gainOfPower(float power);

    // Recorder delegate: a take ended by a full disk or a lost input is kept as the last take.
    void audioRecorderDidFinishRecording(audio::Recorder&, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(audio::Recorder&, const std::string& error) override;
    void audioRecorderBeginInterruption(audio::Recorder&) override;
    void audioRecorderEndInterruption(audio::Recorder&, uint64_t options) override;

    double func_height = 520;
    std::shared_ptr<VxRecordingLineWaveView> leftWave;
    std::shared_ptr<VxRecordingLineWaveView> rightWave;
    double startRecordTime = 0; // app clock (fnd::now)
    audio::AudioSession* recordingSession = nullptr;
    std::shared_ptr<audio::Recorder> audioRecorder;
    std::shared_ptr<fnd::Timer> displayLink;
    std::optional<std::string> recordingFilePath;
    std::optional<std::string> recordFileName;
    std::weak_ptr<ui::ViewController> parentController;
    bool isRecordForInput = false;
    std::optional<std::string> notificationName;

private:
    // The take that cannot start, or ended by itself: the button returns and the hint shows.
    void takeFailed(const std::string& hint);
    void resetBars();
    void dismissParent();
    void deleteTake();
    uint64_t recordingOptions();

    std::shared_ptr<ui::View> bgFunc;
    std::shared_ptr<ui::Button> cancelButton;
    std::shared_ptr<ui::Button> doneButton;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Label> time;
    std::shared_ptr<ui::Button> record;
    std::shared_ptr<ui::Label> microphone;
    std::shared_ptr<ui::Label> headphones;
    std::shared_ptr<ui::View> monitor;
    std::shared_ptr<ui::Button> monitorRadio;
};
