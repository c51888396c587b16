/*
 * Drives the contact form by taps and typing against a fake server, then checks the request body,
 * the hints on screen and the message archive. Each test builds a Form, whose constructor prepares
 * the reply and the endpoint before the view is made and shown. Its send() sets the text, taps the
 * button and steps the UI clock until the outcome's hint has gone; after that the request, the
 * archive, the callback's records and the collected hints can be read. Tests about typing or
 * refused text tap the button themselves.
 */
#include "../Network/NetworkTestSupport.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxContactUsView.h"
#include "Network/EnvelopeCodec.h"
#include "Storage/VxCacheManager.h"

#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"

#include <gtest/gtest.h>

#include <optional>

using fake::Reply;
using ui::test::ControllerHarness;

namespace {

// A form over a plain screen, sending to the fake server.
struct Form
{
    // Declared first, so it is set up before the other members and the endpoint file, and torn
    // down after all of them.
    TempHome home;
    ControllerHarness ui;
    fake::Server server;
    std::shared_ptr<VxContactUsView> form;
    std::vector<VxMessageModelPtr> handed;
    // In the order seen. The first entry of a send is what showed right after the tap, which may
    // be empty.
    std::vector<std::string> hints;

    explicit Form(Reply reply = Reply::envelope(R"({"code":200,"data":{"id":77}})"),
                  bool callback = true)
    {
        server.respond("/feedback", std::move(reply));
        // The URL comes from the running server, so the endpoint can be written only once the
        // server member exists.
        writeEndpoints({{"feedback", server.url("/feedback")}});
        form = ui::make<VxContactUsView>(ui::Rect(0, 0, 375, 812));
        // The lambda keeps a pointer to this Form, so a Form must stay where it was built.
        if (callback)
            form->messageSend = [this](const VxMessageModelPtr& m) { handed.push_back(m); };
        ui.show(form);
    }
    std::string hint()
    {
        // A hint object that is no longer in a view tree counts as no hint, whatever text it still
        // holds.
        auto hud = VxCommonHud::hintHud();
        return hud && hud->superview() ? hud->detailsLabel().text() : "";
    }
    // Sends the text and runs until the hint of the outcome has come and gone (every outcome
    // shows one; before the reply there is none).
    void send(const std::string& text)
    {
        form->contentTextView().setText(text);
        ui.tap(form->sendButton());
        // Pushed even when empty, so that hints.back() below has something to compare with.
        hints.push_back(hint());
        // A successful send goes from {""} to {"", "发送成功"} and ends when that hint leaves. Text
        // that is refused on the tap shows its hint at once, so the list would stay at one entry
        // and this condition would not be met; such a test must not use send().
        pumpUntil([&] {
            ui.runClock(0.05);
            std::string h = hint();
            if (!h.empty() && h != hints.back()) hints.push_back(h);
            return hints.size() > 1 && h.empty();
        });
        ui.runClock(4);
    }
    // Reads the first request. at(0) throws when none has arrived, so wait for the request before
    // calling this.
    nlohmann::json body() { return nlohmann::json::parse(*server.requests().at(0).envelopeBody); }
    VxMessageModelList stored()
    {
        // An archive that can't be loaded reads as an empty list, so tests can compare sizes
        // without a separate case.
        return VxCacheManager::shared().loadMessages().value_or(VxMessageModelList{});
    }
};

// The form sends its content base64-encoded, while the archive and the callback hold plain text.
std::string base64(const std::string& text)
{
    return *EnvelopeCodec::base64Encode(EnvelopeCodec::Bytes(text.begin(), text.end()));
}

} // namespace

