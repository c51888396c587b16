/*
 * Shows a feedback form over a screen and posts what the user writes to the feedback endpoint.
 * setupViews() builds two panels in the same place, a main one with the text box and device
 * details and one for picking a topic, and the tap handlers switch between them. Sending goes from
 * sendAction() through a short delay to postFeedback(), and on success to finishSending(), which
 * archives the text as a message and hands it to messageSend. Closing the form only hides it, and
 * showForTopic() brings it back with an empty text box. Callbacks that can outlive the form hold
 * it weakly.
 */
#include "Common/Widgets/VxContactUsView.h"

#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Network/EnvelopeCodec.h"
#include "Network/VxHostDescription.h"
#include "Network/VxHttpClient.h"
#include "Network/VxServerEndpoints.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/controllers/ViewController.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/text/InputAccessoryBar.h"
#include "ui/text/OnScreenKeyboard.h"
#include "ui/text/TextEditor.h"

using ui::Rect;

namespace {
const ui::Font regular(double size)
{
    return ui::Font::named("PingFangSC-Regular", size);
}

std::shared_ptr<ui::View> divider(const Rect& frame)
{
    auto line = ui::make<ui::View>(frame);
    line->setBackgroundColor(ui::Color::fromHex("#FFFFFF", 0.5));
    return line;
}
} // namespace

VxContactUsView::VxContactUsView(const Rect& frame) : ui::View(frame) {}

std::shared_ptr<ui::Label> VxContactUsView::makeLabel(const Rect& frame, const std::string& text,
                                                      double size, const char* hex)
{
    auto label = ui::make<ui::Label>(frame);
    label->setText(text);
    label->setFont(regular(size));
    label->setTextColor(ui::Color::fromHex(hex));
    return label;
}

std::shared_ptr<VxContactUsView> VxContactUsView::addTo(ui::ViewController& owner)
{
    auto& host = owner.view();
    // Takes the host's size but starts at 0, 0, since a subview's frame is in the host's
    // coordinates.
    auto form =
        ui::make<VxContactUsView>(ui::Rect(0, 0, host.frame().width(), host.frame().height()));
    // Held weakly, so the form does not keep alive the screen whose view contains it.
    form->parentController = owner.weak_from_this();
    host.addSubview(form);
    return form;
}

// Needs the views from setupViews(). topicText only changes what the row shows; the post uses
// topicName() of the chosen type.
void VxContactUsView::showForTopic(TopicType topic, const std::string& topicText)
{
    selectedTopicType = topic;
    topicValueLabel().setText(topicText);
    contentTextView().setText("");
    setHidden(false);
}

// The order matters. The panels must exist before anything is added to them, the text box is
// placed below the topic row, and the info rows are placed below the text box and read the values
// that fillInfoItems() stored.
void VxContactUsView::setupViews()
{
    ui::View::setupViews();
    setBackgroundColor(ui::Color::fromHex("#1F1F1F", 0.1));
    fillInfoItems();
    setupPanels();
    setupTopicPanel();
    setupHeader();
    setupTopicRow();
    setupContentTextView();
    setupInfoSection();
}

// The keys are also the captions of the rows in setupInfoSection(), and postFeedback() looks
// values up by them, so a renamed key has to change in those places too.
void VxContactUsView::fillInfoItems()
{
    infoItems["device"] = VxTools::deviceModelName();
    infoItems["ios"] = VxHostDescription::systemVersion();
    infoItems["version"] = appVersion();
    infoItems["build"] = appBuildNumber();
}

// Sets the resting position outright instead of adding an offset, so calling it repeatedly does no
// harm. It undoes the shift made in textViewDidBeginEditing().
void VxContactUsView::placeMainPanel()
{
    mainBgView->setFrame(
        Rect(0, frame().height() - funcViewHeight, frame().width(), funcViewHeight));
}

void VxContactUsView::setupPanels()
{
    const Rect panel(0, frame().height() - funcViewHeight, frame().width(), funcViewHeight);
    mainBgView = ui::make<ui::View>(panel);
    topicBgView = ui::make<ui::View>(panel);
    // The topic panel is added second and so lies above the main one. It starts hidden, and the
    // handlers show one of the two at a time.
    for (auto& p : {mainBgView, topicBgView}) {
        p->setBackgroundColor(ui::Color::fromHex("#000000"));
        addSubview(p);
    }
    topicBgView->setHidden(true);
    // The recogniser's view here is a plain panel, not a label, so tapSelf() only puts the
    // keyboard away and resets the panel.
    mainBgView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { tapSelf(g); }));
}

