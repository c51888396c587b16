/*
 * Runs the client of a stem separation service against a fake server: upload a song, ask about its
 * task, report the saved task and download a stem. The helpers upload and query turn the callback
 * style into plain values by pumping the event loop until a callback has fired and then a little
 * longer, so a second, unwanted callback is counted too. The table tests make a fresh Service for
 * each case, so request counts start at zero and no reply is left over from the case before.
 */
#include "NetworkTestSupport.h"

#include "Engine/VxMediaDuration.h"
#include "Network/VxExtractManager.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"

#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using fake::Reply;

namespace {

// A fake separation service in a fresh home, with its four endpoints and an app id set.
struct Service
{
    TempHome home;
    fake::Server server;

    Service() { writeSeparationSettings(server); }
};

// What reached the caller of one request.
struct Outcome
{
    // Success and failure share this count, so 1 means that exactly one of them fired, once. The
    // still-running answer has its own count below.
    int calls = 0;
    std::optional<std::string> id;
    std::vector<std::string> urls, names;
    std::optional<std::string> failure;
    int stillRunning = 0;
};

Outcome upload(const std::string& file, VxEditType type)
{
    // The callbacks hold the outcome by shared pointer, so one that fires after this function has
    // given up waiting still writes to live memory.
    auto o = std::make_shared<Outcome>();
    VxExtractManager::startExtract(
        file, type, {},
        [o](const std::string& id) {
            ++o->calls;
            o->id = id;
        },
        [o](const std::string& text) {
            ++o->calls;
            o->failure = text;
        });
    pumpUntil([o] { return o->calls > 0; });
    pumpBriefly();
    return *o;
}

// Asks about the task once and collects the answer. requestsBefore is what the server had already
// recorded; one more request is expected, so a repeat sent by the manager itself during the brief
// extra pumping shows up as a failure.
Outcome query(const std::string& taskId, VxEditType type, const fake::Server& server,
              std::size_t requestsBefore)
{
    auto o = std::make_shared<Outcome>();
    VxExtractManager::queryExtractTaskRequest(
        taskId, type,
        [o](const std::vector<std::string>& urls, const std::vector<std::string>& names) {
            ++o->calls;
            o->urls = urls;
            o->names = names;
        },
        [o](const std::string& text) {
            ++o->calls;
            o->failure = text;
        },
        [o] { ++o->stillRunning; });
    pumpUntil([o] { return o->calls > 0 || o->stillRunning > 0; });
    pumpBriefly();
    EXPECT_EQ(server.requests().size(), requestsBefore + 1);
    return *o;
}

std::string song(const Service& s)
{
    const auto path = s.home.path / "My Song.mp3";
    std::ofstream(path) << "ID3 song bytes";
    return path.string();
}

} // namespace

TEST(VxExtractManager, UploadGoesToTheSplitsAddressWithItsPartsAndHeaders)
{
    struct Case
    {
        VxEditType type;
        const char* path;
    };
    // The edit type alone selects the address: extractVocal goes to /two and extractBass to /six.
    for (const Case c :
         {Case{VxEditType::extractVocal, "/two"}, Case{VxEditType::extractBass, "/six"}}) {
        Service s;
        s.server.respond(c.path, Reply::envelope(R"({"code":200,"data":"task-1"})"));
        const Outcome o = upload(song(s), c.type);
        EXPECT_EQ(o.id, "task-1") << c.path;
        const auto requests = s.server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& r = requests[0];
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.method, "POST");
        ASSERT_EQ(r.parts.size(), 3u);
        EXPECT_EQ(r.parts[0].name, "file");
        EXPECT_EQ(r.parts[0].fileName, "My Song.mp3");
        EXPECT_EQ(r.parts[0].contentType, "video/mp4");
        EXPECT_EQ(r.parts[0].data, "ID3 song bytes");
        EXPECT_EQ(r.parts[1].name, "imageType");
        EXPECT_EQ(r.parts[1].data, "mp3");
        EXPECT_EQ(r.parts[2].name, "appId");
        EXPECT_EQ(r.parts[2].data, "4711");
        EXPECT_TRUE(
            r.header("Content-Type").value_or("").starts_with("multipart/form-data; boundary="));
        EXPECT_EQ(r.header("Accept"),
                  "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
        EXPECT_EQ(r.header("Accept-Language"), "zh-CN,zh-Hans;q=0.9");
        EXPECT_EQ(r.header("Origin"), "file://");
        EXPECT_EQ(r.header("Accept-Encoding"), "gzip, deflate");
    }
}

