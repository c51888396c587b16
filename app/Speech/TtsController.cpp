/*
 * Builds the text-to-speech page and runs its two outputs, an audition and a render into a file.
 * viewDidLoad lays out the panels, sorts the device voices into a tree of language, country and
 * speaker, and shows one level of it in each of three rows. A tap in a row moves an index, refills
 * the rows below and ends in selectCurrentVoice, which sets currentSpeechVoice. PLAY and Save
 * check the text and that voice, stop running speech and start after a short delay on the main
 * queue. Deferred steps hold the controller weakly and test closed, so they do nothing once the
 * page is done.
 */
#include "Speech/TtsController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxComponentUtils.h"
#include "Common/Widgets/VxHorizonBlockSliderView.h"
#include "Common/Widgets/VxTitleView.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Speech/SpeechPlayer.h"
#include "Speech/TTSTypeView.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "media/SpeechEngine.h"
#include "ui/Button.h"
#include "ui/Clipboard.h"
#include "ui/Deferred.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/Text.h"
#include "ui/dialogs/StatusHud.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/text/CharacterCount.h"
#include "ui/text/InputAccessoryBar.h"

#include <filesystem>

using ui::Rect;

namespace {

// UserDefaults key under which selectCurrentVoice stores the identifier of the chosen voice.
constexpr const char* kVoiceKey = "current_speech_voice";
constexpr const char* kEmptyText = "Please enter the content to be converted";
// A voice is needed for PLAY and Save; a language without voices leaves none.
constexpr const char* kNoVoice = "Choose a voice first";
constexpr const char* kRenderFailed = "The speech could not be saved";
// Seconds between stopSpeaking and the new speech or render. The wait is a deferred block on the
// main queue, so the button's action returns first.
constexpr double kStartDelay = 0.2;
// The three rows start at y 0, 50 and 100, and the two separator lines lie at 50 and 100.
constexpr double kRowHeight = 50;

ui::Font mediumFont(double size)
{
    return ui::Font::named("PingFangSC-Medium", size);
}

std::shared_ptr<ui::Label> makeLabel(const Rect& frame, const std::string& text, double size)
{
    auto l = ui::make<ui::Label>(frame);
    l->setFont(mediumFont(size));
    l->setTextColor(ui::Color::white());
    l->setText(text);
    return l;
}

// Log form of an optional text: an empty text prints with its quotes and an absent one as nil, so
// the two can be told apart in the dump.
std::string printed(const std::optional<std::string>& v)
{
    return v ? "Optional(\"" + *v + "\")" : "nil";
}

} // namespace

TtsController::TtsController()
    : TtsController(media::SpeechEngine::shared()->voices(), SpeechPlayer::make())
{
}

TtsController::TtsController(std::vector<media::SpeechVoice> voices,
                             std::shared_ptr<SpeechPlayer> player)
    : speechPlayer(std::move(player)), deviceSpeechVoices(std::move(voices))
{
}

// shared_from_this needs an owning shared_ptr, so this works only once the controller is held by
// one. Called from a constructor it would throw std::bad_weak_ptr.
std::shared_ptr<TtsController> TtsController::self()
{
    return std::static_pointer_cast<TtsController>(shared_from_this());
}

