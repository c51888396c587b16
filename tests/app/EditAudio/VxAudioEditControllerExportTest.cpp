/*
 * Runs exports and shares through the editor screen and checks what they leave behind: files in
 * Documents, the archived library, folder rows, the reload notification and the hint. A session
 * starts with its own database and a two-second tone; a test opens a project on it, exports, lets
 * the session run and only then looks. Sound is judged by probing or decoding the finished file,
 * so a wrong codec, an extra lossy step or clipping shows up even when the editor reports success.
 */
#include "Engine/VxMediaDuration.h"
#include "Engine/VxMixExport.h"
#include "app/EditAudio/EditorSession.h"

#include "Common/Widgets/VxExportView.h"
#include "Common/Widgets/VxMenuController.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"

#include "foundation/NotificationCenter.h"
#include "media/AudioFileReader.h"
#include "support/media/MediaFixtures.h"
#include "ui/Button.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// A file that can't be opened reads as an empty string, so a comparison with expected content
// fails instead of throwing.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Export : EditorSession
{
    VxFileModelPtr song;

    Export()
    {
        // DbManager is shared by the whole process, so the database is replaced for each session;
        // folderRows later reads through the same manager.
        auto& db = DbManager::shared();
        db.db = DbManager::makeDatabase();
        db.dbOperator->createTables(*db.db);
        const auto path = documents() / "song.wav";
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow.
        EXPECT_TRUE(fixtures::tone(path.string(), 2));
        song = VxMediaDuration::makeFromFile(path.string(), "song", VxDataSource::dsImport);
    }
    // When no list can be loaded the result is an empty list, so tests of exports that must add
    // nothing can simply check empty().
    VxFileModelList library()
    {
        return VxCacheManager::shared()
            .loadFileModels(VxCacheManager::libraryArchivePath())
            .value_or(VxFileModelList{});
    }
    // Opens and closes the database around the query. A failed open gives no rows, and a row
    // without a path still counts, as an empty string.
    std::vector<std::string> folderRows()
    {
        auto& db = DbManager::shared();
        std::vector<std::string> paths;
        if (!db.db->open()) return paths;
        for (auto& r : db.dbOperator->selectAllFolderModel(*db.db))
            paths.push_back(r->localFilePath.value_or(""));
        db.db->close();
        return paths;
    }
    // Runs an export to its end through the screen.
    void exportAs(const std::string& name, const std::string& format, bool share = false)
    {
        if (share)
            editor->shareFile(name, format);
        else
            editor->makeFile(name, format);
        // Callers read the files and the hint straight after this, so the export has to finish
        // within this half second.
        run(0.5);
    }
};

} // namespace

TEST(EditorExport, EachFormatLeavesOneFileInTheLibraryWithItsFolderRow)
{
    struct Case
    {
        const char* format;
        const char* ext;
        const char* stream; // as ffprobe reads it: codec,type,rate,channels
    };
    const Case cases[] = {
        {"AAC", "aac", "aac,audio,44100,2"},    {"MP3", "mp3", "mp3,audio,44100,2"},
        {"FLAC", "flac", "flac,audio,44100,2"}, {"WAV", "wav", "pcm_s16le,audio,44100,2"},
        {"m4a", "m4a", "alac,audio,44100,2"}, // the render itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // A new session per format, because the checks below expect exactly one folder row and one
        // reload.
        Export s;
        s.open(s.song);
        int reloads = 0;
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            "VxReloadLibraryNotification", [&](const fnd::Notification&) { ++reloads; });
        // Taken after open, so that song.wav and whatever opening the project wrote are not
        // counted as output.
        const auto before = s.documentFiles();
        s.exportAs("Mix", c.format);

        auto after = s.documentFiles();
        for (const auto& f : before)
            after.erase(f);
        // Only the archives and the finished file are new: no render or AAC step is left.
        const std::string target = std::string("Mix.") + c.ext;
        std::set<std::string> media;
        for (const auto& f : after)
            if (f.find(".archive") == std::string::npos && f.find(".db") == std::string::npos)
                media.insert(f);
        EXPECT_EQ(media, std::set<std::string>{target});
        const std::string path = (EditorSession::documents() / target).string();
        const std::string probed = fixtures::ffprobe(path);
        EXPECT_NE(probed.find(c.stream), std::string::npos) << probed;

        auto items = s.library();
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front()->filePath, path);
        EXPECT_EQ(items.front()->title, "Mix");
        EXPECT_EQ(items.front()->dataSource, VxDataSource::Edited);
        // Lossy encoders pad the sound to whole frames, so the length is only near two seconds.
        EXPECT_NEAR(items.front()->endTime.value_or(0), 2, 0.1);
        EXPECT_EQ(s.folderRows(), std::vector<std::string>{path});
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(s.hint(), "导出文件成功");
        // The observer holds a reference to reloads, which ends with this pass of the loop.
        fnd::NotificationCenter::defaultCenter().removeObserver(token);
    }
}

