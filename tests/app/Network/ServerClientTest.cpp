#include "NetworkTestSupport.h"

#include "Network/NqeHttpClient.h"
#include "Network/VxHttpClient.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using fake::Reply;

namespace {

struct Outcome
{
    int successes = 0;
    int failures = 0;
    std::optional<VxJson> data;
    std::string failureText;
    int calls() const { return successes + failures; }
};

enum class Client
{
    Upload,     // NqeHttpClient::postEncrypted
    Dictionary, // VxHttpClient::postForDictionary
    List,       // VxHttpClient::postForList
};

Outcome post(Client client, const std::string& url, VxJson fields = VxJson::object())
{
    auto outcome = std::make_shared<Outcome>();
    auto success = [outcome](const std::optional<VxJson>& d) {
        ++outcome->successes;
        outcome->data = d;
    };
    auto failure = [outcome](const std::string& text) {
        ++outcome->failures;
        outcome->failureText = text;
    };
    if (client == Client::Upload)
        NqeHttpClient::shared()->postEncrypted(url, std::move(fields), success, failure);
    else if (client == Client::Dictionary)
        VxHttpClient::shared()->postForDictionary(url, std::move(fields), success, failure);
    else
        VxHttpClient::shared()->postForList(url, std::move(fields), success, failure);
    EXPECT_TRUE(pumpUntil([&] { return outcome->calls() > 0; }));
    pumpBriefly();
    return *outcome;
}

const char* const generic = "请求出错，稍后再试";

Reply withStatus(int status, Reply reply)
{
    reply.status = status;
    return reply;
}

} // namespace