// The order matters. buildViews makes the panel that holds the rows and also reorders the device
// voices, the catalogue is then built from that order, and the rows are made from the catalogue.
void TtsController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    VxAudioGraphPlayer::shared().stop();
    buildViews();
    // The closures below are kept by views and rows that the controller itself owns. A strong
    // pointer in them would form a cycle and keep the page alive after it closes.
    std::weak_ptr<TtsController> weak = self();
    view().addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto s = weak.lock()) s->tapSelfActionWithRecognizer(g);
        }));
    VxAnalyseTools::eventTrace("tts_page_enter");
    buildVoiceCatalogue();

    const double w = bgBroadcastingTypeView->frame().width();
    languageTypeView =
        ui::make<TTSTypeView>("Language", speechVoiceModels, Rect(0, 0, w, kRowHeight));
    // countries() and speakers() read the indexes, which are 0 by default, so the rows open on the
    // first language, its first country and that country's speakers.
    countryTypeView =
        ui::make<TTSTypeView>("Country", countries(), Rect(0, kRowHeight, w, kRowHeight));
    speakerTypeView =
        ui::make<TTSTypeView>("Speaker", speakers(), Rect(0, 2 * kRowHeight, w, kRowHeight));
    for (auto& row : {languageTypeView, countryTypeView, speakerTypeView})
        bgBroadcastingTypeView->addSubview(row);
    for (double y : {kRowHeight, 2 * kRowHeight}) {
        auto line = ui::make<ui::View>(Rect(0, y, w, 0.5));
        line->setBackgroundColor(ui::Color::white().withAlpha(0.1));
        bgBroadcastingTypeView->addSubview(line);
    }
    // Gives currentSpeechVoice its opening value, so PLAY and Save work without a tap in the rows.
    // If the first language has no speaker, it stays empty and both refuse.
    selectCurrentVoice();

    languageTypeView->typeSelected = [weak](int i) {
        if (auto s = weak.lock()) s->languageSelected(i);
    };
    countryTypeView->typeSelected = [weak](int i) {
        if (auto s = weak.lock()) s->countrySelected(i);
    };
    speakerTypeView->typeSelected = [weak](int i) {
        if (auto s = weak.lock()) s->speakerSelected(i);
    };
}

void TtsController::applyTheme(const std::string&, const std::string&)
{
    view().setBackgroundColor(ui::Color::fromHex("#242424").value_or(ui::Color::black()));
}

// --- Layout

void TtsController::buildViews()
{
    const double W = view().frame().width();
    const double H = view().frame().height();
    const double S = statusBarHeight();
    view().setBackgroundColor(ui::Color::fromHex("#242424").value_or(ui::Color::black()));
    auto bg = ui::make<ui::ImageView>(Rect(0, S, W, H));
    bg->setImage(ui::Image::named("ai_tts_bg"));
    view().addSubview(bg);

    titleView =
        ui::make<VxTitleView>(Rect(0, S, W, 50), std::string("Text To Speech"), weak_from_this());
    titleView->setBackgroundColor(ui::Color::fromHex("#242424").value_or(ui::Color::black()));
    titleView->titleLabel().setTextColor(ui::Color::white());
    std::weak_ptr<TtsController> weak = self();
    titleView->backClicked = [weak] {
        if (auto s = weak.lock()) s->backAction();
    };
    view().addSubview(titleView);
    // Centred in the title bar of height 50: y is (50 - 30) / 2 = 10. With W = 375, x is 294 and
    // the right edge 359, which leaves the margin of 16.
    exportBtn = ui::make<ui::Button>(Rect(W - 16 - 65, (50 - 30) / 2.0, 65, 30));
    exportBtn->setBackgroundColor(ui::Color::fromHex("#CDF4FB").value_or(ui::Color::white()));
    exportBtn->layer().setCornerRadius(6);
    exportBtn->setTitle(std::string("Save"));
    exportBtn->setTitleColor(ui::Color::fromHex("#2A3854"));
    exportBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto s = weak.lock()) s->exportAction();
    });
    titleView->addSubview(exportBtn);

    // The voice panel hangs from the title bar and the slider panel is placed from the bottom
    // edge. The text panel gets the space between, so it must be built after both, as it reads
    // their frames. With a status bar of 44 and H = 812 it runs from 44 + 50 + 160 + 16 = 270 to
    // 812 - 352 - 16 = 444.
    buildVoicePanel();
    buildSliderPanel();
    buildTextPanel(bgBroadcastingTypeView->frame().maxY() + 16, bgMusicSetting->frame().y() - 16);

    playBtn = ui::make<ui::Button>(Rect(16, H - 50 - 52, W - 32, 52));
    playBtn->setBackgroundColor(ui::Color::fromHex("#D5F3FB").value_or(ui::Color::white()));
    playBtn->layer().setCornerRadius(8);
    playBtn->setTitle(std::string("PLAY"));
    playBtn->setTitleColor(ui::Color::fromHex("#0E0E0E"));
    playBtn->titleLabel().setFont(mediumFont(18));
    playBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto s = weak.lock()) s->trialAction();
    });
    view().addSubview(playBtn);
}

