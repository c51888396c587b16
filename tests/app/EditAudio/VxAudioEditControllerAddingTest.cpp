/*
 * Follows sounds from their different sources onto new lanes of the editor: library downloads,
 * picked files, recordings, speech files and fetched effects. Adding extends the editor session
 * with a fake server and the bytes of a real mp3 tone to serve from it. Tests move the play line,
 * add something, let the clock run and then read the lanes in mixEditView->dataArray, the
 * documents folder or the top bar. The add menu's life cycle and the total time under undo and
 * redo are covered as well.
 */
#include "EditAudio/AddMenuView.h"
#include "app/EditAudio/EditorSession.h"

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "support/media/MediaFixtures.h"
#include "support/net/FakeServer.h"
#include "ui/Label.h"

#include <fstream>

namespace {

std::string bytesOf(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes unchanged, as the server has to send a playable file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

MusicModelPtr sound(std::optional<int64_t> id, const std::string& url)
{
    auto m = MusicModel::make();
    m->id = id;
    m->sourceName = "Rain";
    m->musicSourceUrl = url;
    return m;
}

struct Adding : EditorSession
{
    fake::Server server;
    std::string song;

    Adding()
    {
        const auto tone = home.path / "tone.mp3";
        fixtures::tone(tone.string(), 3);
        song = bytesOf(tone);
    }
    // Adds the library sound and waits for its download, if any, to end.
    void addSound(const MusicModelPtr& m)
    {
        editor->addLibrarySound(m);
        run(0.2);
        // An already fetched sound shows no loading hud, so the wait ends at once; otherwise it
        // lasts 20 s at most. The runs before and after give the hud time to appear and the new
        // lane time to settle.
        fnd::RunLoop::main().runUntil([] { return !VxCommonHud::loadingHud(); }, 20);
        run(0.2);
    }
    size_t lanes() { return editor->mixEditView->dataArray.size(); }
};

} // namespace

TEST(EditorAdding, LibrarySoundNamesTakeTheirExtensionFromTheAddressPath)
{
    // The extension is put in lower case and taken from the path alone, so a query ending in x.sh
    // or b.exe has no effect; a path without an extension gives mp3. The id is written as
    // Optional(12), or nil when there is none.
    const std::tuple<std::optional<int64_t>, const char*, const char*> cases[] = {
        {12, "https://x.example/s/rain.mp3", "EffectsSounds_Optional(12).mp3"},
        {std::nullopt, "https://x.example/s/rain.WAV", "EffectsSounds_nil.wav"},
        {3, "https://x.example/get?f=/../../etc/x.sh", "EffectsSounds_Optional(3).mp3"},
        {4, "https://x.example/a.m4a?name=b.exe", "EffectsSounds_Optional(4).m4a"},
        {5, "https://x.example/noext", "EffectsSounds_Optional(5).mp3"},
    };
    for (const auto& [id, url, name] : cases)
        EXPECT_EQ(VxAudioEditController::librarySoundName(*sound(id, url)), name) << url;
}

TEST(EditorAdding, ALibrarySoundIsFetchedOnceAndAFailedFetchLeavesNothing)
{
    Adding s;
    // Only the first address serves sound. The second answers 200 with a page, so a good status
    // alone must not count as success, and the third breaks the connection.
    s.server.respond("/good.mp3", fake::Reply::text(200, s.song, "audio/mpeg"));
    s.server.respond("/short.mp3", fake::Reply::text(200, "<html>no</html>", "text/html"));
    s.server.respond("/cut.mp3", fake::Reply::reset());
    auto& editor = s.open();
    editor.mixEditView->movePlayLine(12.5);

    struct Step
    {
        int64_t id;
        const char* path;
        size_t requests; // recorded by the server so far
        size_t lanes;
        bool file;
    };
    // Counts run on from step to step: the repeated item 1 adds a lane but no request, while the
    // failed item 3 is requested again, taking requests from 3 to 4 with the lanes still at 2.
    const Step steps[] = {
        {1, "/good.mp3", 1, 1, true},
        {1, "/good.mp3", 1, 2, true}, // the same item again: no second download
        {2, "/short.mp3", 2, 2, false},
        {3, "/cut.mp3", 3, 2, false},
        {3, "/cut.mp3", 4, 2, false}, // nothing partial is taken for fetched
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.path);
        auto m = sound(st.id, s.server.url(st.path));
        s.addSound(m);
        EXPECT_EQ(s.server.requests().size(), st.requests);
        EXPECT_EQ(s.lanes(), st.lanes);
        // The file is looked up under the name the editor derives from id and address, such as
        // EffectsSounds_Optional(1).mp3.
        const auto path = EditorSession::documents() / VxAudioEditController::librarySoundName(*m);
        EXPECT_EQ(std::filesystem::exists(path), st.file);
        if (!st.file) {
            EXPECT_EQ(s.hint(), "导入失败");
        }
        s.run(3);
    }
    // Each new lane starts at the play line.
    for (const auto& lane : editor.mixEditView->dataArray)
        EXPECT_NEAR(*lane.front()->posOnTrack, 12.5, 0.05);
    EXPECT_EQ(editor.mixEditView->dataArray[0][0]->title, "Rain");
    // rfind with position 0 tests for a prefix, so a leftover of item 3 is found whatever follows
    // the id in its name.
    for (const auto& f : EditorSession::documentFiles())
        EXPECT_NE(f.rfind("EffectsSounds_Optional(3)", 0), 0u) << f;
}

