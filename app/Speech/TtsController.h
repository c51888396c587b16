/*
 * Holds the page's state: a tree of voices, three indexes into it and the voice they lead to. A
 * tap in a row reaches languageSelected, countrySelected or speakerSelected, which move the
 * indexes, refresh the rows below and choose the voice. PLAY and Save read that voice together
 * with the text and the sliders. The controller is delegate to the text view and the sliders and
 * must be owned by a shared_ptr, because self() hands out shared pointers to it.
 */
#pragma once

#include "Common/Widgets/VxSliderParameters.h"
#include "ScreenBase/VxBaseViewController.h"
#include "Speech/SpeechVoiceModel.h"

#include "media/SpeechVoice.h"
#include "ui/text/TextView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Declaring these names is enough, since the members only hold shared_ptrs to them. Code that uses
// the objects needs the full headers.
class SpeechPlayer;
class TTSTypeView;
class VxHorizonBlockSliderView;
class VxTitleView;

namespace ui {
class Button;
class ImageView;
class Label;
class GestureRecognizer;
} // namespace ui

// The text-to-speech page: a text, a voice chosen in three rows, volume, rate and pitch;
// PLAY auditions, Save renders a CAF file into Documents and hands its path to ttsCallback
// after the page has closed. Main thread only.
class TtsController : public VxBaseViewController,
                      public ui::TextViewDelegate,
                      public VxSliderDelegate
{
public:
    // The installed voices (espeak-ng's).
    TtsController();
    // A given voice list and player (tests).
    TtsController(std::vector<media::SpeechVoice> voices, std::shared_ptr<SpeechPlayer> player);

    void viewDidLoad() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;

    std::shared_ptr<SpeechPlayer> speechPlayer;
    // orderDeviceVoices moves the current language to the front, and selectCurrentVoice searches
    // here by identifier.
    std::vector<media::SpeechVoice> deviceSpeechVoices;
    // The top level of the tree: languages hold countries, and countries hold speakers. Only the
    // speaker nodes carry an identifier.
    std::vector<SpeechVoiceModelPtr> speechVoiceModels;
    // Each index counts within the parent chosen above it, so a new language resets the other two
    // to 0 and a new country resets the speaker.
    int languageTypeIndex = 0;
    int countryTypeIndex = 0;
    int speakerTypeIndex = 0;
    std::shared_ptr<TTSTypeView> languageTypeView;
    std::shared_ptr<TTSTypeView> countryTypeView;
    std::shared_ptr<TTSTypeView> speakerTypeView;
    // Empty until a speaker has been found, and PLAY and Save refuse while it is.
    std::optional<media::SpeechVoice> currentSpeechVoice;
    // Measured with ui::characterCount, so it limits characters and not bytes.
    int maxCharacterLimit = 4500;
    // Set before a render starts writing and cleared when the file is removed. After a successful
    // Save it keeps the path for ttsCallback.
    std::optional<std::string> shareFilePath;
    std::function<void(const std::string& path)> ttsCallback;

    std::shared_ptr<VxTitleView> titleView;
    std::shared_ptr<ui::TextView> inputTextView;
    std::shared_ptr<ui::Label> placeholderLabel;
    std::shared_ptr<ui::Label> wordNumLabel;
    std::shared_ptr<ui::Button> pasteBtn;
    std::shared_ptr<ui::Button> playBtn;
    std::shared_ptr<ui::Button> exportBtn;
    std::shared_ptr<VxHorizonBlockSliderView> volumeProgressView;
    std::shared_ptr<VxHorizonBlockSliderView> speechSpeedProgressView;
    std::shared_ptr<VxHorizonBlockSliderView> intonationProgressView;

    // Actions.
    virtual void exportAction();
    virtual void trialAction();
    virtual void pasteAction();
    virtual void returnButtonTapped();
    virtual void tapSelfActionWithRecognizer(ui::GestureRecognizer& recognizer);
    void backAction() override;

    // Voice rows.
    virtual void languageSelected(int index);
    virtual void countrySelected(int index);
    virtual void speakerSelected(int index);
    virtual void selectCurrentVoice();

    // Voice catalogue.
    virtual void orderDeviceVoices();
    // Reads deviceSpeechVoices, so orderDeviceVoices must have run before it.
    virtual void buildVoiceCatalogue();
    virtual void addLanguageGroup(const std::string& display);
    virtual void addVoiceToCatalogue(const media::SpeechVoice& voice);
    virtual void dumpVoiceModel(const SpeechVoiceModel& model);

    virtual void updateWordCount();
    virtual void updatePlaceholder();
    // Expects exportAction to have checked the text and stopped the speech.
    virtual void render();
    virtual void deleteRenderedFile();

    // Text view.
    void textViewDidBeginEditing(ui::TextView&) override;
    void textViewDidEndEditing(ui::TextView&) override;
    void textViewDidChange(ui::TextView&) override;
    bool textViewShouldChange(ui::TextView&, ui::TextRange range,
                              const std::string& replacement) override;

    // Sliders: read only when an audition or a render starts.
    void sliderValueChanging(VxBaseSliderView&, double) override {}
    void sliderValueDidChange(VxBaseSliderView&, double) override {}
    void sliderWillChange(VxBaseSliderView&) override {}

private:
    void buildViews();
    void buildVoicePanel();
    // Takes its limits from the frames of the voice and slider panels, so those two are built
    // first.
    void buildTextPanel(double top, double bottom);
    void buildSliderPanel();
    void stopSpeaking();
    void dismissKeyboard();
    bool refuseWithoutVoice();
    // Both return the child list for the current indexes, or an empty list when an index is out of
    // range.
    std::vector<SpeechVoiceModelPtr> countries() const;
    std::vector<SpeechVoiceModelPtr> speakers() const;
    std::shared_ptr<TtsController> self();

    std::shared_ptr<ui::View> bgBroadcastingTypeView;
    std::shared_ptr<ui::View> bgMusicSetting;
    std::shared_ptr<ui::ImageView> textInputView;
    bool closed = false; // deferred steps and late reports do nothing after this
};