void TtsController::buildVoicePanel()
{
    const double W = view().frame().width();
    // Three rows of 50 fill 150 of the 160, which leaves 10 above the rounded bottom corners.
    bgBroadcastingTypeView = ui::make<ui::View>(Rect(0, titleView->frame().maxY(), W, 160));
    bgBroadcastingTypeView->setBackgroundColor(
        ui::Color::fromHex("#242424").value_or(ui::Color::black()));
    bgBroadcastingTypeView->layer().setCornerRadius(29);
    bgBroadcastingTypeView->layer().setMaskedCorners(ui::CornerBottomLeft | ui::CornerBottomRight);
    view().addSubview(bgBroadcastingTypeView);
    // Has to happen before buildVoiceCatalogue, which files the voices in list order and so
    // decides which country and speaker come first.
    orderDeviceVoices();
}

void TtsController::buildSliderPanel()
{
    const double W = view().frame().width();
    const double H = view().frame().height();
    bgMusicSetting = ui::make<ui::View>(Rect(16, H - 352, W - 32, 140));
    bgMusicSetting->setBackgroundColor(ui::Color::fromHex("#212026").value_or(ui::Color::black()));
    bgMusicSetting->layer().setCornerRadius(8);
    view().addSubview(bgMusicSetting);
    const double pw = bgMusicSetting->frame().width();
    // One width for all three labels, so the left icons start at the same x in each row.
    const double labelWidth = ui::measureText(ui::localizedText("Volume"), mediumFont(12)).width;

    // One slider line. The slider field points at the member that receives the finished view, so a
    // single loop can fill three different members.
    struct Row
    {
        const char* title;
        double min, max, def;
        const char* leftIcon;
        const char* rightIcon;
        std::shared_ptr<VxHorizonBlockSliderView>* slider;
    };
    // Rate has to stay ahead of Pitch, because the loop keeps the width of the Rate slider and
    // gives it to Pitch.
    const Row rows[] = {
        {"Volume", 0, 1, 1, "tts_volume_min_icon", "tts_volume_max_icon", &volumeProgressView},
        {"Rate", 0, 1, 1, "tts_rate_min_icon", "tts_rate_max_icon", &speechSpeedProgressView},
        {"Pitch", 0.5, 2, 1, "tts_pitch_min_icon", "tts_pitch_max_icon", &intonationProgressView},
    };
    std::weak_ptr<VxSliderDelegate> delegate = std::static_pointer_cast<VxSliderDelegate>(self());
    double y = 16;
    double rateWidth = 0;
    for (const Row& r : rows) {
        auto label = makeLabel(Rect(10, y, labelWidth, 20), r.title, 12);
        bgMusicSetting->addSubview(label);
        auto left = ui::make<ui::ImageView>(Rect());
        left->setImage(ui::Image::named(r.leftIcon));
        auto right = ui::make<ui::ImageView>(Rect());
        right->setImage(ui::Image::named(r.rightIcon));
        // An icon whose image is missing gets a zero size. It then takes no room and the slider
        // grows into its place.
        ui::Size ls = left->image() ? left->image()->size() : ui::Size();
        ui::Size rs = right->image() ? right->image()->size() : ui::Size();
        left->setFrame(Rect(label->frame().maxX() + 8, label->frame().midY() - ls.height / 2,
                            ls.width, ls.height));
        right->setFrame(
            Rect(pw - 16 - rs.width, label->frame().midY() - rs.height / 2, rs.width, rs.height));
        bgMusicSetting->addSubview(left);
        bgMusicSetting->addSubview(right);

        auto params = makeSliderParameters(delegate, r.min, r.max, r.def);
        params->sliderBlockImageName = "slider_block_white";
        params->sliderBlockColorStr = "#171717";
        params->bgColorStr = "#FFFFFF";
        params->maskColorStr = "#38393E";
        params->slideBlockWidth = 30;
        params->sectionName = "pan";
        double x = left->frame().maxX() + 6;
        // The slider fills the space between the icons with a gap of 6 on each side. With pw =
        // 343, a label width of 40 and icons 16 wide, the left icon ends at 74, x is 80, the right
        // icon starts at 311 and the width is 311 - 6 - 80 = 225.
        Rect f(x, label->frame().y() - 6, right->frame().x() - 6 - x, 30);
        // Pitch takes its width from the Rate row, so the two sliders are equally long even if
        // their right icons differ. It is centred on its own left icon: 15 is half of the height
        // 30.
        if (r.slider == &intonationProgressView)
            f = Rect(x, left->frame().midY() - 15, rateWidth, 30);
        else if (r.slider == &speechSpeedProgressView)
            rateWidth = f.width();
        *r.slider = ui::make<VxHorizonBlockSliderView>(f, params);
        bgMusicSetting->addSubview(*r.slider);
        // The label height of 20 plus 20 puts the rows at y 16, 56 and 96. The last label ends at
        // 116, inside the panel's 140.
        y = label->frame().maxY() + 20;
    }
}

