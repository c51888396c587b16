#pragma once

#include "Common/Widgets/VxWavePlotView.h"
#include "Model/VxFileModel.h"
#include "Recording/VxRecordPageSliderView.h"
#include "ScreenBase/VxBaseViewController.h"

#include "foundation/Timer.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/text/TextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The save page of a take: its waveform with a play line, a preview row, the format (AAC, WAV,
// AIFF), a name and Save, which converts when needed, names the file in Documents, adds it to
// the library and closes every recording screen. The recording page pushes it with a model
// whose only set field is `filePath`. Main thread only.
class VxRecordingSaveController : public VxBaseViewController, public ui::TextFieldDelegate
{
public:
    static constexpr const char* noNameHint = "请输入文件名";
    static constexpr const char* savedHint = "导出文件成功";
    static constexpr const char* keptAsAacHint =
        "The chosen format could not be made; the recording was kept as AAC";
    static constexpr const char* saveFailedHint = "The recording could not be saved";

    // Where the conversion runs; its end is posted to the main queue. A worker by default;
    // tests run it inline.
    static std::function<void(std::function<void()>)> conversionRunner;

    VxRecordingSaveController();
    ~VxRecordingSaveController() override;

    void viewDidLoad() override;
    // Asks whether to discard the take; Discard deletes it and closes the recording screens.
    void backAction() override;

    virtual void setupViews();
    virtual void closePage();
    virtual void makePlayerRow(const ui::Rect& frame);
    virtual void makeFormatRow(const ui::Rect& frame);
    virtual std::shared_ptr<ui::Button> makeFormatButton(const std::string& title);
    virtual void makeNameRow(const ui::Rect& frame);
    virtual void makeButtonRow(const ui::Rect& frame);
    virtual void playTake();
    virtual void stopPlay();
    // The rounded play time of this tick, or nothing when its text does not read back.
    virtual std::optional<double> updatePlayTime();
    virtual void playFinished();
    virtual void movePlayLine(double t);
    virtual void buttonAction(ui::Button& sender);
    virtual void saveAction();
    // Names the file at `path` and adds it to the library; `hint` is shown on success.
    virtual void saveRecording(const std::string& name, const std::string& path,
                               const std::string& hint = savedHint);
    void loadWaveform();
    void togglePlay();
    void convertAndSave(const std::string& outputPath, const std::string& name);
    void forTimer();
    void tapSelf();
    bool textFieldShouldReturn(ui::TextField& field) override;

    const std::shared_ptr<ui::View>& playLineView();
    const std::shared_ptr<VxWavePlotView>& waveView();
    const std::shared_ptr<ui::Button>& bgmPlayBtn();
    const std::shared_ptr<ui::Label>& bgmPlayTimeLabel();
    const std::shared_ptr<ui::Label>& bgmTotalTimeLabel();
    const std::shared_ptr<ui::Button>& saveBtn();
    const std::shared_ptr<ui::TextField>& tfFileName();

    VxFileModelPtr fileModel;
    std::shared_ptr<VxRecordPageSliderView> bgmPlaySlider;
    std::string selectColor = "#FF0000";
    std::string bgColor = "#414141";
    std::vector<std::shared_ptr<ui::Button>> btnArray;
    std::optional<std::string> selectFormat;
    double startPlayTime = 0; // app clock
    double currentTimeOfPlay = 0;
    std::shared_ptr<fnd::Timer> timer;

private:
    std::shared_ptr<VxRecordingSaveController> self();
    // saveRecording; false when the file could not take the name (the page stays).
    bool saveRecordingAt(const std::string& name, const std::string& path, const std::string& hint);
    void stopPreview();
    void addRow(const std::shared_ptr<ui::View>& row);

    bool closed = false;
    std::shared_ptr<ui::View> playLine;
    std::shared_ptr<VxWavePlotView> wave;
    std::shared_ptr<ui::Button> playButton;
    std::shared_ptr<ui::Label> playTime;
    std::shared_ptr<ui::Label> totalTime;
    std::shared_ptr<ui::Button> save;
    std::shared_ptr<ui::TextField> nameField;
};