TEST(EditorAdding, PickedAndRecordedFilesGoOnNewLanesAtThePlayLine)
{
    Adding s;
    auto first = s.tone("first.wav", 20);
    auto& editor = s.open(first);
    auto picked = s.tone("picked.wav", 3);
    picked->startTime = 1; // an earlier trim is dropped
    picked->endTime = 2;
    editor.mixEditView->movePlayLine(12.5);
    editor.fileSelected(picked);
    s.run(0.3);
    auto recorded = s.tone("rec.wav", 2, VxDataSource::Recorded);
    fnd::NotificationCenter::defaultCenter().post("AudioMixAppendFileNotification", recorded);
    s.run(0.3);

    auto speech = s.tone("speech.wav", 2);
    // Only a path is passed on, which is why this lane's title is expected to be empty further
    // down.
    editor.appendSpeechFile(*speech->filePath);
    // A sound of the library already fetched, chosen there: the library closes, then it is added.
    s.tone("EffectsSounds_Optional(7).mp3", 2);
    // The tone made just above bears the name derived for id 7 and an mp3 address, so the effect
    // can be added without a download.
    editor.addMenuClicked(Add_Menu_Code::Effects);
    s.run(0.5);
    ASSERT_TRUE(editor.effectsSoundsNavigationController);
    auto music = MusicModel::make();
    music->id = 7;
    music->sourceName = "Bell";
    music->musicSourceUrl = "https://x.example/bell.mp3";
    fnd::NotificationCenter::defaultCenter().post("VxEffectsSoundsAddedNotification", music);
    s.run(1);
    // The library has closed again and the editor's own navigation controller is on top.
    EXPECT_EQ(s.ui.top(), editor.navigationController());

    auto& rows = editor.mixEditView->dataArray;
    ASSERT_EQ(rows.size(), 5u);
    // Row 0 is the file the editor was opened with; the added rows follow in the order they were
    // added.
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 1u);
        EXPECT_NEAR(*rows[i][0]->posOnTrack, 12.5, 0.05);
        EXPECT_DOUBLE_EQ(*rows[i][0]->startTime, 0);
    }
    // The full 3 s are back, although the picked file came in trimmed to 1 ... 2.
    EXPECT_NEAR(*rows[1][0]->endTime, 3, 0.05);
    EXPECT_EQ(rows[2][0]->filePath, recorded->filePath);
    EXPECT_EQ(rows[3][0]->title, "");
    EXPECT_EQ(rows[4][0]->title, "Bell");
}

TEST(EditorAdding, TheAddMenuHidesOnAnOutsideTapAndIsRebuiltAfterAChoice)
{
    Adding s;
    auto& editor = s.open(s.tone("a.wav", 2));
    editor.showAddMenu();
    auto menu = editor.addMenuView;
    ASSERT_TRUE(menu);
    s.run(0.3);
    s.savePng("editor-add-menu");
    std::vector<std::string> titles;
    for (auto* l : s.ui.findAll<ui::Label>(&menu->bgView())) {
        titles.push_back(l->text());
        EXPECT_TRUE(ui::test::UiHarness::showsWholeText(*l)) << l->text();
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"音乐", "Effects", "Recorder", "Text To Speech"}));
    s.ui.tap(ui::Point{100, 100});
    EXPECT_TRUE(menu->isHidden());
    editor.showAddMenu();
    // An outside tap only hides the menu: the same object is shown again. A choice, further down,
    // drops it.
    EXPECT_EQ(editor.addMenuView, menu);
    EXPECT_FALSE(menu->isHidden());

    // The music tile: the import menu over the editor, and a new menu next time.
    s.ui.tap(*menu->bgView().subviews().front());
    s.run(0.3);
    EXPECT_FALSE(editor.addMenuView);
    EXPECT_TRUE(editor.isAppendTrack);
    // Checked apart from the next expectation, which a null top controller would also pass.
    EXPECT_NE(s.ui.top(), nullptr);
    EXPECT_NE(s.ui.top(), editor.navigationController());
}

// The top bar reads the project's length as soon as it changes, not from the first Play on.
TEST(EditorAdding, TheTotalTimeFollowsTheProjectsLengthAtOnce)
{
    Adding s;
    auto& editor = s.open(s.tone("shared.wav", 4));
    auto total = [&] { return editor.editTopToolbar->totalTimeLabel().text(); };
    EXPECT_EQ(total(), "00:04");

    editor.mixEditView->movePlayLine(3);
    editor.appendSpeechFile(*s.tone("speech.wav", 5)->filePath);
    // The speech starts at 3 and lasts 5 s, so it ends at 8, after the first clip's end at 4.
    EXPECT_EQ(total(), "00:08");

    auto music = MusicModel::make();
    music->sourceName = "Bell";
    music->localFilePath = *s.tone("bell.wav", 9)->filePath;
    editor.mixEditView->movePlayLine(61);
    editor.appendSoundTrack(music);
    // 61 + 9 = 70 s, shown as 01:10.
    EXPECT_EQ(total(), "01:10");

    editor.runToolbarAction(VxEditTopToolbar::undoCode);
    s.run(0.3);
    // Undo takes back the bell alone, so the speech's end at 8 sets the length again.
    EXPECT_EQ(total(), "00:08");
    editor.runToolbarAction(VxEditTopToolbar::redoCode);
    s.run(0.3);
    EXPECT_EQ(total(), "01:10");
    // Moving the play line to 61 has not changed the played time.
    EXPECT_EQ(editor.editTopToolbar->playTimeLabel().text(), "00:00") << "nothing played";
}