// top and bottom are positions in the page's view, while the frames of the children below are
// relative to the panel itself.
void TtsController::buildTextPanel(double top, double bottom)
{
    const double W = view().frame().width();
    textInputView = ui::make<ui::ImageView>(Rect(16, top, W - 32, bottom - top));
    textInputView->setImage(ui::Image::named("tts_text_bg"));
    textInputView->setUserInteractionEnabled(true);
    view().addSubview(textInputView);
    const double pw = textInputView->frame().width();
    const double ph = textInputView->frame().height();

    pasteBtn =
        VxComponentUtils::makeIconTextButton(std::string("tts_paste_bg"), "paste_icon", "Paste",
                                             Rect(pw - 12 - 46, ph - 12 - 18, 46, 18));
    std::weak_ptr<TtsController> weak = self();
    pasteBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto s = weak.lock()) s->pasteAction();
    });

    // The height is the paste button's top less 12, so the text ends where the button begins. With
    // ph = 174 the button starts at 144 and the text view runs from 12 to 144.
    inputTextView = ui::make<ui::TextView>(Rect(12, 12, pw - 24, pasteBtn->frame().y() - 12));
    inputTextView->setFont(mediumFont(12));
    inputTextView->setTextColor(ui::Color::white());
    inputTextView->setBackgroundColor(ui::Color::clear());
    inputTextView->layer().setCornerRadius(7);
    inputTextView->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self()));
    inputTextView->inputAccessoryView = ui::make<ui::InputAccessoryBar>("Done", [weak] {
        if (auto s = weak.lock()) s->returnButtonTapped();
    });
    textInputView->addSubview(inputTextView);

    const Rect tv = inputTextView->frame();
    // The height is 0 for now. It is set further down, once the text is known and sizeThatFits can
    // measure it for this width.
    placeholderLabel = makeLabel(Rect(tv.x() + 6, tv.y() + 8, tv.width(), 0), "", 12);
    placeholderLabel->setNumberOfLines(10);
    std::string placeholder = ui::localizedText("Tts_Placeholder");
    // A localized text under 30 characters is not accepted as a placeholder. The bare key, for
    // example, has 15 characters and would be replaced by this built-in text.
    if (ui::characterCount(placeholder) < 30)
        placeholder = "1. Enter or paste text, and then click the bottom button to merge the "
                      "voice.\n2. Punctuation marks can effectively control the duration of "
                      "speech pauses, allowing for multiple consecutive periods.";
    placeholderLabel->setText(placeholder);
    // The label lies on top of the text view, so it must not take touches or a tap on it would not
    // reach the text.
    placeholderLabel->setUserInteractionEnabled(false);
    ui::Size fit = placeholderLabel->sizeThatFits(ui::Size{tv.width(), 10000});
    placeholderLabel->setFrame(Rect(tv.x() + 6, tv.y() + 8, tv.width(), fit.height));
    textInputView->addSubview(placeholderLabel);

    // This opening text has to agree with what updateWordCount writes for an empty text, so it
    // must change together with the default of maxCharacterLimit.
    wordNumLabel = makeLabel(Rect(12, ph - 12 - 16, 100, 16), "0/4500", 10);
    textInputView->addSubview(wordNumLabel);
    textInputView->addSubview(pasteBtn);
}