void VxContactUsView::setupTopicPanel()
{
    const double w = frame().width();
    cancelLabel = makeLabel(Rect(pageMargin, 35, 100, 24), "取消", 15, "#999999");
    cancelLabel->setUserInteractionEnabled(true);
    // tapSelf() tells this label from the topic value by its text "取消", so changing the wording
    // here means changing the comparison there.
    cancelLabel->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { tapSelf(g); }));
    topicBgView->addSubview(cancelLabel);
    // Centred on the cancel label: that one runs from 35 to 59, its middle is 47, and 47 - 12 puts
    // the heading at 35 too.
    auto heading = makeLabel(Rect((w - 100) / 2, cancelLabel->frame().midY() - 12, 100, 24),
                             "Topics", 15, "#FFFFFF");
    topicBgView->addSubview(heading);
    // The first row starts at 59 + 21 = 80 and ends at 146. Its divider takes 0.5, so the second
    // row starts at 146.5.
    double y = cancelLabel->frame().maxY() + 21;
    for (int raw = 0; raw < 4; ++raw) {
        auto row = ui::make<ui::View>(Rect(pageMargin, y, w - 2 * pageMargin, 66));
        // The tag carries the raw topic value, which tapTopicTypeItemView() turns back into a
        // TopicType.
        row->setTag(raw);
        row->addSubview(makeLabel(Rect(0, 23, 100, 20), topicName(TopicType(raw)), 18, "#FFFFFF"));
        row->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            [this](ui::GestureRecognizer& g) { tapTopicTypeItemView(g); }));
        topicBgView->addSubview(row);
        rows.push_back(row);
        auto line = divider(Rect(pageMargin, row->frame().maxY(), row->frame().width(), 0.5));
        topicBgView->addSubview(line);
        y = line->frame().maxY();
    }
}

void VxContactUsView::setupHeader()
{
    const double w = frame().width();
    close = ui::make<ui::Button>(Rect(pageMargin, 35, 60, 40));
    close->setImage(ui::Image::named("icon_close"));
    close->addTarget(ui::TouchUpInside, [this](ui::Control&) { cancelAction(); });
    mainBgView->addSubview(close);
    mainBgView->addSubview(makeLabel(Rect((w - 100) / 2, 35, 100, 40), "联系我们", 15, "#999999"));
    send = ui::make<ui::Button>(Rect(w - pageMargin - 60, 35, 60, 40));
    send->setTitle("发送");
    send->titleLabel().setFont(regular(15));
    send->titleLabel().setTextAlignment(ui::TextAlignment::Right);
    send->setTitleColor(ui::Color::fromHex("#4C97A9"));
    send->addTarget(ui::TouchUpInside, [this](ui::Control&) { sendAction(); });
    mainBgView->addSubview(send);
}

void VxContactUsView::setupTopicRow()
{
    const double w = frame().width();
    topicItemView = ui::make<ui::View>(Rect(0, 90, w, 30));
    mainBgView->addSubview(topicItemView);
    topicItemView->addSubview(makeLabel(Rect(pageMargin, 0, 100, 30), "主题", 18, "#FFFFFF"));
    // The 2.0 keeps the division fractional: (30 - 13) / 2.0 is 8.5, where whole numbers would
    // give 8.
    auto arrow = ui::make<ui::ImageView>(Rect(w - 7 - pageMargin, (30 - 13) / 2.0, 7, 13));
    arrow->setImage(ui::Image::named("right_arrow_white"));
    topicItemView->addSubview(arrow);
    // Placed from the arrow leftwards: 100 wide, with its right edge 10 before the arrow.
    topicValue = makeLabel(Rect(arrow->frame().minX() - 10 - 100, 0, 100, 30),
                           topicName(selectedTopicType), 12, "#FFFFFF");
    topicValue->setTextAlignment(ui::TextAlignment::Right);
    topicValue->setUserInteractionEnabled(true);
    // This label's text is a topic name, not "取消", so tapSelf() opens the topic panel.
    topicValue->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { tapSelf(g); }));
    topicItemView->addSubview(topicValue);
}

