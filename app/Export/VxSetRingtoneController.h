#pragma once

#include "Common/Widgets/VxMenuDelegate.h"
#include "Model/VxFileModel.h"
#include "ScreenBase/VxBaseViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audio {
class OutputDevice;
}
namespace fnd {
class Timer;
}
namespace ui {
class Button;
class Label;
class PanGestureRecognizer;
} // namespace ui
class BottomMenuView;
class VxAudioGraphCtrl;
class VxCutTimeLabel;
class VxNoGarageBandView;
class VxPartCutBtn;
class VxWavePlotView;

// The ringtone maker: the waveform of one sound, a stretch of 1 to 30 seconds chosen with two
// handles, by moving the stretch or with fixed lengths, played in a loop with a moving play
// line, then rendered and handed off as a ringtone project. The caller's item is only read:
// the page trims a copy of it. Main thread only.
class VxSetRingtoneController : public VxBaseViewController, public VxMenuDelegate
{
public:
    static constexpr double CUT_BTN_WIDTH = 30.0;
    static constexpr int64_t kHelpCode = 24;
    static constexpr int64_t kContinueCode = 29;
    static constexpr int64_t kCancelCode = 99;
    static constexpr const char* kRingtoneAppUrl = "garageband://";
    static constexpr const char* kSaveFailedHint = "保存失败，请联系客服人员";

    // Plays to `device`, or to the default output when none is given.
    explicit VxSetRingtoneController(std::shared_ptr<audio::OutputDevice> device = nullptr);
    ~VxSetRingtoneController() override;

    // The item to trim, set before the view loads; read only. A copy picked for this page
    // (data source FileSelector) has its file deleted when the page is closed.
    VxFileModelPtr fileModel;
    // What the page trims and renders: a copy of fileModel with the chosen stretch, there once
    // the file has been measured.
    VxFileModelPtr ringtoneModel;

    std::vector<int> fixedTimes{5, 20, 30};
    std::vector<std::shared_ptr<ui::Button>> fixedTimeBtns;
    std::shared_ptr<BottomMenuView> bottomMenu;
    std::shared_ptr<VxAudioGraphCtrl> audioGraphCtrl;
    std::shared_ptr<VxNoGarageBandView> noGarageBandView;
    double startPlayTime = 0;
    double currentTimeOfPlay = 0;
    std::shared_ptr<fnd::Timer> timer;
    bool isInterrupt = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void backAction() override;
    // The page is dark in both themes: its texts are white.
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;
    void menuItemSelected(int64_t code, const std::string& title) override;

    virtual void setupViews();
    virtual void releaseResources();
    virtual void loadData();
    virtual void selectFixedTime(ui::Button& button);
    virtual void placeDefaultSelection();
    virtual void applyFixedTime(double seconds);
    virtual void updateSelection();
    virtual void updateCutTimeLabel(double seconds);
    virtual void playSelection();
    virtual void stopPlay();
    // Bounds of the handles' centres.
    double leftCutMinX() const;
    double leftCutMaxX() const;
    double rightCutMinX() const;
    double rightCutMaxX() const;
    virtual void leftSlide(ui::PanGestureRecognizer& pan);
    virtual void rightSlide(ui::PanGestureRecognizer& pan);
    virtual void selectedMaskMove(ui::PanGestureRecognizer& pan);
    // "Set ringtone": the confirmation menu when the ringtone app is there, else the dialog.
    virtual void setRingtoneAction();
    virtual void showConfirmMenu();
    // Stops playback and pushes the tutorial for the current language.
    virtual void openHelp();
    // The in-app page that shows the tutorial's file address.
    virtual std::shared_ptr<ui::ViewController> makeTutorialPage(const std::string& url,
                                                                 const std::string& title);
    virtual void saveRingtone();
    virtual void finishSave(const std::string& path);

    // True once the default stretch has been placed over a loaded waveform.
    bool isSelectionPlaced() const { return selectionPlaced; }
    // Points per second of the waveform.
    double scale() const;
    double leftCutCenter() const;
    double rightCutCenter() const;

    std::shared_ptr<VxCutTimeLabel> cutTimeLabel;
    std::shared_ptr<ui::Label> totalTimeLabel;
    std::shared_ptr<VxWavePlotView> waveView;
    std::shared_ptr<ui::Label> adjustingLabel;
    std::shared_ptr<ui::Label> descLabel;
    std::shared_ptr<ui::Button> setRingtoneBtn;
    std::shared_ptr<VxPartCutBtn> leftCutBtn;
    std::shared_ptr<VxPartCutBtn> rightCutBtn;
    std::shared_ptr<ui::View> leftMaskView;
    std::shared_ptr<ui::View> rightMaskView;
    std::shared_ptr<ui::View> selectedMaskView;
    std::shared_ptr<ui::View> playLineView;

private:
    std::shared_ptr<VxSetRingtoneController> self();
    void setupCutLine(VxPartCutBtn& handle);
    void layoutRingtoneButton();
    void loadWaveform();
    void placeHandles(double leftCenter, double rightCenter);
    // Stops the engine and the play line (the now-playing information stays).
    void haltPlayback();
    void foTimer();
    void slide(ui::PanGestureRecognizer& pan, VxPartCutBtn& handle, std::optional<double>& startX,
               double minCenter, double maxCenter);

    std::shared_ptr<audio::OutputDevice> device;
    bool selectionPlaced = false;
    bool closed = false;
    // Counts stops, so that a restart queued at the end of the stretch knows it is stale.
    uint64_t playRun = 0;
    std::optional<double> minX, maxX, dragInitPos, leftCutStartX, rightCutStartX;
};