TEST(ServerClients, JudgeEveryReplyShapeByTheReplyRules)
{
    TempHome home;
    fake::Server server;
    const VxJson object = {{"status", "1"}};
    const VxJson list = VxJson::array({{{"id", 1}}, {{"id", 2}}});
    struct Case
    {
        std::string name;
        Reply reply;
        // Expected "data" (nothing = success without data) or a failure text, per client.
        std::optional<VxJson> upload, dictionary, list;
        std::optional<std::string> failure; // all three fail with this text
    };
    const Case cases[] = {
        {"object", Reply::envelope(R"({"code":200,"data":{"status":"1"},"msg":""})"), object,
         object, std::nullopt, std::nullopt},
        {"list", Reply::envelope(R"({"code":200,"data":[{"id":1},{"id":2}]})"), list, std::nullopt,
         list, std::nullopt},
        {"mixed-list", Reply::envelope(R"({"code":200,"data":[{"id":1},3]})"),
         VxJson::parse(R"([{"id":1},3])"), std::nullopt, std::nullopt, std::nullopt},
        {"text", Reply::envelope(R"({"code":200,"data":"T1"})"), VxJson("T1"), std::nullopt,
         std::nullopt, std::nullopt},
        {"no-data", Reply::envelope(R"({"code":200})"), std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"null-data", Reply::envelope(R"({"code":200,"data":null})"), std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
        {"msg", Reply::envelope(R"({"code":500,"msg":"服务繁忙"})"), {}, {}, {}, "服务繁忙"},
        {"no-msg", Reply::envelope(R"({"code":500})"), {}, {}, {}, generic},
        {"number-msg", Reply::envelope(R"({"code":500,"msg":7})"), {}, {}, {}, generic},
        {"text-code", Reply::envelope(R"({"code":"200","data":{}})"), {}, {}, {}, generic},
        {"real-code", Reply::envelope(R"({"code":200.0})"), {}, {}, {}, generic},
        {"empty-object", Reply::envelope("{}"), {}, {}, {}, generic},
        {"json-list", Reply::envelope("[1,2]"), {}, {}, {}, generic},
        {"not-envelope",
         Reply::text(200, "<html>hello</html>"),
         {},
         {},
         {},
         "The data couldn’t be read because it isn’t in the correct format."},
        {"http-500",
         Reply::text(500, "oops"),
         {},
         {},
         {},
         "The server answered with HTTP status 500."},
        {"not-utf8",
         Reply::text(200, "\xff\xfe", "text/plain; charset=utf-8"),
         {},
         {},
         {},
         "The reply is not readable text."},
        // An envelope under another status is judged as any reply.
        {"enveloped-503",
         withStatus(503, Reply::envelope(R"({"code":503,"msg":"维护中"})")),
         {},
         {},
         {},
         "维护中"},
        {"enveloped-404-ok",
         withStatus(404, Reply::envelope(R"({"code":200,"data":{"status":"1"}})")), object, object,
         std::nullopt, std::nullopt},
        // Nested far too deep: refused while parsing, the usual failure.
        {"too-deep",
         Reply::envelope(R"({"code":200,"data":)" + std::string(20000, '[') +
                         std::string(20000, ']') + "}"),
         {},
         {},
         {},
         "The data couldn’t be read because it isn’t in the correct format."},
    };
    for (const auto& c : cases) {
        server.respond("/" + c.name, c.reply);
        const std::pair<Client, std::optional<VxJson>> expectations[] = {
            {Client::Upload, c.upload}, {Client::Dictionary, c.dictionary}, {Client::List, c.list}};
        for (const auto& [client, expected] : expectations) {
            const Outcome got = post(client, server.url("/" + c.name));
            const std::string where = c.name + " client " + std::to_string(int(client));
            EXPECT_EQ(got.calls(), 1) << where;
            if (c.failure) {
                EXPECT_EQ(got.failures, 1) << where;
                EXPECT_EQ(got.failureText, *c.failure) << where;
            } else {
                EXPECT_EQ(got.successes, 1) << where << ": " << got.failureText;
                EXPECT_EQ(got.data, expected) << where;
            }
        }
    }
}

TEST(ServerClients, TransportFailuresEndInOneFailure)
{
    TempHome home;
    fake::Server server;
    server.respond("/reset", Reply::reset());
    server.respond("/to-file", Reply::redirect("file:///etc/passwd"));
    struct Case
    {
        std::string url, text;
    };
    const Case cases[] = {
        {server.url("/reset"), ""},
        {server.url("/to-file"), "unsupported URL"},
        {"", "The server address is not set."},
        {"&vxParam=abc", "unsupported URL"},
    };
    for (const auto& c : cases) {
        for (Client client : {Client::Upload, Client::Dictionary}) {
            const Outcome got = post(client, c.url);
            EXPECT_EQ(got.failures, 1) << c.url;
            EXPECT_EQ(got.successes, 0) << c.url;
            if (!c.text.empty()) {
                EXPECT_EQ(got.failureText, c.text) << c.url;
            }
        }
    }
}

TEST(ServerClients, SendTheEnvelopeOfFieldsAndCommonParameters)
{
    TempHome home;
    ScopedLocale locale("zh_CN.UTF-8");
    fake::Server server;
    server.respond("/feedback", Reply::envelope(R"({"code":200,"data":{}})"));
    VxHttpClient::shared()->headerDic["Content-Type"] = "application/x-www-form-urlencoded";
    VxHttpClient::shared()->headerDic["X-Extra"] = "kept";
    VxJson fields = VxJson::object();
    fields["content"] = "你好，世界";
    fields["appCode"] = "someone else";
    post(Client::Dictionary, server.url("/feedback"), fields);
    post(Client::Upload, server.url("/feedback"), fields);
    VxHttpClient::shared()->headerDic.clear();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("Content-Type"), "text/plain");
        EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
        EXPECT_TRUE(std::all_of(r.body.begin(), r.body.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        ASSERT_TRUE(r.envelopeBody) << r.body;
        EXPECT_NE(r.envelopeBody->find('\n'), std::string::npos) << "pretty-printed";
        auto sent = nlohmann::json::parse(*r.envelopeBody);
        EXPECT_EQ(sent["content"], "你好，世界");
        EXPECT_EQ(sent["appCode"], "Tembrix");
        EXPECT_EQ(sent["countryCode"], "CN");
        EXPECT_EQ(sent["versionType"], "15");
        EXPECT_EQ(sent["platform"], "ios");
        EXPECT_EQ(sent.size(), 10u) << "content plus nine common keys";
    }
    EXPECT_EQ(requests[0].header("X-Extra"), "kept");
    EXPECT_FALSE(requests[1].header("X-Extra"));
}

TEST(ServerClients, UploadFormHasFileThenDataParts)
{
    TempHome home;
    fake::Server server;
    server.respond("/upload", Reply::envelope(R"({"code":200,"data":"task-1"})"));
    const std::string song(50000, 'm');
    const auto path = home.path / "song.m4a";
    std::ofstream(path, std::ios::binary) << song;

    net::MultipartForm form;
    NqeHttpClient::appendUploadFormParts(form, path.string(), "mp3", "1001");
    net::HttpRequest request;
    request.url = server.url("/upload");
    request.method = "POST";
    request.setHeader("Content-Type", "multipart/form-data; boundary=----Boundary-1");
    std::vector<double> fractions;
    bool done = false;
    NqeHttpClient::sessionManager()->upload(
        request, form,
        [&](const net::TransferProgress& p) {
            NqeHttpClient::reportUploadProgress(p, [&](double f) { fractions.push_back(f); });
        },
        [&](fnd::Result<net::HttpResponse> r) {
            done = true;
            EXPECT_TRUE(r) << r.message();
        });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    const auto parts = server.requests().at(0).parts;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "file");
    EXPECT_EQ(parts[0].fileName, "song.m4a");
    EXPECT_EQ(parts[0].contentType, "video/mp4");
    EXPECT_EQ(parts[0].data, song);
    EXPECT_EQ(parts[1].name, "imageType");
    EXPECT_EQ(parts[1].data, "mp3");
    EXPECT_EQ(parts[2].name, "appId");
    EXPECT_EQ(parts[2].data, "1001");
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(
        std::all_of(fractions.begin(), fractions.end(), [](double f) { return f >= 0 && f <= 1; }));
}

TEST(ServerClients, MakingAnInstancePutsAnHourLongSessionInPlace)
{
    const auto upload = NqeHttpClient::sessionManager();
    const auto download = VxHttpClient::sessionManager();
    NqeHttpClient nqe;
    VxHttpClient vx;
    EXPECT_NE(NqeHttpClient::sessionManager(), upload);
    EXPECT_NE(VxHttpClient::sessionManager(), download);
    EXPECT_EQ(NqeHttpClient::sessionManager()->configuration().requestTimeout, 3600);
    EXPECT_EQ(VxHttpClient::sessionManager()->configuration().requestTimeout, 3600);
    EXPECT_TRUE(nqe.headerDic.empty());
    EXPECT_TRUE(vx.headerDic.empty());
}