TEST(VxExtractManager, UploadRepliesGiveTheIdOrOneFailureText)
{
    struct Case
    {
        const char* name;
        Reply reply;
        std::optional<std::string> id;
        std::optional<std::string> failure; // "*": any non-empty text
    };
    // Code 200 is not enough: the id is taken only when data is text. Otherwise msg is the failure
    // text if the reply has one, and a fixed sentence stands in if not, as with the number 7 alone
    // or the list [1,2].
    const std::vector<Case> cases = {
        {"text data", Reply::envelope(R"({"code":200,"data":"abc"})"), "abc", {}},
        {"numeric data with msg",
         Reply::envelope(R"({"code":200,"data":7,"msg":"busy"})"),
         {},
         "busy"},
        {"numeric data without msg",
         Reply::envelope(R"({"code":200,"data":7})"),
         {},
         "请求出错，稍后再试"},
        {"other code", Reply::envelope(R"({"code":500,"msg":"full"})"), {}, "full"},
        {"not JSON", Reply::text(200, "no envelope here"), {}, "*"},
        {"not a reply object", Reply::envelope(R"([1,2])"), {}, "请求出错，稍后再试"},
        {"transport", Reply::reset(), {}, "*"},
    };
    for (const auto& c : cases) {
        Service s;
        s.server.respond("/two", c.reply);
        const Outcome o = upload(song(s), VxEditType::extractVocal);
        EXPECT_EQ(o.calls, 1) << c.name;
        EXPECT_EQ(o.id, c.id) << c.name;
        if (c.failure == "*")
            EXPECT_FALSE(o.failure.value_or("").empty()) << c.name;
        else
            EXPECT_EQ(o.failure, c.failure) << c.name;
    }
}

TEST(VxExtractManager, UploadWithoutAppIdOrAddressFailsClearly)
{
    Service s;
    // This replaces the settings that the Service constructor wrote, so it has to come after it;
    // the manager then finds neither address nor app id.
    std::ofstream(VxServerSettings::path()) << "{}";
    const Outcome o = upload(song(s), VxEditType::extractBass);
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.failure.value_or("").empty());
    EXPECT_TRUE(s.server.requests().empty());
}

TEST(VxExtractManager, TaskDataMeansStemsRunningOrFailure)
{
    const std::string a = "http://h/a.mp3", b = "https://h/b.mp3";
    struct Case
    {
        const char* name;
        VxEditType type;
        std::string data;
        std::vector<std::string> names; // expected stems, in order
        std::optional<std::string> failure;
        bool running = false;
    };
    // An object must hold each stem of the edit type as an http or https address; one missing or
    // bad stem rejects the whole reply. The names come back in a fixed order, whatever the order
    // of the keys. Empty text means still running, other text is the failure itself, and a number
    // or a list gives "error".
    const std::vector<Case> cases = {
        {"two stems, extra key ignored",
         VxEditType::extractVocal,
         R"({"other":"http://h/o.mp3","accompaniment":"https://h/b.mp3","vocals":"http://h/a.mp3"})",
         {"vocals", "accompaniment"},
         {}},
        {"six stems in another order",
         VxEditType::extractBass,
         R"({"other":"http://h/6","guitar":"http://h/5","piano":"http://h/4","drums":"http://h/3","bass":"http://h/2","vocals":"http://h/1"})",
         {"vocals", "bass", "drums", "piano", "guitar", "other"},
         {}},
        {"six stems without guitar",
         VxEditType::extractBass,
         R"({"other":"http://h/6","piano":"http://h/4","drums":"http://h/3","bass":"http://h/2","vocals":"http://h/1"})",
         {},
         "Data error"},
        {"a stem that is no text",
         VxEditType::extractVocal,
         R"({"vocals":"http://h/a","accompaniment":5})",
         {},
         "Data error"},
        {"a stem that is no web address",
         VxEditType::extractVocal,
         R"({"vocals":"file:///etc/passwd","accompaniment":"http://h/b"})",
         {},
         "Data error"},
        {"still running", VxEditType::extractVocal, R"("")", {}, {}, true},
        {"failure text",
         VxEditType::extractVocal,
         R"("separation failed")",
         {},
         "separation failed"},
        {"number", VxEditType::extractVocal, "3", {}, "error"},
        {"list", VxEditType::extractVocal, "[]", {}, "error"},
    };
    for (const auto& c : cases) {
        Service s;
        // The data is spliced in as raw JSON, so the running case sends {"code":200,"data":""}.
        s.server.respond("/query", Reply::envelope(R"({"code":200,"data":)" + c.data + "}"));
        const Outcome o = query("task-9", c.type, s.server, 0);
        EXPECT_EQ(o.names, c.names) << c.name;
        EXPECT_EQ(o.urls.size(), c.names.size()) << c.name;
        EXPECT_EQ(o.failure, c.failure) << c.name;
        EXPECT_EQ(o.stillRunning, c.running ? 1 : 0) << c.name;
        EXPECT_EQ(o.calls, c.running ? 0 : 1) << c.name;
        EXPECT_EQ(s.server.requests()[0].vxParam, R"({"taskId":"task-9"})") << c.name;
    }
    // The table compares only the number of addresses, so this last query checks that each one
    // stands at the place of its stem name.
    Service s;
    s.server.respond("/query", Reply::envelope(R"({"code":200,"data":{"vocals":")" + a +
                                               R"(","accompaniment":")" + b + R"("}})"));
    EXPECT_EQ(query("t", VxEditType::extractVocal, s.server, 0).urls,
              (std::vector<std::string>{a, b}));
}

