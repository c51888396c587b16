/*
 * Runs the web import page end to end against a local fake server. A link buried in clipboard text
 * has to land in the address field, and a tap on the download button has to hand one model to
 * fileDownloaded and leave the root controller on top again. The clipboard is set before a page is
 * created, since the field is checked as soon as that page has settled.
 */
#include "ImportFiles/ImportFromWebController.h"

#include "Storage/VxFilePathManager.h"

#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"
#include "support/net/FakeServer.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Clipboard.h"
#include "ui/text/TextField.h"

#include <gtest/gtest.h>

#include <fstream>

using ui::test::ControllerHarness;

TEST(ImportFromWebControllerTest, TheClipboardLinkFillsTheFieldAndDownloadHandsTheFileOn)
{
    TempHome home;
    std::filesystem::create_directories(VxFilePathManager::documentsDir());
    const auto tone = home.path / "tone.mp3";
    ASSERT_TRUE(fixtures::tone(tone.string(), 1));
    std::ifstream in(tone, std::ios::binary);
    fake::Server server;
    server.respond("/share/tone.mp3",
                   fake::Reply::text(200, {std::istreambuf_iterator<char>(in), {}}, "audio/mpeg"));

    ControllerHarness ui;
    auto root = std::make_shared<ui::ViewController>();
    ui.setRoot(root);
    ui.settle();
    ui::Clipboard::setText("shared with you: " + server.url("/share/tone.mp3") + " enjoy");
    auto page = std::make_shared<ImportFromWebController>();
    page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    VxFileModelList received;
    page->fileDownloaded = [&](const VxFileModelPtr& m) { received.push_back(m); };
    root->present(page, true);
    ui.settle();
    EXPECT_EQ(page->addressField->text(), server.url("/share/tone.mp3"));

    ui.tap(*page->downloadButton);
    // Pumps the main run loop until the callback has stored a model. If the limit runs out first,
    // the size check below fails instead of the test hanging.
    fnd::RunLoop::main().runUntil([&] { return !received.empty(); }, 20);
    ui.settle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front()->title, "tone");
    EXPECT_EQ(ui.top(), root.get());

    // Without a link in the clipboard the field starts empty.
    ui::Clipboard::setText("nothing to fetch");
    auto second = std::make_shared<ImportFromWebController>();
    root->present(second, false);
    ui.settle();
    EXPECT_EQ(second->addressField->text(), "");
}
