#include "NetworkTestSupport.h"

#include "Common/VxTools.h"
#include "Network/VxAESUtils.h"
#include "Network/VxCommonParams.h"
#include "Network/VxDebugToServerLog.h"
#include "Network/VxHostDescription.h"
#include "Network/VxServerEndpoints.h"
#include "support/TempHome.h"

#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

using fake::Reply;

namespace {

// Splits "endpoint&vxParam=envelope" and opens the envelope independently.
std::pair<std::string, std::optional<std::string>> splitParam(const std::string& url)
{
    const auto at = url.find("&vxParam=");
    if (at == std::string::npos) return {url, std::nullopt};
    return {url.substr(0, at), fake::envelopeDecrypt(url.substr(at + 9))};
}

} // namespace

TEST(Endpoints, OpenFromTheSettingsFileAndUnsetOnesAreEmpty)
{
    TempHome home;
    EXPECT_EQ(endpointUrl(VxEndpointRole::feedback), "");
    EXPECT_EQ(queryExtractTaskUrl("T1"), "");
    EXPECT_EQ(musicTagsUrl(2), "");
    writeEndpoints({{"feedback", "https://api.example.invalid/feedback?v=1"}});
    EXPECT_EQ(endpointUrl(VxEndpointRole::feedback), "https://api.example.invalid/feedback?v=1");
    EXPECT_EQ(decryptEndpointUrl("not an envelope"), "");
}

