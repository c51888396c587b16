/*
 * Runs the two music list requests against a local fake server and checks what is sent and how
 * replies are judged. The helpers turn each callback-style call into a plain Outcome by pumping
 * until success or failure is reported, so the tests read as straight-line code. Both loaders must
 * apply the same rules to a reply, which is why the table of cases is run through each of them.
 * The last test looks at single records: which keys are read, which are ignored and which elements
 * are left out.
 */
#include "NetworkTestSupport.h"

#include "Network/BGMService.h"
#include "Network/VxCommonParams.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <ctime>

using fake::Reply;

namespace {

// Either callback sets done, and succeeded tells which one ran. On success failure stays empty,
// which lets the case table compare both fields in every row.
struct Outcome
{
    bool done = false;
    bool succeeded = false;
    std::string failure;
    std::vector<MusicTagModelPtr> tags;
    std::vector<MusicModelPtr> sources;
};

// The callbacks write into the local Outcome by reference, so pumping has to go on until one of
// them has fired before the value is returned.
Outcome loadTags(const std::string& url)
{
    Outcome o;
    BGMService::loadMusicTags(
        url, "POST", VxJson::object(),
        [&](std::vector<MusicTagModelPtr> tags) {
            o.done = o.succeeded = true;
            o.tags = std::move(tags);
        },
        [&](const std::string& text) {
            o.done = true;
            o.failure = text;
        });
    EXPECT_TRUE(pumpUntil([&] { return o.done; }));
    return o;
}

Outcome loadSources(const std::string& url)
{
    Outcome o;
    BGMService::readMusicSourceListUrl(
        url, "POST", VxJson::object(),
        [&](std::vector<MusicModelPtr> sources) {
            o.done = o.succeeded = true;
            o.sources = std::move(sources);
        },
        [&](const std::string& text) {
            o.done = true;
            o.failure = text;
        });
    EXPECT_TRUE(pumpUntil([&] { return o.done; }));
    return o;
}

// Today's date by the C library, "yyyy-MM-dd".
std::string calendarToday()
{
    char today[16];
    const std::time_t now = std::time(nullptr);
    // The text takes ten characters plus the terminator, which fits the buffer of 16.
    std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
    return today;
}

} // namespace

TEST(BGMService, SendsTheCommonParametersInClearWithThePostMethodText)
{
    TempHome home;
    fake::Server server;
    server.respond("/tags", Reply::envelope(R"({"code":200,"data":[]})"));
    server.respond("/sources", Reply::envelope(R"({"code":200,"data":[]})"));
    EXPECT_TRUE(loadTags(server.url("/tags?k=1")).succeeded);
    EXPECT_TRUE(loadSources(server.url("/sources?k=1")).succeeded);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> common;
    // The expected keys come from the same function applied to an empty object, so the test
    // follows when a common parameter is added. Only the keys are compared, in iteration order,
    // not their values.
    const VxJson commonParams = addCommonParams(VxJson::object());
    for (const auto& [key, value] : commonParams.items())
        common.push_back(key);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.query, "k=1");
        EXPECT_FALSE(r.envelopeBody) << "the body travels in clear";
        // With exceptions switched off, a body that is not JSON gives a value that is_object
        // rejects, so the check below can print the body instead of the test ending in a throw.
        const VxJson body = VxJson::parse(r.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << r.body;
        std::vector<std::string> keys;
        for (const auto& [key, value] : body.items())
            keys.push_back(key);
        EXPECT_EQ(keys, common);
        // A line break, two spaces and a quote are what an indented object has before its first
        // key; compact output has no such sequence.
        EXPECT_NE(r.body.find("\n  \""), std::string::npos) << "pretty-printed";
    }
}