// --- Voice catalogue

void TtsController::orderDeviceVoices()
{
    const std::string code = media::currentLanguageCode();
    std::vector<media::SpeechVoice> matching;
    // Walking from the end keeps the indexes still to come valid after an erase, and an empty list
    // ends the loop at once. The matches come out in reverse: for the code en-US, the list A
    // en-US, B de-DE, C en-US becomes C, A, B. The voices of other languages keep their order.
    for (size_t i = deviceSpeechVoices.size(); i-- > 0;) {
        if (deviceSpeechVoices[i].language != code) continue;
        matching.push_back(deviceSpeechVoices[i]);
        deviceSpeechVoices.erase(deviceSpeechVoices.begin() + static_cast<long>(i));
    }
    deviceSpeechVoices.insert(deviceSpeechVoices.begin(), matching.begin(), matching.end());
}

void TtsController::buildVoiceCatalogue()
{
    // These nine groups lead the language row in this order, with or without a voice on the
    // device; other languages follow as their voices are met. A group left without voices gives
    // empty country and speaker rows. The list is not cleared first, so the catalogue is to be
    // built once.
    for (const char* key : {"en", "de", "es", "pt", "zh", "ja", "fr", "it", "fi"})
        addLanguageGroup(ui::localizedText(key));
    for (const auto& v : deviceSpeechVoices)
        addVoiceToCatalogue(v);
    for (const auto& group : speechVoiceModels)
        dumpVoiceModel(*group);
}

// Only the display text is set on a language node. addVoiceToCatalogue finds the group again by
// that text, so it must be the localized form and not the code.
void TtsController::addLanguageGroup(const std::string& display)
{
    auto group = std::make_shared<SpeechVoiceModel>();
    group->languageDisplay = display;
    speechVoiceModels.push_back(group);
}

// Files one voice under its language and country and creates whichever of the two levels is
// missing.
void TtsController::addVoiceToCatalogue(const media::SpeechVoice& voice)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Splits at each hyphen and drops empty pieces. For en-US the first turn takes en and sets
    // start to 3, the second takes US and sets start to 6, which is past the size of 5 and ends
    // the loop.
    while (start <= voice.language.size()) {
        size_t end = voice.language.find('-', start);
        if (end == std::string::npos) end = voice.language.size();
        if (end > start) pieces.push_back(voice.language.substr(start, end - start));
        start = end + 1;
    }
    // Only a language with a country can be placed in the tree. A plain en gives one piece and
    // zh-Hans-CN gives three, so such voices are left out of the rows.
    if (pieces.size() != 2) return;
    const std::string L = ui::localizedText(pieces[0]);
    const std::string C = ui::localizedText(pieces[1]);
    // The comparison is on the localized text, so two codes that are shown with the same text
    // share one group.
    auto group = std::find_if(speechVoiceModels.begin(), speechVoiceModels.end(),
                              [&](const auto& g) { return g->languageDisplay == L; });
    // Adding to the vector can move its storage and invalidate the iterator, so it is taken again
    // from the new end.
    if (group == speechVoiceModels.end()) {
        addLanguageGroup(L);
        group = speechVoiceModels.end() - 1;
    }
    auto& countryList = (*group)->subSpeechVoiceModelList;
    auto country = std::find_if(countryList.begin(), countryList.end(),
                                [&](const auto& c) { return c->country == C; });
    // The same pattern one level down. countryList is a reference into the group, so the new
    // country lands in the tree itself.
    if (country == countryList.end()) {
        auto c = std::make_shared<SpeechVoiceModel>();
        c->country = C;
        countryList.push_back(c);
        country = countryList.end() - 1;
    }
    // The leaf repeats the language and country texts. Its identifier is what links it back to the
    // device voice in selectCurrentVoice.
    auto speaker = std::make_shared<SpeechVoiceModel>();
    speaker->languageDisplay = L;
    speaker->country = C;
    speaker->speaker = voice.name;
    speaker->identifierUsed = voice.identifier;
    (*country)->subSpeechVoiceModelList.push_back(speaker);
}