// Typed, not pasted: a tap on the text box gives it the keys, a tap beside it ends editing,
// and what was typed is sent.
TEST(FeedbackForm, TextTypedAfterATapOnTheBoxIsSent)
{
    Form f;
    auto& box = f.form->contentTextView();
    f.ui.tap(box);
    ASSERT_TRUE(box.isEditing());
    f.ui.type("The export hangs");
    EXPECT_EQ(box.text(), "The export hangs");
    // The box's rectangle in the coordinates a tap uses. A point 40 below its lower edge is
    // outside the box wherever the panel stands.
    const ui::Rect shown = box.convertRectTo(box.bounds(), nullptr);
    f.ui.tap(ui::Point{shown.midX(), shown.maxY() + 40});
    EXPECT_FALSE(box.isEditing());
    f.ui.tap(f.form->sendButton());
    // Waits here instead of calling send(), which would replace the typed text through setText().
    ASSERT_TRUE(pumpUntil([&] {
        f.ui.runClock(0.05);
        return !f.server.requests().empty();
    }));
    EXPECT_EQ(f.body()["content"], base64("The export hangs"));
    // The hint is reached through a static call and not through this form, so it gets time to go
    // before the next test.
    f.ui.runClock(4);
}

// The form makes room for an on-screen keyboard only where there is one: on a desktop it
// stays, and the click on "send" after typing sends.
TEST(FeedbackForm, ThePanelRisesOnlyForAnOnScreenKeyboard)
{
    for (bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "on-screen keyboard" : "desktop");
        std::optional<ui::test::PretendOnScreenKeyboard> pretend;
        // Must come before the Form, so that the form is built with the keyboard already
        // pretended. Being local to the loop, it ends with each pass.
        if (keyboard) pretend.emplace();
        Form f;
        auto& box = f.form->contentTextView();
        // Both positions are taken at rest, before the tap on the box can move the panel.
        const ui::Rect rest = f.form->mainBgView->frame();
        const ui::Point send = f.ui.centerOf(f.form->sendButton());
        f.ui.tap(box);
        ASSERT_TRUE(box.isEditing());
        f.ui.type("The export hangs");
        EXPECT_EQ(f.form->mainBgView->frame().y(), rest.y() - (keyboard ? 200 : 0));
        if (keyboard) {
            const ui::Rect shown = box.convertRectTo(box.bounds(), nullptr);
            f.ui.tap(ui::Point{shown.midX(), shown.maxY() + 40}); // beside the box
            EXPECT_FALSE(box.isEditing());
            EXPECT_EQ(f.form->mainBgView->frame(), rest);
        }
        // Taps the remembered point, not the button, so it sends only if the button is back at, or
        // never left, its resting place.
        f.ui.tap(send);
        ASSERT_TRUE(pumpUntil([&] {
            f.ui.runClock(0.05);
            return !f.server.requests().empty();
        }));
        EXPECT_EQ(f.body()["content"], base64("The export hangs"));
        f.ui.runClock(4);
    }
}

TEST(FeedbackForm, FewerThanFiveCharactersSendNothing)
{
    Form f;
    // One character short of the limit.
    f.form->contentTextView().setText("abcd");
    f.ui.tap(f.form->sendButton());
    EXPECT_EQ(f.hint(), "请输入有效内容");
    // Gives a wrongly sent request time to arrive; checked right after the tap, the empty list
    // would prove little.
    f.ui.runClock(1);
    pumpBriefly();
    EXPECT_TRUE(f.server.requests().empty());
}

TEST(FeedbackForm, SendsFiveUserPerceivedCharactersAndStoresThePlainText)
{
    // Spaces count and are not trimmed. The emoji text is five characters to a reader but seven
    // code points, as the skin tone and the flag take two each.
    for (const std::string text : {"     ", "😀😀😀👍🏽🇨🇳", "你好，我想问一下"}) {
        SCOPED_TRACE(text);
        Form f;
        f.send(text);
        ASSERT_EQ(f.server.requests().size(), 1u);
        auto body = f.body();
        EXPECT_EQ(body["content"], base64(text));
        EXPECT_EQ(body["topic"], "") << "no topic";
        EXPECT_EQ(body["platform"], "ios");
        EXPECT_EQ(body["device"], f.form->infoItems["device"]);
        EXPECT_EQ(body["ios"], f.form->infoItems["ios"]);
        EXPECT_EQ(body["build"], f.form->infoItems["build"]);
        EXPECT_NE(std::find(f.hints.begin(), f.hints.end(), "发送成功"), f.hints.end());
        EXPECT_TRUE(f.form->isHidden());
        auto stored = f.stored();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0]->content, text);
        EXPECT_EQ(stored[0]->direction, Message_Direction::Send);
        EXPECT_TRUE(stored[0]->isReaded);
        // The 77 is the id in the default reply's data.
        EXPECT_EQ(stored[0]->serverId, 77);
        ASSERT_EQ(f.handed.size(), 1u);
        // The callback runs once and gets the record that went into the archive, matched here by
        // its local id.
        EXPECT_EQ(f.handed[0]->id, stored[0]->id);
    }
}