void VxContactUsView::setupContentTextView()
{
    // The topic row ends at 90 + 30 = 120, so the text box runs from 130 to 210.
    textView = ui::make<ui::TextView>(
        Rect(pageMargin, topicItemView->frame().maxY() + 10, frame().width() - 2 * pageMargin, 80));
    textView->setFont(regular(14));
    textView->setBackgroundColor(ui::Color::fromHex("#444444"));
    textView->setTextColor(*ui::Color::fromHex("#FFFFFF"));
    textView->layer().setCornerRadius(6);
    // Takes a shared pointer to the form, so the form must already be owned by one when
    // setupViews() runs.
    textView->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(sharedFromThis()));
    // The form owns the text box and the text box owns the bar, so a strong pointer in the bar's
    // callback would keep the form alive for good.
    std::weak_ptr<ui::View> weak = sharedFromThis();
    textView->inputAccessoryView = ui::make<ui::InputAccessoryBar>("Done", [weak] {
        if (auto self = weak.lock()) static_cast<VxContactUsView&>(*self).returnButtonTapped();
    });
    mainBgView->addSubview(textView);
}

void VxContactUsView::setupInfoSection()
{
    const double w = frame().width();
    // Starts at 210 + 21 = 231. The first heading ends at 251, and the "device" row with its line
    // ends at 311.5. The "ios" row and line end at 372, and "version" adds a gap of 10, so the
    // second heading starts at 382.
    double y = textView->frame().maxY() + 21;
    for (const char* key : {"device", "ios", "version", "build"}) {
        const std::string k = key;
        // "device" and "version" open a group, so a heading goes in before their rows. Reordering
        // the keys would move rows under the wrong heading.
        if (k == "device" || k == "version") {
            if (k == "version") y += 10;
            auto heading = makeLabel(Rect(pageMargin, y, 100, 20),
                                     k == "device" ? "设备信息" : "应用信息", 15, "#999999");
            mainBgView->addSubview(heading);
            y = heading->frame().maxY();
        }
        auto row = ui::make<ui::View>(Rect(0, y, w, 60));
        row->addSubview(makeLabel(Rect(pageMargin, 20, 100, 20), k, 18, "#FFFFFF"));
        auto value =
            makeLabel(Rect(w - pageMargin - 200, 20, 200, 20), infoItems[k], 18, "#FFFFFF");
        value->setTextAlignment(ui::TextAlignment::Right);
        row->addSubview(value);
        mainBgView->addSubview(row);
        auto line = divider(Rect(pageMargin, row->frame().maxY(), w - 2 * pageMargin, 0.5));
        mainBgView->addSubview(line);
        y = line->frame().maxY();
    }
}

void VxContactUsView::cancelAction()
{
    setHidden(true);
}

// Serves the main panel, the topic value and the cancel label. A tap always ends editing and
// resets the main panel; only a tap on a label goes on to switch panels.
void VxContactUsView::tapSelf(ui::GestureRecognizer& recognizer)
{
    if (!textView->resignFirstResponder()) fnd::log("text box kept the keyboard");
    placeMainPanel();
    // Gives null both for a view that is not a label and for a missing view, and the method then
    // stops.
    auto* label = dynamic_cast<ui::Label*>(recognizer.view());
    if (!label) return;
    const bool cancel = label->text() == "取消";
    // "取消" hides the topics and shows the main panel; any other label does the reverse.
    topicBgView->setHidden(cancel);
    mainBgView->setHidden(!cancel);
}

void VxContactUsView::tapTopicTypeItemView(ui::GestureRecognizer& recognizer)
{
    // A recogniser without a view yields -1, which lies outside the row tags 0 to 3.
    const long tag = recognizer.view() ? recognizer.view()->tag() : -1;
    fnd::log("tapTopicTypeItemView tag=" + std::to_string(tag));
    selectedTopicType = topicTypeFromRaw(tag);
    topicValue->setText(topicName(selectedTopicType));
    mainBgView->setHidden(false);
    topicBgView->setHidden(true);
}

void VxContactUsView::returnButtonTapped()
{
    if (!textView->resignFirstResponder()) fnd::log("text box kept the keyboard");
}

void VxContactUsView::textViewDidBeginEditing(ui::TextView&)
{
    // Room for a keyboard that covers the panel; a desktop's covers nothing.
    if (!ui::onScreenKeyboardShown()) return;
    Rect f = mainBgView->frame();
    // Relative to the current position, so placeMainPanel() must run between two of these or the
    // panel climbs by 200 more.
    f.origin.y -= 200;
    mainBgView->setFrame(f);
}