// Logs the node and then its children, depth first. The recursion ends at the speakers, whose own
// lists are empty, so it goes three levels deep.
void TtsController::dumpVoiceModel(const SpeechVoiceModel& m)
{
    fnd::log("languageDisplay=" + printed(m.languageDisplay) + ", country=" + printed(m.country) +
             ", speaker=" + printed(m.speaker) + ", identifierUsed=" + printed(m.identifierUsed));
    for (const auto& sub : m.subSpeechVoiceModelList)
        dumpVoiceModel(*sub);
}

// The result is a copy of the list, but its pointers lead to the same nodes as the tree. An index
// out of range gives an empty list, which the callers treat as a row without entries.
std::vector<SpeechVoiceModelPtr> TtsController::countries() const
{
    if (languageTypeIndex < 0 || languageTypeIndex >= static_cast<int>(speechVoiceModels.size()))
        return {};
    return speechVoiceModels[languageTypeIndex]->subSpeechVoiceModelList;
}

// Builds on countries(), so an invalid language index also ends here as an empty list.
std::vector<SpeechVoiceModelPtr> TtsController::speakers() const
{
    auto list = countries();
    if (countryTypeIndex < 0 || countryTypeIndex >= static_cast<int>(list.size())) return {};
    return list[countryTypeIndex]->subSpeechVoiceModelList;
}

// --- Voice rows

void TtsController::selectCurrentVoice()
{
    auto list = speakers();
    if (speakerTypeIndex < 0 || speakerTypeIndex >= static_cast<int>(list.size())) {
        // A language without voices: the previous voice stays.
        fnd::log("identifier=");
        return;
    }
    const std::string id = list[speakerTypeIndex]->identifierUsed.value_or("");
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString(kVoiceKey, id);
    (void)defaults.synchronize();
    fnd::log("identifier=" + id);
    // The catalogue leaf is no playable voice, so the device voice is looked up by its identifier.
    // Without a match the previous voice stays.
    auto it = std::find_if(deviceSpeechVoices.begin(), deviceSpeechVoices.end(),
                           [&](const auto& v) { return v.identifier == id; });
    if (it != deviceSpeechVoices.end()) currentSpeechVoice = *it;
}

// The indexes are set first because countries() and speakers() read them. Each lower row then gets
// its new models before it is cleared and rebuilt, and the voice is chosen last, from the final
// indexes.
void TtsController::languageSelected(int index)
{
    dismissKeyboard();
    // Without this return, a second tap on the chosen language would throw the country and speaker
    // back to the first entries.
    if (index == languageTypeIndex) return;
    languageTypeIndex = index;
    countryTypeIndex = 0;
    speakerTypeIndex = 0;
    countryTypeView->speechVoiceModels = countries();
    countryTypeView->clearItems();
    countryTypeView->buildItems();
    speakerTypeView->speechVoiceModels = speakers();
    speakerTypeView->clearItems();
    speakerTypeView->buildItems();
    selectCurrentVoice();
}

// Works like languageSelected one level down: the language stays, so only the speaker row is
// refilled and its index reset.
void TtsController::countrySelected(int index)
{
    dismissKeyboard();
    if (index == countryTypeIndex) return;
    countryTypeIndex = index;
    speakerTypeIndex = 0;
    speakerTypeView->speechVoiceModels = speakers();
    speakerTypeView->clearItems();
    speakerTypeView->buildItems();
    selectCurrentVoice();
}