// Decided on the scheme and host libcurl reads, however the text spells them; a used address
// comes in the form libcurl fetches, so the check and the fetch cannot disagree.
TEST(Endpoints, APlainHttpAddressIsUsedOnlyForThisComputer)
{
    TempHome home;
    struct Case
    {
        const char* text;
        const char* used; // empty: refused
    };
    for (const Case& c : {
             Case{"https://api.example.invalid/x", "https://api.example.invalid/x"},
             Case{"hTTps:/api.example.invalid/x", "https://api.example.invalid/x"},
             Case{"https:///api.example.invalid/x?a=1", "https://api.example.invalid/x?a=1"},
             Case{"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
             Case{"http:/127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
             Case{"http://2130706433/x", "http://127.0.0.1/x"},
             Case{"http://localhost/x", "http://localhost/x"},
             Case{"http://LOCALHOST/x", "http://LOCALHOST/x"},
             Case{"http://[::1]:9/x", "http://[::1]:9/x"},
             Case{"http://h/x", ""},
             Case{"HTTP://api.example.invalid/x", ""},
             Case{"http:/10.77.0.1:18200/poll", ""},
             Case{"http:///10.77.0.1:18200/poll", ""},
             Case{"Http:/10.77.0.1:18200/poll", ""},
             Case{"http:\\\\10.77.0.1:18200/poll", ""},
             Case{"http:10.77.0.1:18200/poll", ""},
             Case{"http://127.0.0.1@evil.example/x", ""},
             Case{"http://127.0.0.1%2f@evil.example/x", ""},
             Case{"http://127.0.0.1:80\\@evil.example/x", ""},
             Case{"http://127.0.0.1.evil.example/x", ""},
             Case{"http://localhost.evil.example/x", ""},
             Case{"http://[::ffff:10.77.0.1]/x", ""},
             Case{" http://127.0.0.1/x", ""},
             Case{"10.77.0.1:18200/poll", ""},
             Case{"ftp://127.0.0.1/x", ""},
             Case{"", ""},
         }) {
        EXPECT_EQ(decryptEndpointUrl(fake::envelopeEncrypt(c.text)), c.used) << c.text;
    }
}

TEST(Endpoints, QueryAddressesCarryTheEnvelopeOfTheirJson)
{
    TempHome home;
    ScopedLocale locale("en_US.UTF-8");
    writeEndpoints({{"extractTaskQuery", "https://h/task?a=1"},
                    {"extractSavedTask", "https://h/saved?a=1"},
                    {"musicTags", "https://h/tags?a=1"},
                    {"musicTagsChina", "https://cn/tags?a=1"},
                    {"musicSources", "https://h/sources?a=1"},
                    {"musicSourcesChina", "https://cn/sources?a=1"}});
    EXPECT_EQ(queryExtractTaskUrl("T1"), "https://h/task?a=1&vxParam=89YNwdpMGwoWjuZcyvWXEA%3D%3D");
    EXPECT_EQ(splitParam(savedExtractTaskUrl("T2")),
              std::pair(std::string("https://h/saved?a=1"),
                        std::optional<std::string>(R"({"taskId":"T2"})")));
    const std::string tags = musicTagsUrl(2);
    EXPECT_TRUE(tags.starts_with("https://h/tags?a=1&tagType=2&vxParam=")) << tags;
    EXPECT_EQ(fake::envelopeDecrypt(tags.substr(tags.find("&vxParam=") + 9)),
              R"({"regionalLanguage":"en"})");
    const std::string sources = musicSourceListUrl(7, 1, 100);
    EXPECT_EQ(splitParam(sources).first, "https://h/sources?a=1");
    EXPECT_EQ(splitParam(sources).second, R"({"tagsId":"7","page":"1","size":"100"})");
    EXPECT_EQ(sources.substr(sources.find("&vxParam=") + 9).find_first_of("+/="),
              std::string::npos);

    for (const char* region : {"zh_CN.UTF-8", "en_cn.UTF-8"}) {
        ScopedLocale china(region);
        EXPECT_TRUE(musicTagsUrl(2).starts_with("https://cn/tags?a=1&tagType=2")) << region;
        EXPECT_TRUE(musicSourceListUrl(7, 1, 100).starts_with("https://cn/sources")) << region;
    }
    // Region US with the Chinese localization: the China endpoints and language "cn".
    ScopedLocale chinese("zh_CN:en", "LANGUAGE");
    const std::string cnTags = musicTagsUrl(2);
    EXPECT_TRUE(cnTags.starts_with("https://cn/tags?a=1&tagType=2")) << cnTags;
    EXPECT_EQ(fake::envelopeDecrypt(cnTags.substr(cnTags.find("&vxParam=") + 9)),
              R"({"regionalLanguage":"cn"})");
}

// libcurl's form of "…/p?" drops the empty query, so the first parameter brings its own "?".
TEST(Endpoints, AnEndpointWithoutAQueryGetsOneForItsParameters)
{
    TempHome home;
    ScopedLocale locale("en_US.UTF-8");
    writeEndpoints({{"extractTaskQuery", "https://h/task?"},
                    {"extractSavedTask", "https://h/saved"},
                    {"musicTags", "https://h/tags?"},
                    {"musicSources", "https://h/sources"}});
    EXPECT_EQ(queryExtractTaskUrl("T1"), "https://h/task?vxParam=89YNwdpMGwoWjuZcyvWXEA%3D%3D");
    EXPECT_EQ(savedExtractTaskUrl("T1"), "https://h/saved?vxParam=89YNwdpMGwoWjuZcyvWXEA%3D%3D");
    const std::string tags = musicTagsUrl(2);
    EXPECT_TRUE(tags.starts_with("https://h/tags?tagType=2&vxParam=")) << tags;
    const std::string sources = musicSourceListUrl(7, 1, 100);
    ASSERT_TRUE(sources.starts_with("https://h/sources?vxParam=")) << sources;
    EXPECT_EQ(fake::envelopeDecrypt(sources.substr(sources.find('=') + 1)),
              R"({"tagsId":"7","page":"1","size":"100"})");
}

TEST(CommonParams, ReplaceCallerEntriesAndFollowTheRegion)
{
    TempHome home;
    VxJson fields = VxJson::object();
    fields["lastFeedbackId"] = 12;
    fields["appCode"] = "other";
    fields["countryCode"] = "XX";
    {
        ScopedLocale locale("en_US.UTF-8");
        const VxJson request = addCommonParams(fields);
        EXPECT_EQ(request.size(), 10u);
        EXPECT_EQ(request["appCode"], "Tembrix");
        EXPECT_EQ(request["countryCode"], "US");
        EXPECT_EQ(request["lastFeedbackId"], 12);
        EXPECT_EQ(request.begin().key(), "lastFeedbackId") << "the caller's entries come first";
        for (const char* key : {"appCode", "versionType", "version", "platform", "timestamp",
                                "deviceId", "countryCode", "osVersion", "phoneType"}) {
            ASSERT_TRUE(request.contains(key)) << key;
            EXPECT_TRUE(request[key].is_string()) << key;
        }
        EXPECT_EQ(request["version"],
                  fnd::Bundle::main().infoString("CFBundleShortVersionString").value_or("?"));
        // The values the server routes by: the app's own answers, not the host's description.
        EXPECT_EQ(request["platform"], "ios");
        EXPECT_EQ(request["osVersion"], VxHostDescription::systemVersion());
        EXPECT_EQ(request["phoneType"], VxTools::deviceModelName());
        const VxJson log = addLogParams(fields);
        EXPECT_FALSE(log.contains("osVersion"));
        EXPECT_FALSE(log.contains("phoneType"));
        EXPECT_TRUE(log.contains("timestamp"));
    }
    ScopedLocale none("C");
    EXPECT_FALSE(addCommonParams(fields).contains("countryCode"));
    EXPECT_EQ(addCommonParams(fields).size(), 9u);
    EXPECT_FALSE(addLogParams(fields).contains("countryCode"));
    EXPECT_EQ(VxAESUtils::timeStampText(1700000000.9), "1700000000");

    // The device id is made once and kept under "uuid".
    const std::string id = addCommonParams(VxJson::object())["deviceId"];
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(fnd::UserDefaults::standard().string("uuid"), id);
    EXPECT_EQ(addLogParams(VxJson::object())["deviceId"], id);
    EXPECT_TRUE(std::none_of(id.begin(), id.end(), [](char c) { return std::isupper(c); }));
}

TEST(CommonParams, DescribeThisMachineFromItsFiles)
{
    TempHome home;
    const auto file = home.path / "os-release";
    struct Case
    {
        std::string content, expected, version;
    };
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
         "VERSION_ID=\"12\"\n",
         "Debian GNU/Linux 12", "12"},
        {"NAME=Arch Linux\nID=arch\n", "Arch Linux", ""},
        {"NAME='Fedora Linux'\nVERSION_ID=39\n", "Fedora Linux 39", "39"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::ofstream(file) << c.content;
        EXPECT_EQ(VxHostDescription::osVersionFrom(file), c.expected);
        EXPECT_EQ(VxHostDescription::systemVersionFrom(file), c.version);
    }
    std::ofstream(home.path / "model") << std::string("Raspberry Pi 4 Model B\0", 23);
    EXPECT_EQ(VxHostDescription::machineNameFrom(home.path / "absent", home.path / "model"),
              "Raspberry Pi 4 Model B");
    EXPECT_FALSE(VxHostDescription::osVersion().empty());
    EXPECT_FALSE(VxHostDescription::machineName().empty());
}

TEST(DebugLog, PostsPlainJsonAndNeverLogsTheEndpoint)
{
    TempHome home;
    fake::Server server;
    server.respond("/log", Reply::text(200, R"({"code":500,"msg":"ignored"})", "application/json"));
    writeEndpoints({{"debugLog", server.url("/log")}});
    testing::internal::CaptureStderr();
    VxDebugToServerLog::postLog("render", "done in 3 s");
    VxDebugToServerLog::postJson(server.url("/log"), "GET", VxJson{{"tag", "t"}});
    ASSERT_TRUE(pumpUntil([&] { return server.requests().size() == 2; }));
    pumpBriefly();
    const std::string console = testing::internal::GetCapturedStderr();
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_FALSE(r.envelopeBody);
        auto sent = nlohmann::json::parse(r.body);
        EXPECT_EQ(sent["appCode"], "Tembrix");
        EXPECT_TRUE(sent.contains("timestamp"));
        EXPECT_FALSE(sent.contains("osVersion"));
        EXPECT_FALSE(sent.contains("phoneType"));
    }
    // The two records travel independently, in any order.
    std::vector<nlohmann::json> records;
    for (const auto& r : server.requests())
        records.push_back(nlohmann::json::parse(r.body));
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [&](const nlohmann::json& j) {
                                return j.value("tag", "") == "render" &&
                                       j.value("log_info", "") == "done in 3 s";
                            }),
              1);
    EXPECT_NE(console.find(R"(value == {"code":500,"msg":"ignored"})"), std::string::npos)
        << console;
    EXPECT_EQ(console.find(std::to_string(server.port())), std::string::npos) << console;
    EXPECT_EQ(console.find("Q#KWM"), std::string::npos);
}

TEST(DebugLog, UnsetEndpointSendsNothing)
{
    TempHome home;
    fake::Server server;
    testing::internal::CaptureStderr();
    VxDebugToServerLog::postLog("tag", "text");
    pumpBriefly();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("\"debugLog\" is not set"), std::string::npos) << console;
    EXPECT_TRUE(server.requests().empty());
}