// The samples of a file as ffmpeg decodes them, mono floats.
std::vector<float> decoded(const std::filesystem::path& path)
{
    // The raw samples go to a file beside the input and are removed once read. If ffmpeg fails the
    // result is empty, which the callers' size checks catch.
    const auto raw = path.string() + ".f32";
    if (!fixtures::ffmpeg({"-i", path.string(), "-ac", "1", "-f", "f32le", raw})) return {};
    const std::string bytes = readFile(raw);
    std::filesystem::remove(raw);
    // Four bytes make one sample: two seconds at 44100 Hz are 352800 bytes and 88200 values. The
    // bytes are copied as they are, so the host must be little endian.
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

TEST(EditorExport, AnMp3IsOneLossyStepFromTheMixAtAConstant192kbsAndStartsWithIt)
{
    Export s;
    s.open(s.song);
    s.exportAs("Mix", "MP3");
    const auto frames = fixtures::mp3Frames((EditorSession::documents() / "Mix.mp3").string());
    EXPECT_NE(frames.first.find("Info"), std::string::npos) << "LAME's tag of a constant rate";
    // Two seconds hold about 77 frames of 1152 samples. The minimum keeps the next comparison from
    // passing on an empty list.
    ASSERT_GT(frames.kilobits.size(), 50u);
    EXPECT_EQ(frames.kilobits, std::vector<int>(frames.kilobits.size(), 192));
    const auto mp3 = decoded(EditorSession::documents() / "Mix.mp3");
    const auto source = decoded(EditorSession::documents() / "song.wav");
    ASSERT_GT(source.size(), 44100u);
    ASSERT_GE(mp3.size(), source.size() - 1152);
    // Over the middle of the tone: any lag, or a second lossy step, shows as noise.
    double signal = 0, noise = 0;
    // Leaves out 0.1 s at both ends. The size checks above keep the unsigned subtraction from
    // wrapping and i inside mp3, which may be up to 1152 samples shorter than the source.
    for (size_t i = 4410; i < source.size() - 4410; ++i) {
        signal += double(source[i]) * source[i];
        noise += (double(mp3[i]) - source[i]) * (double(mp3[i]) - source[i]);
    }
    // 30 dB means the summed squared error is below a thousandth of the signal's energy.
    EXPECT_GT(10 * std::log10(signal / noise), 30) << "dB of signal to noise";
}

TEST(EditorExport, AHostileOrTakenNameStaysInDocumentsAndOverwritesNothing)
{
    Export s;
    s.open(s.song);
    // Files of the names an export would take, and one outside Documents.
    const auto docs = EditorSession::documents();
    // These four are all inside Documents; the path outside it is only checked for absence below.
    for (const char* f : {"Mix.m4a", "Mix.aac", "Mix.mp3", "evil.mp3"}) {
        std::FILE* out = std::fopen((docs / f).c_str(), "w");
        ASSERT_TRUE(out);
        std::fputs("keep", out);
        std::fclose(out);
    }
    s.exportAs("Mix", "MP3");
    s.run(2);
    s.exportAs("../evil", "MP3");
    s.run(2);
    // This export comes last because the hint checked below must be the one from its failure.
    s.exportAs("..", "WAV");

    for (const char* f : {"Mix.m4a", "Mix.aac", "Mix.mp3", "evil.mp3"})
        EXPECT_EQ(readFile(docs / f), "keep") << f;
    // Where "../evil" would land if its slash were kept; the slash becomes an underscore instead.
    EXPECT_FALSE(std::filesystem::exists(docs.parent_path() / "evil.mp3"));
    auto items = s.library();
    // The newest entry comes first, and the failed export adds none.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->filePath, (docs / ".._evil.mp3").string());
    EXPECT_EQ(items[1]->filePath, (docs / "Mix(1).mp3").string());
    EXPECT_NE(items[0]->index, items[1]->index);
    EXPECT_EQ(s.hint(), "保存失败，请联系客服人员"); // ".." names no file at all
    EXPECT_FALSE(s.documentFiles().count("Mix(1).m4a"));
    EXPECT_FALSE(s.documentFiles().count("Mix(1).aac"));
}

TEST(EditorExport, AFailedConversionReportsFailureAndLeavesNothing)
{
    Export s;
    s.open(s.song);
    const auto before = s.documentFiles();
    s.exportAs("Mix", "OGG"); // no converter takes it
    EXPECT_EQ(s.hint(), "保存失败，请联系客服人员");
    EXPECT_TRUE(s.library().empty());
    // Only archives may be new, so a render left over from the failed conversion is reported by
    // name.
    auto after = s.documentFiles();
    for (const auto& f : after)
        EXPECT_TRUE(before.count(f) || f.find(".archive") != std::string::npos) << f;
}

TEST(EditorExport, SharedFilesNeverJoinTheLibraryAndGoWhenTheShareEnds)
{
    struct Case
    {
        const char* choice;
        bool kept;
    };
    for (auto c : {Case{"Cancel", false}, Case{"Save To Files", false}}) {
        SCOPED_TRACE(c.choice);
        Export s;
        s.open(s.song);
        s.exportAs("Shared", "WAV", true);
        const auto path = (EditorSession::documents() / "Shared.wav").string();
        // Without this check, the file's absence at the end would not prove that ending the share
        // removed it.
        ASSERT_TRUE(std::filesystem::exists(path));
        auto* menu = s.ui.topAs<VxMenuController>();
        ASSERT_TRUE(menu && menu->shareTypeMenuView);
        ui::Button* b = nullptr;
        for (auto* btn : s.ui.findAll<ui::Button>(menu->shareTypeMenuView.get()))
            if (btn->currentTitle() == c.choice) b = btn;
        ASSERT_TRUE(b);
        s.ui.tap(*b);
        s.run(0.5);
        // This choice opens a picker, and cancelling it must remove the shared file just as Cancel
        // does.
        if (std::string(c.choice) == "Save To Files") {
            ASSERT_TRUE(s.ui.cancelPicker());
            s.run(0.5);
        }
        EXPECT_EQ(std::filesystem::exists(path), c.kept);
        EXPECT_TRUE(s.library().empty());
        EXPECT_FALSE(s.editor->saveToLocalDocumentFilePath);
    }
}

TEST(EditorExport, TheDialogOpensOnlyOverTracks)
{
    Export s;
    auto& editor = s.open();
    editor.saveAction();
    EXPECT_FALSE(editor.exportEditView);
    EXPECT_EQ(s.hint(), "请先添加音频");
    // The reference taken from the first open must not be used after this.
    s.editor.reset();
    s.root->dismiss(false);
    s.run(3);

    auto& second = s.open(s.song);
    second.saveAction();
    ASSERT_TRUE(second.exportEditView);
    EXPECT_EQ(second.exportEditView->layer().zPosition(), 999);
    // rfind from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(second.exportEditView->tfFileName().text().rfind("Edit-", 0), 0u);
    s.ui.tap(second.exportEditView->closeBtn());
    EXPECT_TRUE(second.exportEditView->isHidden());
}

TEST(EditorExport, AnMp3OrAacKeepsAMixLouderThanFullScale)
{
    for (const char* format : {"MP3", "AAC"}) {
        SCOPED_TRACE(format);
        Export s;
        // The expression 880*PI*t is a 440 Hz sine, given once per channel. Float samples are
        // needed because integer PCM can't hold values above full scale.
        const auto loud = EditorSession::documents() / "loud.wav";
        // A sine peaking at 1.5, in float.
        ASSERT_TRUE(fixtures::ffmpeg({"-f", "lavfi", "-i",
                                      "aevalsrc=1.5*sin(880*PI*t)|1.5*sin(880*PI*t):s=44100:d=2",
                                      "-c:a", "pcm_f32le", loud.string()}));
        s.open(VxMediaDuration::makeFromFile(loud.string(), "loud", VxDataSource::dsImport));
        s.exportAs("Mix", format);
        std::string extension = format;
        for (char& c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        auto r = media::AudioFileReader::open(
            (EditorSession::documents() / ("Mix." + extension)).string());
        ASSERT_TRUE(r) << r.message();
        // read counts in frames, so the stereo block holds 4096 * 2 floats and n frames mean n * 2
        // samples.
        std::vector<float> block(4096 * 2);
        float peak = 0;
        while (int64_t n = (*r)->read(block.data(), 4096))
            for (int64_t i = 0; i < n * 2; ++i)
                peak = std::max(peak, std::fabs(block[size_t(i)]));
        // Clamping to full scale on the way would leave a peak near 1.0; 1.4 allows for some
        // coding loss from 1.5.
        EXPECT_GT(peak, 1.4f);
    }
}