// No row depends on the speaker, so only the voice changes.
void TtsController::speakerSelected(int index)
{
    dismissKeyboard();
    if (index == speakerTypeIndex) return;
    speakerTypeIndex = index;
    selectCurrentVoice();
}

// --- Text

bool TtsController::textViewShouldChange(ui::TextView& tv, ui::TextRange range,
                                         const std::string& replacement)
{
    // A deletion passes without a count, so a text already at the limit can still be shortened.
    if (replacement.empty() || tv.text().empty()) return true;
    const size_t now = ui::characterCount(tv.text());
    const size_t added = ui::characterCount(replacement);
    const size_t removed = ui::characterCount(tv.text(), range);
    // The replaced characters are added on the right, since subtracting unsigned counts could
    // wrap. With 4490 characters, 10 of them selected, a paste of 20 fits, as 4510 <= 4510, and
    // one of 21 does not.
    return now + added <= static_cast<size_t>(maxCharacterLimit) + removed;
}

void TtsController::textViewDidBeginEditing(ui::TextView&)
{
    updatePlaceholder();
}

void TtsController::textViewDidEndEditing(ui::TextView&)
{
    updatePlaceholder();
}

void TtsController::textViewDidChange(ui::TextView&)
{
    updatePlaceholder();
    updateWordCount();
}

// Uses the same characterCount as the limit check, so the number shown and the number tested agree
// for text with multi-byte characters.
void TtsController::updateWordCount()
{
    wordNumLabel->setText(std::to_string(ui::characterCount(inputTextView->text())) + "/" +
                          std::to_string(maxCharacterLimit));
}

void TtsController::updatePlaceholder()
{
    placeholderLabel->setHidden(!inputTextView->text().empty());
}

// The clipboard text replaces the whole content and is not inserted at the cursor. The placeholder
// and the counter are brought up to date here directly.
void TtsController::pasteAction()
{
    dismissKeyboard();
    inputTextView->setText(ui::Clipboard::text());
    updatePlaceholder();
    updateWordCount();
}

void TtsController::returnButtonTapped()
{
    dismissKeyboard();
}

void TtsController::tapSelfActionWithRecognizer(ui::GestureRecognizer&)
{
    dismissKeyboard();
}

// Called from the row, paste, Save, Done and tap handlers. The null test covers a call made before
// buildTextPanel has created the text view.
void TtsController::dismissKeyboard()
{
    if (inputTextView && inputTextView->isEditing()) (void)inputTextView->resignFirstResponder();
}

// --- PLAY, Save, Back

void TtsController::stopSpeaking()
{
    // Nothing is touched while the synthesizer is idle. Otherwise the synthesizer, the player's
    // timer and the audio graph are stopped together, so the next start finds none of them
    // running.
    if (speechPlayer->speechSynthesizer->isSpeaking()) {
        speechPlayer->speechSynthesizer->stopSpeaking();
        if (speechPlayer->timer) speechPlayer->timer->invalidate();
        speechPlayer->timer = nullptr;
        VxAudioGraphPlayer::shared().stop();
    }
}

// A true result means the caller must return; the user has then already seen the message.
bool TtsController::refuseWithoutVoice()
{
    if (currentSpeechVoice) return false;
    ui::StatusHud::showError(ui::localizedText(kNoVoice));
    return true;
}