TEST(VxExtractManager, SavedTaskReplyRemovesTheIdOnlyWhileUnchanged)
{
    Service s;
    s.server.respond("/saved", Reply::envelope(R"({"code":200,"data":"ok"})"));
    auto& defaults = fnd::UserDefaults::standard();
    for (const bool replaced : {false, true}) {
        VxExtractManager::saveTaskId("old");
        const std::size_t before = s.server.requests().size();
        VxExtractManager::sendSavedTask("old");
        // Saving a new id after the report has been sent means the reply for "old" finds an id it
        // must leave alone.
        if (replaced) VxExtractManager::saveTaskId("new");
        pumpUntil([&] { return s.server.requests().size() > before; });
        pumpBriefly();
        // In the first pass the id should vanish, which is worth waiting for. In the second it
        // should stay, so the condition is true at once and the brief pumping that follows gives a
        // wrong removal time to happen.
        pumpUntil([&] { return !defaults.string("extractTaskId") || replaced; });
        pumpBriefly();
        EXPECT_EQ(s.server.requests().back().vxParam, R"({"taskId":"old"})");
        EXPECT_EQ(defaults.string("extractTaskId"),
                  replaced ? std::optional<std::string>("new") : std::nullopt);
        EXPECT_EQ(defaults.object("startExtractTime").has_value(), replaced);
    }
}

TEST(VxExtractManager, StemDownloadEncodesTheAddressAndReplacesTheFile)
{
    Service s;
    const fs::path tone = s.home.path / "tone.wav";
    ASSERT_TRUE(makeTone(tone, 1.0));
    std::ifstream in(tone, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    s.server.respond("/stems/lead%20vocals.wav", Reply::text(200, bytes, "audio/wav"));
    const fs::path stored = fnd::Paths::documents() / "vocals_0303140509.wav";
    // The older file sits at the very path the download will use, so the size check below shows
    // that it was replaced and not kept or added to.
    std::ofstream(stored) << "an older stem";

    auto model = VxFileModel::make();
    bool done = false;
    // The address is passed with a plain space; the recorded target has %20 in its place. The
    // length comes from the function handed in, here about one second for the tone.
    VxExtractManager::downloadStem(model, s.server.url("/stems/lead vocals.wav"),
                                   "vocals_0303140509", VxMediaDuration::of, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_EQ(s.server.requests().size(), 1u);
    EXPECT_EQ(s.server.requests()[0].target, "/stems/lead%20vocals.wav");
    EXPECT_EQ(model->filePath, stored.string());
    EXPECT_EQ(model->fileName, "vocals_0303140509");
    EXPECT_NEAR(model->totalTime, 1.0, 0.05);
    EXPECT_EQ(model->startTime, 0.0);
    EXPECT_EQ(model->endTime, model->totalTime);
    EXPECT_EQ(fs::file_size(stored), bytes.size());

    // A failed download still completes, and the model stays without a file.
    auto missing = VxFileModel::make();
    // Without this reset the next wait would end at once on the result of the first download.
    done = false;
    VxExtractManager::downloadStem(missing, s.server.url("/stems/none.mp3"), "bass_1",
                                   VxMediaDuration::of, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(missing->filePath);
    EXPECT_FALSE(missing->endTime);
}
