#pragma once

#include "Common/Widgets/NameAndFormatDelegate.h"
#include "Common/Widgets/VxVolumeChangeDelegate.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Model/VxFileModel.h"
#include "Model/VxProjectModel.h"
#include "ScreenBase/VxBaseViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class View;
} // namespace ui
class VxAllVolumeView;
class VxExportView;
class VxFxSettingView;
class VxSeparatorFxView;
class VxSeparatorPlayViewV2;

// The stems mixer of one separated song: plays the stems together through its own engine, a
// volume fader per stem, a one-stem effect panel and the effects dialog over all stems, renders
// the mix (or one stem) into a library item or a shared file, and on leaving keeps the stems
// as a separator project or deletes them. Callers set fileModel, trackNum (and projectModel
// for a saved project) and call appendTrackFiles before the screen loads. Main thread only.
class VxSeparatorMixController : public VxBaseViewController,
                                 public VxVolumeChangeDelegate,
                                 public NameAndFormatDelegate
{
public:
    ~VxSeparatorMixController() override;
    void viewDidLoad() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;

    // Takes copies of the stems, each with its time parameters initialised.
    void appendTrackFiles(const VxFileModelList& files);
    void setupViews();
    // titleArray and realDataArray for trackNum.
    void setupStemTitles();

    void trackVolumeChanged(const std::string& title, double volume) override;
    void showTrackFx(const std::string& title) override;
    void showEffectsDialog();
    void resetAction() { resetVolumes(); }
    void resetVolumes();
    void exportAction();
    void showExportView();
    // One track with oneTrackData when set, else one track per stem of the mix.
    VxTrackList mixTracks() const;
    void startExport(const std::string& name, bool share);
    void finishExport(const std::string& name, const std::string& path, bool share,
                      std::optional<std::string> unconvertedFormat = std::nullopt);

    void makeFile(const std::string& name, const std::string& format) override;
    void shareFile(const std::string& name, const std::string& format) override;
    void saveName(const std::string&) override {}
    void closeView() override;
    // The file picker of a shared export ended: picked or cancelled.
    void documentPickerFinished(bool picked);

    void backAction() override;
    // Keeps the project as two tracks: the song, then copies of the stems of the mix.
    void fillProjectTracks(VxProjectModel& project) const;
    void discardStems();
    void closeMixer();
    void releaseAll();

    std::shared_ptr<VxSeparatorPlayViewV2> playView;
    VxFileModelPtr fileModel;
    std::optional<int64_t> trackNum;
    VxFileModelList dataArray;
    std::vector<std::string> titleArray;
    VxFileModelList realDataArray;
    std::shared_ptr<VxAudioGraphCtrl> audioGraphCtrl; // made at load unless given
    std::shared_ptr<VxExportView> exportView;
    std::optional<std::string> saveFormat;
    std::shared_ptr<VxSeparatorFxView> trackFxView;
    std::shared_ptr<VxFxSettingView> fxSettingView;
    std::shared_ptr<VxAllVolumeView> allVolumeView;
    VxFileModelPtr oneTrackData;
    VxProjectModelPtr projectModel;
    std::optional<std::string> saveToLocalDocumentFilePath;
    std::shared_ptr<ui::Label> pageTitleLabel;
    std::shared_ptr<ui::Button> exportBtn;
    std::shared_ptr<ui::View> dividerView;
    std::shared_ptr<ui::Button> resetBtn;

private:
    void after(double seconds, std::function<void(VxSeparatorMixController&)> fn);
    void makeExportButton();
    void stopEngineAndCard();
    bool fxPanelShowing() const;
    bool previewPlaying() const;
    void setupRemoteHooks();
    void presentLeavePrompt();
    void saveAndClose(const VxProjectModelPtr& project);
};