// Runs placeMainPanel() even if no on-screen keyboard had moved the panel, which then just stays
// where it is.
void VxContactUsView::textViewDidEndEditing(ui::TextView&)
{
    if (!textView->resignFirstResponder()) fnd::log("text box kept the keyboard");
    placeMainPanel();
}

void VxContactUsView::sendAction()
{
    // A text that is too short stops here, with the form still open and its text kept.
    if (ui::TextEditor::characterCount(textView->text()) < minimumCharacters) {
        VxCommonHud::showFailedHint("请输入有效内容", {});
        return;
    }
    if (!textView->resignFirstResponder()) fnd::log("text box kept the keyboard");
    // This overlay stays up through the delay and the request; the reply handlers in
    // postFeedback() take it down.
    VxCommonHud::showLoading("信息发送中");
    std::weak_ptr<ui::View> weak = sharedFromThis();
    fnd::mainQueue().asyncAfter(0.2, [weak] {
        // The form may be gone when the delay ends, and then nothing is posted.
        if (auto self = std::static_pointer_cast<VxContactUsView>(weak.lock()))
            self->postFeedback();
    });
}

void VxContactUsView::postFeedback()
{
    std::string text = textView->text();
    // Keeps what comes before the first NUL byte. Without one, find() gives npos and substr()
    // keeps the whole text.
    text = text.substr(0, text.find('\0'));
    // Encodes the text's bytes as Base64; if encoding fails, an empty content is used.
    const std::string content =
        EnvelopeCodec::base64Encode(EnvelopeCodec::Bytes(text.begin(), text.end())).value_or("");
    fnd::log(content);
    fnd::log("content=" + content);
    VxJson fields = {
        {"topic", topicName(selectedTopicType)}, {"platform", VxHostDescription::platform()},
        {"device", infoItems["device"]},         {"ios", infoItems["ios"]},
        {"build", infoItems["build"]},           {"content", content},
    };
    std::weak_ptr<ui::View> weak = sharedFromThis();
    VxHttpClient::shared()->postForDictionary(
        endpointUrl(VxEndpointRole::feedback), std::move(fields),
        [weak](const std::optional<VxJson>& data) {
            // The replace handler makes dump() substitute invalid UTF-8; the default handler would
            // throw. The -1 keeps the output on one line.
            if (data) fnd::log(data->dump(-1, ' ', false, VxJson::error_handler_t::replace));
            // VxCommonHud is for the main thread only, so both reply handlers move there before
            // touching an overlay. The reply is captured by value because the reference may not
            // last until then.
            fnd::mainQueue().async([weak, data] {
                VxCommonHud::hideLoading();
                // finishSending() is the hint's completion, so the form is not hidden at once when
                // the reply arrives. If the form is gone by then, nothing is archived.
                VxCommonHud::showSucceedHint("发送成功", [weak, data] {
                    if (auto self = std::static_pointer_cast<VxContactUsView>(weak.lock()))
                        self->finishSending(data);
                });
            });
        },
        [](const std::string& error) {
            fnd::log(error);
            fnd::mainQueue().async([] {
                VxCommonHud::hideLoading();
                // A failure leaves the form open with its text, so the user can send again.
                VxCommonHud::showFailedHint("发送失败", {});
            });
        });
}

void VxContactUsView::finishSending(const std::optional<nlohmann::ordered_json>& data)
{
    setHidden(true);
    // Uses the text as typed, not the Base64 form that was posted.
    auto message = VxMessageModel::make("", textView->text(), true);
    // Without a messageSend callback the form is only hidden, and nothing goes into the archive.
    if (!messageSend) return;
    auto& cache = VxCacheManager::shared();
    // Null when there is no reply, when it is not an object or when it has no "id". The contains()
    // test must come first, as operator[] on a const object needs the key to exist.
    const VxJson* id = data && data->is_object() && data->contains("id") ? &(*data)["id"] : nullptr;
    // Without the server's id the next poll must still ask from where the archive stands.
    message->serverId =
        id && id->is_number_integer() ? id->get<int64_t>() : cache.readLastMessageServerId();
    // Saved before the callback runs, so the receiver gets a message that was already handed to
    // the archive.
    cache.saveMessage(message);
    messageSend(message);
}
