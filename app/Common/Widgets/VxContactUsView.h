#pragma once

#include "Common/Widgets/TopicType.h"
#include "Model/VxMessageModel.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/text/TextView.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class GestureRecognizer;
class ViewController;
} // namespace ui

// The feedback form: a veil with a 560-point panel at the bottom (header, topic row, text box,
// device and app information) and a topic chooser shown in its place. Sending posts the topic,
// the device information and the text; after a success a host with messageSend gets the record
// stored at the head of the message archive. Main thread only.
class VxContactUsView : public ui::View, public ui::TextViewDelegate
{
public:
    explicit VxContactUsView(const ui::Rect& frame);
    void setupViews() override;

    // A new form over the whole of `owner`'s view, added to it, with `owner` as its parent.
    static std::shared_ptr<VxContactUsView> addTo(ui::ViewController& owner);
    // Shows the form for a new report on `topic`, named `topicText`, with an empty text box.
    void showForTopic(TopicType topic, const std::string& topicText);

    static constexpr double funcViewHeight = 560;
    static constexpr double pageMargin = 20;
    static constexpr size_t minimumCharacters = 5;

    std::shared_ptr<ui::View> mainBgView;
    std::shared_ptr<ui::View> topicBgView;
    std::shared_ptr<ui::View> topicItemView;
    std::map<std::string, std::string> infoItems;
    std::weak_ptr<ui::ViewController> parentController;
    std::function<void(const VxMessageModelPtr&)> messageSend;
    std::optional<TopicType> selectedTopicType;

    ui::Label& topicValueLabel() { return *topicValue; }
    ui::TextView& contentTextView() { return *textView; }
    ui::Button& sendButton() { return *send; }
    ui::Button& closeButton() { return *close; }
    // The chooser's rows, by raw value, and its cancel label.
    const std::vector<std::shared_ptr<ui::View>>& topicRows() const { return rows; }
    ui::Label& topicCancelLabel() { return *cancelLabel; }

    virtual void fillInfoItems();
    void cancelAction();
    // At least five user-perceived characters: posts after 0.2 s behind the loading overlay.
    virtual void sendAction();
    void sendEmail() { sendAction(); }
    void tapSelf(ui::GestureRecognizer& recognizer);
    void tapTopicTypeItemView(ui::GestureRecognizer& recognizer);
    void returnButtonTapped();
    void textViewDidBeginEditing(ui::TextView&) override;
    void textViewDidEndEditing(ui::TextView&) override;

    virtual void postFeedback();
    virtual void finishSending(const std::optional<nlohmann::ordered_json>& data);

private:
    void setupPanels();
    void setupTopicPanel();
    void setupHeader();
    void setupTopicRow();
    void setupContentTextView();
    void setupInfoSection();
    void placeMainPanel();
    std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const std::string& text,
                                         double size, const char* hex);

    std::shared_ptr<ui::Label> topicValue;
    std::shared_ptr<ui::Label> cancelLabel;
    std::shared_ptr<ui::TextView> textView;
    std::shared_ptr<ui::Button> send;
    std::shared_ptr<ui::Button> close;
    std::vector<std::shared_ptr<ui::View>> rows;
};