void TtsController::trialAction()
{
    if (inputTextView->text().empty()) {
        ui::StatusHud::showError(ui::localizedText(kEmptyText));
        return;
    }
    // The checks come before stopSpeaking, so a refused tap leaves a running audition alone.
    if (refuseWithoutVoice()) return;
    stopSpeaking();
    std::weak_ptr<TtsController> weak = self();
    fnd::mainQueue().asyncAfter(kStartDelay, [weak] {
        auto s = weak.lock();
        // The page can close during the delay, so the conditions are tested again. The text, the
        // voice and the slider values are read only now, and a change made within the 0.2 seconds
        // still counts.
        if (!s || s->closed || !s->currentSpeechVoice) return;
        s->speechPlayer->speak(
            s->inputTextView->text(), *s->currentSpeechVoice,
            [](bool ok, const std::string& message) {
                fnd::log(std::string("speechPlayer.play status=") + (ok ? "true" : "false") +
                         ", message=" + message);
                VxAudioGraphPlayer::shared().stop();
            },
            static_cast<float>(s->speechSpeedProgressView->currentValue()),
            static_cast<float>(s->intonationProgressView->currentValue()),
            static_cast<float>(s->volumeProgressView->currentValue()), 999999999.0);
    });
}

void TtsController::exportAction()
{
    dismissKeyboard();
    if (inputTextView->text().empty()) {
        ui::StatusHud::showError(ui::localizedText(kEmptyText));
        return;
    }
    if (refuseWithoutVoice()) return;
    stopSpeaking();
    // The HUD stays up through the delay and the write. render then dismisses it, or replaces it
    // with an error.
    ui::StatusHud::show(ui::localizedText("Loading..."));
    std::weak_ptr<TtsController> weak = self();
    fnd::mainQueue().asyncAfter(kStartDelay, [weak] {
        if (auto s = weak.lock(); s && !s->closed) s->render();
    });
    VxAnalyseTools::eventTrace("tts_share");
}

void TtsController::render()
{
    // A repeated Save first removes the file of the earlier attempt, so failed tries do not pile
    // up in Documents.
    deleteRenderedFile();
    if (!currentSpeechVoice) {
        ui::StatusHud::dismiss();
        return;
    }
    // The path is stored before the write starts, so a failed render and backAction both know
    // which file to delete.
    shareFilePath = timestampDocumentPath(std::string("Tts"), "caf");
    std::weak_ptr<TtsController> weak = self();
    // The volume passed here is fixed at 1, so the volume slider affects the audition alone. Rate
    // and pitch come from the sliders in both cases.
    speechPlayer->writeToFile(
        inputTextView->text(), *shareFilePath, *currentSpeechVoice,
        [weak](bool ok, const std::string& message) {
            auto s = weak.lock();
            if (!s || s->closed) return;
            if (!ok) {
                // Nothing half-written goes to the editor; the page stays for another try.
                fnd::log("tts render failed: " + message);
                s->deleteRenderedFile();
                ui::StatusHud::showError(ui::localizedText(kRenderFailed));
                return;
            }
            ui::StatusHud::dismiss();
            // Set before the page goes away, so a PLAY or Save still waiting in the queue does
            // nothing. The file is kept on this path, and whoever set ttsCallback gets its
            // location once the dismissal has finished.
            s->closed = true;
            s->dismiss(true, [weak] {
                auto page = weak.lock();
                if (page && page->ttsCallback && page->shareFilePath)
                    page->ttsCallback(*page->shareFilePath);
            });
        },
        static_cast<float>(speechSpeedProgressView->currentValue()),
        static_cast<float>(intonationProgressView->currentValue()), 1.0f);
}

void TtsController::deleteRenderedFile()
{
    if (!shareFilePath) return;
    std::error_code ec;
    // The error_code form does not throw. A file that is already gone is no error, so the path is
    // forgotten as well; after a real failure the path is kept.
    std::filesystem::remove(*shareFilePath, ec);
    if (!ec) shareFilePath.reset();
}

void TtsController::backAction()
{
    // Set first, so that a deferred start or a render report arriving from here on finds the page
    // closed and returns.
    closed = true;
    deleteRenderedFile();
    // Unlike stopSpeaking, this does not ask whether speech is running, so a timer or audio graph
    // left over from an idle synthesizer is stopped too.
    speechPlayer->speechSynthesizer->stopSpeaking();
    if (speechPlayer->timer) speechPlayer->timer->invalidate();
    speechPlayer->timer = nullptr;
    VxAudioGraphPlayer::shared().stop();
    dismiss(true);
}
