#pragma once

#include "EditAudio/MixAudioDelegate.h"
#include "EditAudio/VxAudioEditView.h"
#include "EditAudio/VxEditToolbar.h"
#include "EditAudio/VxEditTopToolbar.h"

#include "Common/Widgets/NameAndFormatDelegate.h"
#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Common/Widgets/VxEffectsSetting.h"
#include "Common/Widgets/VxMenuDelegate.h"
#include "Document/VxEditorSession.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Model/MusicModel.h"
#include "Model/VxEditType.h"
#include "Model/VxFileModel.h"
#include "Model/VxProjectModel.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/VxBaseViewController.h"
#include "ScreenBase/VxFileSelector.h"

#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "ui/Button.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Window;
class NavigationController;
}
class AddMenuView;
class BottomMenuView;
class VxExportView;
class VxProjectNameEditView;

// The multitrack editor screen: the top bar, the canvas and the feature bar under a
// navigation bar with the export, project-settings and project-effects buttons. Other screens
// make it, present it in a navigation screen (or push it) and hand it one file or a saved
// project through openWithFile or openWithProject, before or after it has loaded. It makes the
// editor session the canvas shows and plays what the session holds. Main thread only.
class VxAudioEditController : public VxBaseViewController,
                              public OpensInEditor,
                              public MixAudioDelegate,
                              public VxCellDelegate,
                              public EffectsSettingDelegate,
                              public NameAndFormatDelegate,
                              public VxMenuDelegate,
                              public VxFileSelectortDelegate,
                              public VxEditorSessionObserver
{
public:
    ~VxAudioEditController() override;

    void viewDidLoad() override;
    void setBackButton(std::shared_ptr<ui::Image> image) override;
    // Leaves the editor: an empty new project at once, a saved one saved, any other after the
    // leave dialog (Save & Exit, Discard, Cancel).
    void backAction() override;

    // Top strip, feature bar, top bar and canvas.
    void setupViews();
    // A new project with the file as the only clip of track 1 at second 0, once the canvas
    // exists; then the guide, once per installation.
    void openWithFile(const VxFileModelPtr& file) override;
    // The saved project's lanes, 0.3 s later.
    void openWithProject(const VxProjectModelPtr& project) override;
    // Presents the edit guide the first time only.
    void showEditGuideOnce();
    // Releases what the screen built; runs when the screen has been dismissed.
    void resetEditor();

    // Start 0 and end at the duration of the clip's file.
    static void resetClipTimes(VxFileModel& clip);
    // Counts the openings; the rating prompt at the second.
    void countEditorOpening();
    // "ShowAdViewNotification" once three days have passed since the installation.
    void postAdNotificationIfDue();
    // The window the screen is in while the application is active, else none.
    ui::Window* foregroundActiveScene();

    // Playback.
    // Starts the project from the play line (from 0 when the line is at the end), or stops it.
    void togglePlay();
    // Stops the engine and the play timer and deselects the play button.
    void stopPlayback(bool keepNowPlaying) override;
    // Stops playback and every preview of the editor.
    void stopAllPlay();
    // Restarts a running playback from the play line.
    void refreshPlayback();
    // The play timer runs.
    bool isPlaying() const;
    // The play timer's tick: the progress on a later turn.
    void forTimer();
    // Moves the line and the labels to the position; at the end, stops or repeats.
    void updatePlayProgress();
    // Seconds since the last start, added to its position, to two decimals.
    double currentPlaySecond();
    void showPlayProgress(double position, double total);
    void finishPlayback(double total);
    void replayFromStart(double position, double total);
    // The end of the last clip: posOnTrack + (endTime - startTime) / rate over the clips with a
    // position, times and a positive rate; 0 without any.
    static double tracksEndTime(const VxTrackList& tracks)
    {
        return VxEditorSession::tracksEndTime(tracks);
    }
    // Text shown when the project could not be played.
    static constexpr const char* playFailedHint = "播放失败";

    // MixAudioDelegate: the add menu; saving now, or the name dialog for an unnamed project.
    void showAddMenu() override;
    void saveProject() override;
    // VxCellDelegate of the two bars: a feature (VxEditType) or a top-bar tag, run 0.1 s
    // later.
    void transfer(const std::any& event) override;
    // An action code of the top bar or the zoom buttons, run 0.1 s later.
    void transferEditFunc(const std::any& event) override;
    // The feature bar's commands: split, delete, copy, cut, paste, insert, effects and the clip
    // value and file edits; others do nothing.
    void runEditCommand(VxEditType type);
    // Fade, speed, noise reduction, reversal, volume and pan of the focused clip.
    void runClipValueCommand(VxEditType type);
    // Undo, redo, zoom in and out, repeat and play; other codes do nothing here.
    void runToolbarAction(int64_t tag);
    // The zoom buttons' action: hands their tag on.
    void buttonAction(ui::Button& button);
    // Over the canvas's right edge above the feature bar, made on first use.
    const std::shared_ptr<ui::Button>& zoomInBtn();
    const std::shared_ptr<ui::Button>& zoomOutBtn();
    // The clipboard: one copy of a clip, kept until the editor goes.
    void copyFocusedClip();
    void cutFocusedClip();
    void deleteFocusedClip();
    void pasteClipboard();

    // The reverb-scene sheet for a track, or every track (-1).
    void showEffectsSetting(int64_t trackIndex);
    // EffectsSettingDelegate: the scene goes into the clips, playback refreshes and the
    // project is autosaved.
    void sceneChecked(int64_t scene) override;
    void closeEffectsSetting() override;
    // Copies the rows into the project and writes the autosave archive.
    void saveAfterEffects();

    // VxEditorSessionObserver: what the session changes is heard at once while playing; a
    // replayed command restarts the playback.
    void soloMuteChanged() override;
    void clipVolumeChanged(size_t k, const VxFileModel& clip) override;
    void clipPanChanged(size_t k, const VxFileModel& clip) override;
    void commandReplayed(const VxEditCmd& cmd) override;

    // Navigation-bar buttons: the export dialog, the project menu.
    void saveAction();
    void settingAction();
    // The effects dialog for every track.
    void projectFxAction();

    const std::shared_ptr<ui::View>& topBlankView();
    const std::shared_ptr<ui::Button>& saveBtn();
    const std::shared_ptr<ui::Button>& projectBtn();
    const std::shared_ptr<ui::Button>& projectFxBtn();

    static constexpr const char* libraryStopPlayNotification = "VxLibraryStopPlayNotification";
    static constexpr const char* showAdViewNotification = "ShowAdViewNotification";
    static constexpr double adDelaySeconds = 259200;

    // The document edited, made with the canvas that shows it.
    std::shared_ptr<VxEditorSession> editorSession;
    std::shared_ptr<VxAudioEditView> mixEditView;
    std::shared_ptr<VxEditToolbar> editToolbar;
    std::shared_ptr<VxEditTopToolbar> editTopToolbar;
    std::shared_ptr<fnd::Timer> timer;
    VxProjectModelPtr projectModel;
    std::shared_ptr<VxAudioGraphCtrl> audioGraphCtrl;
    VxFileModelPtr clipBoard;
    double currentTimeOfPlay = 0;
    double startPlayTime = fnd::nowSeconds(); // seconds since 1970
    std::optional<std::string> saveFormat;
    bool isAppendTrack = true;
    std::optional<int64_t> currentTrackIndex;
    std::optional<double> allTracksMaxSecond;
    std::optional<std::vector<VxProjectModelPtr>> allProjectArray;
    std::shared_ptr<VxEffectsSetting> effectsSetting;

    // Saving, naming and leaving (VxAudioEditControllerSaving.cpp).
    // Handlers of the leave dialog and of the rename alert.
    void saveAndLeave(const std::string& name);
    void discardAndLeave();
    void askProjectName();
    void renameProject(const std::string& name);
    // The leave dialog, titled `title`, with `text` in its field.
    void presentLeaveDialog(const std::string& title, const std::string& text);
    // Clears the now-playing information, stops observing, pops and dismisses the screen.
    void leaveEditor(bool postReload);
    // Writes the project into the project list; on failure a hint, and the autosave stays.
    bool writeProject();
    std::shared_ptr<BottomMenuView> makeProjectSettingMenu();
    // VxMenuDelegate of the project menu (47 to 99) and of the import menu (30 to 46).
    void menuItemSelected(int64_t code, const std::string& title) override;
    // NameAndFormatDelegate of the export dialog and of the name dialog.
    void makeFile(const std::string& name, const std::string& format) override;
    void shareFile(const std::string& name, const std::string& format) override;
    void saveName(const std::string& name) override;
    void closeView() override;
    std::shared_ptr<BottomMenuView> projectSettingMenu;
    std::shared_ptr<VxProjectNameEditView> projectNameEditView;

    // Export (VxAudioEditControllerExport.cpp).
    void showExportView();
    // The loading overlay, then 0.1 s later the render and the conversion.
    void startExport(const std::string& name, bool share);
    void finishExport(const std::string& name, const std::string& path, bool share);
    // The share row of the project menu: the mix as MP3, shared.
    void shareMix();
    // The save-to-files copy of a shared mix ended (picked or cancelled): the file goes.
    void documentPickerFinished(bool picked);
    std::shared_ptr<VxExportView> exportEditView;
    std::optional<std::string> saveToLocalDocumentFilePath;

    // Adding material (VxAudioEditControllerAdding.cpp).
    void addMenuClicked(Add_Menu_Code code);
    // A source of the import menu (30 to 46).
    void importSourceClicked(int64_t code);
    // At the play line on a new lane, with the times reset and the autosave.
    void appendPickedFile(const VxFileModelPtr& file);
    static void resetFileTimes(VxFileModel& file) { resetClipTimes(file); }
    void appendSpeechFile(const std::string& path);
    void appendSoundTrack(const MusicModelPtr& music);
    // Observers of "AudioMixAppendFileNotification" and "VxEffectsSoundsAddedNotification".
    void audioMixAppendFileFinish(const VxFileModelPtr& file);
    void effectsSoundsAdded(const MusicModelPtr& music);
    // A library sound: from Documents when fetched before, else downloaded first.
    void addLibrarySound(const MusicModelPtr& music);
    // "EffectsSounds_" + Optional(id) or nil + "." + the address path's extension.
    static std::string librarySoundName(const MusicModel& music);
    void fileSelected(const VxFileModelPtr& file) override;
    void multiFileSelected(const VxFileModelList& files) override;
    void observeIncomingMaterial();
    std::shared_ptr<AddMenuView> addMenuView;
    std::shared_ptr<VxFileSelector> fileSelector;
    std::shared_ptr<ui::NavigationController> effectsSoundsNavigationController;
    static constexpr const char* appendFileNotification = "AudioMixAppendFileNotification";
    static constexpr const char* effectsSoundsAddedNotification =
        "VxEffectsSoundsAddedNotification";
    static constexpr const char* reloadProjectNotification = "VxReloadProjectNotification";

private:
    // While the project plays: fn on each of the engine's copies of the clip of row k that is
    // heard (the clip's index, not muted), with the copy's nodes (null when it has none).
    void forPlayingCopies(size_t k, const VxFileModel& clip,
                          const std::function<void(VxFileModel& copy, const ClipNodes* nodes)>& fn);
    // The base screen's remote-control and now-playing hooks, holding the screen weakly.
    void installPlayBarHooks();
    // Starts the engine from `second`; on failure stops and tells the user.
    bool startEngine(double second);
    // Moves the play line in the 0.3 s ease-out glide.
    void glidePlayLine(double second);
    void openFileNow(const VxFileModelPtr& file);
    void openProjectNow();
    std::shared_ptr<VxAudioEditController> self();
    // Runs fn on the main queue after the delay while the screen lives.
    void after(double seconds, std::function<void(VxAudioEditController&)> fn);

    std::shared_ptr<ui::View> topBlank;
    std::shared_ptr<ui::Button> exportButton;
    std::shared_ptr<ui::Button> settingButton;
    std::shared_ptr<ui::Button> fxButton;
    std::shared_ptr<ui::Button> zoomIn;
    std::shared_ptr<ui::Button> zoomOut;
    std::vector<fnd::NotificationCenter::Token> observers;
};