TEST(FeedbackForm, TheChooserSetsATopicAndCancelChangesNothing)
{
    Form f;
    // The chooser and the main panel take turns: opening one hides the other, and both choosing
    // and cancelling bring the main panel back.
    f.ui.tap(f.form->topicValueLabel());
    EXPECT_FALSE(f.form->topicBgView->isHidden());
    EXPECT_TRUE(f.form->mainBgView->isHidden());
    f.ui.tap(*f.form->topicRows().at(3));
    EXPECT_EQ(f.form->selectedTopicType, TopicType::Other);
    EXPECT_EQ(ui::test::UiHarness::labelText(f.form->topicValueLabel()), "其他");
    EXPECT_TRUE(f.form->topicBgView->isHidden());
    EXPECT_FALSE(f.form->mainBgView->isHidden());
    f.ui.tap(f.form->topicValueLabel());
    f.ui.tap(f.form->topicCancelLabel());
    EXPECT_EQ(f.form->selectedTopicType, TopicType::Other);
    EXPECT_FALSE(f.form->mainBgView->isHidden());
    f.send("a topic of my own");
    // The topic is sent as the label's text, not as a number.
    EXPECT_EQ(f.body()["topic"], "其他");
}

TEST(FeedbackForm, WhatIsStoredDependsOnTheCallbackAndTheReply)
{
    {
        // Without messageSend nothing is archived, even though the server accepted the message.
        Form f(Reply::envelope(R"({"code":200,"data":{"id":77}})"), false);
        f.send("without a callback");
        EXPECT_TRUE(f.stored().empty());
    }
    {
        // No numeric id: the record takes the head's server id, so the next poll asks from there.
        Form f(Reply::envelope(R"({"code":200,"data":{"id":"x"}})"));
        auto head = VxMessageModel::make("", "reply", false);
        head->serverId = 40;
        // Saved after the Form is built, so that it lands in that Form's home.
        VxCacheManager::shared().saveMessageArray({head}, VxCacheManager::messageArchivePath());
        f.send("no id in the reply");
        auto stored = f.stored();
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0]->content, "no id in the reply");
        // The 40 is copied from the older record, which now stands second.
        EXPECT_EQ(stored[0]->serverId, 40);
    }
}

TEST(FeedbackForm, AFailedSendKeepsTheTextAndTheTopic)
{
    // One reply is an error code, the other valid JSON that is not an object. Both must end the
    // same way, with the form ready for another try.
    for (const char* reply : {R"({"code":500,"msg":"no"})", R"([1])"}) {
        SCOPED_TRACE(reply);
        Form f(Reply::envelope(reply));
        f.form->selectedTopicType = TopicType::Request;
        f.send("please keep this");
        EXPECT_NE(std::find(f.hints.begin(), f.hints.end(), "发送失败"), f.hints.end());
        // Passes when the loading indicator was never made and when it was made and taken down.
        EXPECT_FALSE(VxCommonHud::loadingHud() && VxCommonHud::loadingHud()->superview());
        EXPECT_FALSE(f.form->isHidden());
        EXPECT_EQ(f.form->contentTextView().text(), "please keep this");
        EXPECT_EQ(f.form->selectedTopicType, TopicType::Request);
        EXPECT_TRUE(f.stored().empty());
        EXPECT_TRUE(f.handed.empty());
    }
}