TEST(BGMService, JudgesRepliesByCodeDataAndElements)
{
    TempHome home;
    fake::Server server;
    struct Case
    {
        const char* name;
        Reply reply;
        bool succeeded;
        std::string failure;
    };
    const std::string generic = kServerFailureText;
    // Success needs the number 200 as code and a data list holding nothing but objects; an empty
    // list qualifies. Otherwise the failure text is msg if that is a non-empty string, and the
    // generic text if not. So code 500 with msg 5 gives the generic text, while 401 with "denied"
    // gives "denied". Bytes that are not UTF-8 have a text of their own.
    const Case cases[] = {
        {"empty list", Reply::envelope(R"({"code":200,"data":[]})"), true, ""},
        {"object with msg", Reply::envelope(R"({"code":200,"data":{},"msg":"no"})"), false, "no"},
        {"object", Reply::envelope(R"({"code":200,"data":{"id":1}})"), false, generic},
        {"no data", Reply::envelope(R"({"code":200})"), false, generic},
        {"list with a number", Reply::envelope(R"({"code":200,"data":[{"id":1},3]})"), false,
         generic},
        {"code 500, numeric msg", Reply::envelope(R"({"code":500,"msg":5})"), false, generic},
        {"code 401 with msg", Reply::envelope(R"({"code":401,"msg":"denied"})"), false, "denied"},
        {"code 400, empty msg", Reply::envelope(R"({"code":400,"msg":""})"), false, generic},
        {"object with empty msg", Reply::envelope(R"({"code":200,"data":{},"msg":""})"), false,
         generic},
        {"code as text", Reply::envelope(R"({"code":"200","data":[]})"), false, generic},
        {"top-level list", Reply::envelope(R"([{"code":200}])"), false, generic},
        {"not UTF-8", Reply::text(200, "\xff\xfe\x80"), false, VxServerExchange::kNotTextText},
    };
    for (const Case& c : cases) {
        // Each row puts its reply on the same path, replacing the one before, and both loaders
        // then have to judge it alike.
        server.respond("/r", c.reply);
        const Outcome tags = loadTags(server.url("/r?a"));
        const Outcome sources = loadSources(server.url("/r?a"));
        for (const Outcome* o : {&tags, &sources}) {
            EXPECT_EQ(o->succeeded, c.succeeded) << c.name;
            EXPECT_EQ(o->failure, c.failure) << c.name;
        }
    }

    // For broken JSON, a dropped connection and an empty address, only the presence of some text
    // is checked, not its wording. Even the empty address must reach the failure callback, or the
    // helper would wait in vain.
    server.respond("/r", Reply::envelope("not json"));
    const Outcome parse = loadTags(server.url("/r?a"));
    EXPECT_FALSE(parse.succeeded);
    EXPECT_FALSE(parse.failure.empty());

    server.respond("/r", Reply::reset());
    const Outcome transport = loadSources(server.url("/r?a"));
    EXPECT_FALSE(transport.succeeded);
    EXPECT_FALSE(transport.failure.empty());

    const Outcome badUrl = loadTags("");
    EXPECT_FALSE(badUrl.succeeded);
    EXPECT_FALSE(badUrl.failure.empty());
}

TEST(BGMService, ReadsOnlyTheRecordsKeysAndDropsElementsWithoutAnIntegerId)
{
    TempHome home;
    fake::Server server;
    // Of four elements two remain: ids 3 and 5. The id "4" is text and the third element has none,
    // so both are dropped without failing the list. A tagName of 7 only leaves that field empty.
    server.respond("/tags", Reply::envelope(R"({"code":200,"data":[
        {"id":3,"tagName":"Rain","coverImageName":"x","itemCount":9},
        {"id":"4","tagName":"No id"},
        {"tagName":"Missing"},
        {"id":5,"tagName":7}]})"));
    // Some of these keys describe state on the device, such as haveDownloaded, status and
    // localFilePath. The reply fills them in to prove that they are ignored and the defaults stay.
    server.respond("/sources", Reply::envelope(R"({"code":200,"data":[
        {"id":11,"sourceName":"Drops","coverUrl":"http://c/1.png","author":"A","sourceFrom":"F",
         "musicSourceUrl":"http://m/1.mp3","fileSize":1024,"duration":"00:12","haveDownloaded":1,
         "status":2,"localFilePath":"/x","tagId":9}]})"));

    const Outcome tags = loadTags(server.url("/tags?a"));
    ASSERT_TRUE(tags.succeeded);
    ASSERT_EQ(tags.tags.size(), 2u);
    EXPECT_EQ(tags.tags[0]->id, 3);
    EXPECT_EQ(tags.tags[0]->tagName, "Rain");
    EXPECT_FALSE(tags.tags[0]->coverImageName);
    EXPECT_EQ(tags.tags[0]->itemCount, 0);
    EXPECT_EQ(tags.tags[1]->id, 5);
    EXPECT_FALSE(tags.tags[1]->tagName);

    const std::string dayBefore = calendarToday();
    const Outcome sources = loadSources(server.url("/sources?a"));
    ASSERT_TRUE(sources.succeeded);
    ASSERT_EQ(sources.sources.size(), 1u);
    const MusicModel& s = *sources.sources[0];
    EXPECT_EQ(s.id, 11);
    EXPECT_EQ(s.sourceName, "Drops");
    EXPECT_EQ(s.coverUrl, "http://c/1.png");
    EXPECT_EQ(s.author, "A");
    EXPECT_EQ(s.sourceFrom, "F");
    EXPECT_EQ(s.musicSourceUrl, "http://m/1.mp3");
    EXPECT_FALSE(s.fileSize) << "a number is not converted";
    EXPECT_EQ(s.duration, "00:12");
    EXPECT_FALSE(s.haveDownloaded);
    EXPECT_EQ(s.status, MusicDownloadStatus::Init);
    EXPECT_FALSE(s.localFilePath);
    EXPECT_FALSE(s.tagId);
    EXPECT_FALSE(s.tagName);

    // Today as the calendar says, not as the app's own helper writes it (either day when a
    // midnight came between).
    EXPECT_TRUE(s.createTime == dayBefore || s.createTime == calendarToday()) << s.createTime;
}
