/*
 * Checks the message polling: when requests go out, which id they carry, how replies turn into
 * records, and which replies leave the archive alone. Polling turns on the virtual clock but makes
 * the service only in start(), so a test can first save an archive whose head decides the id asked
 * with. From there a test advances the clock by the poll interval and calls answered(n) before it
 * reads requests, contents or the refresh count. Records are also made directly, without a server,
 * to check the rules for a single object.
 */
#include "../Network/NetworkTestSupport.h"

#include "Settings/VxHttpScheduleService.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "foundation/NotificationCenter.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using fake::Reply;

namespace {

VxMessageModelPtr record(int64_t serverId, std::string content, bool isSend)
{
    auto m = VxMessageModel::make("", std::move(content), isSend);
    // Set afterwards because make() takes no server id.
    m->serverId = serverId;
    return m;
}

// A service polling the fake server in virtual time, with the archive in a fresh home.
struct Polling
{
    TempHome home;
    fake::Server server;
    int refreshes = 0;
    fnd::NotificationCenter::Token observer;
    std::shared_ptr<VxHttpScheduleService> service;

    explicit Polling(Reply reply)
    {
        // The reply stays in place for the path, so each later poll gets the same answer again.
        server.respond("/poll", std::move(reply));
        writeEndpoints({{"messagePoll", server.url("/poll")}});
        observer = fnd::NotificationCenter::defaultCenter().addObserver(
            "VxRefreshMessageNotification", [this](const fnd::Notification&) { ++refreshes; });
        // Turned on before start() makes the service, so that its waits follow advance() and not
        // real time.
        fnd::VirtualClock::enable();
    }
    ~Polling()
    {
        // The service goes first, so that no poll runs on into the teardown. The observer holds a
        // pointer to this object and must be removed before it dies. The clock is switched back
        // last, for the tests that follow.
        service.reset();
        fnd::NotificationCenter::defaultCenter().removeObserver(observer);
        fnd::VirtualClock::disable();
    }
    void start() { service = VxHttpScheduleService::make(); }
    // Runs until the n-th request was answered.
    void answered(std::size_t n)
    {
        // The count alone is not enough: the server sees a request before its reply has been
        // handled here. The second condition waits for that.
        ASSERT_TRUE(pumpUntil(
            [&] { return server.requests().size() >= n && !service->requestUnderWay(); }));
        // Another turn of the main loop before the test looks at the archive and the refresh
        // count.
        pumpBriefly();
    }
    int64_t sentId(std::size_t i)
    {
        auto body = nlohmann::json::parse(*server.requests().at(i).envelopeBody);
        // get throws if the id was sent as text, so this also holds the field to being a number.
        return body["lastFeedbackId"].get<int64_t>();
    }
    std::vector<std::string> contents()
    {
        std::vector<std::string> out;
        for (const auto& m : VxCacheManager::shared().loadMessages().value_or(VxMessageModelList{}))
            out.push_back(m->content.value_or("?"));
        return out;
    }
};

fnd::Data archiveBytes()
{
    // A missing archive gives empty data, so comparing before with after also works when there is
    // no file.
    auto bytes = fnd::FileManager::readFile(VxCacheManager::messageArchivePath());
    return bytes ? *bytes : fnd::Data{};
}

// The list is pasted in as JSON text: "[]" gives {"code":200,"data":[]}.
Reply listReply(const std::string& list)
{
    return Reply::envelope(R"({"code":200,"data":)" + list + "}");
}

} // namespace

TEST(MessagePolling, FirstRequestGoesAfterAFifthOfASecondWithIdZero)
{
    Polling p(listReply("[]"));
    p.start();
    // A poll is counted when it fires, before its request has gone out.
    EXPECT_EQ(p.service->pollCount(), 1);
    // Just short of the 0.2 seconds. The real sleep after it lets a request that left too early
    // reach the server, which does not run on the virtual clock.
    fnd::VirtualClock::advance(0.19);
    fnd::RunLoop::main().pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fnd::RunLoop::main().pump();
    EXPECT_TRUE(p.server.requests().empty());
    p.answered(1);
    EXPECT_EQ(p.sentId(0), 0);
    EXPECT_FALSE(fnd::FileManager::exists(VxCacheManager::messageArchivePath()))
        << "an empty list touches nothing";
    EXPECT_EQ(p.refreshes, 0);
}

TEST(MessagePolling, NewRecordsGoToTheHeadInReplyOrderAndTheNextRequestAsksAfterTheFirst)
{
    // Over an archive headed by id 10, the first request carries 10. The reply puts A (30) and B
    // (20) before C, so the head is now A and the second request carries 30.
    Polling p(listReply(R"([{"id":30,"response":"A"},{"id":20,"content":"B"}])"));
    VxCacheManager::shared().saveMessageArray({record(10, "C", true)},
                                              VxCacheManager::messageArchivePath());
    p.start();
    p.answered(1);
    EXPECT_EQ(p.sentId(0), 10);
    EXPECT_EQ(p.contents(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(p.refreshes, 1);

    fnd::VirtualClock::advance(VxHttpScheduleService::pollInterval);
    p.answered(2);
    EXPECT_EQ(p.sentId(1), 30);
    // The server sent the same objects again: stored again, each record with its own id.
    auto stored = *VxCacheManager::shared().loadMessages();
    // Two records from each of the two replies, plus C. Places 0 and 2 both hold A, with server id
    // 30.
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[0]->serverId, stored[2]->serverId);
    std::set<int64_t> ids;
    for (const auto& m : stored)
        ids.insert(m->id);
    // The set drops duplicates, so equal sizes mean that no two local ids are the same.
    EXPECT_EQ(ids.size(), stored.size());
    // One refresh for each reply that brought records, not one for each record.
    EXPECT_EQ(p.refreshes, 2);
}

TEST(MessagePolling, EachObjectMakesOneRecordByItsTexts)
{
    struct Case
    {
        const char* object;
        std::optional<std::string> content; // nothing: the object is skipped
        Message_Direction direction;
        bool read;
    };
    // A non-empty text in "content" wins and makes a sent, read record. Otherwise "response" makes
    // a received, unread one, with an empty text if that is missing too. A value of another type,
    // such as 5, counts as missing. Without a numeric id there is no record.
    const Case cases[] = {
        {R"({"id":1,"content":"mine"})", "mine", Message_Direction::Send, true},
        {R"({"id":1,"response":"theirs"})", "theirs", Message_Direction::Received, false},
        {R"({"id":1,"content":"mine","response":"theirs"})", "mine", Message_Direction::Send, true},
        {R"({"id":1,"content":"","response":"theirs"})", "theirs", Message_Direction::Received,
         false},
        {R"({"id":1})", "", Message_Direction::Received, false},
        {R"({"id":1,"content":null,"response":null})", "", Message_Direction::Received, false},
        {R"({"id":1,"content":5,"response":"theirs"})", "theirs", Message_Direction::Received,
         false},
        {R"({"content":"no id"})", std::nullopt, {}, false},
        {R"({"id":"7","content":"text id"})", std::nullopt, {}, false},
        {R"({"id":null,"content":"null id"})", std::nullopt, {}, false},
        {R"("not an object")", std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        auto m = VxHttpScheduleService::makeMessage(nlohmann::ordered_json::parse(c.object));
        // Tests whether an expected text is given, not whether it is empty: {"id":1} must still
        // make a record.
        ASSERT_EQ(bool(m), bool(c.content));
        if (!m) continue;
        EXPECT_EQ(m->content, *c.content);
        EXPECT_EQ(m->direction, c.direction);
        EXPECT_EQ(m->isReaded, c.read);
        EXPECT_EQ(m->serverId, 1);
        EXPECT_EQ(m->title, "");
    }
}

TEST(MessagePolling, RepliesWithoutUsableRecordsChangeNothing)
{
    // The third reply does hold a list, but neither of its entries makes a record.
    const char* replies[] = {
        R"({"code":500,"msg":"down"})",
        R"({"code":200,"data":{"id":1,"content":"not a list"}})",
        R"({"code":200,"data":[{"content":"no id"}, 3]})",
        R"({"code":200})",
        R"([1, 2])", // neither handler's shape
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        Polling p(Reply::envelope(reply));
        VxCacheManager::shared().saveMessageArray({record(10, "C", true)},
                                                  VxCacheManager::messageArchivePath());
        // Comparing the raw bytes also catches a rewrite that would load as the same list but
        // differ on disk.
        const auto before = archiveBytes();
        p.start();
        p.answered(1);
        EXPECT_EQ(archiveBytes(), before);
        EXPECT_EQ(p.refreshes, 0);
        // A bad reply must not end the polling; the next interval asks again.
        fnd::VirtualClock::advance(VxHttpScheduleService::pollInterval);
        p.answered(2);
        EXPECT_EQ(p.sentId(1), 10) << "asks again with the same id";
    }
}

TEST(MessagePolling, AFiringWhileARequestIsUnderWaySendsNothing)
{
    // The reply never completes, so the first request stays under way for the whole test.
    Polling p(Reply::stall());
    p.start();
    ASSERT_TRUE(pumpUntil([&] { return p.server.requests().size() == 1; }));
    for (int i = 0; i < 3; ++i) {
        fnd::VirtualClock::advance(VxHttpScheduleService::pollInterval);
        fnd::RunLoop::main().pump();
        // Longer than the fifth of a second the first request waits, so a second request would
        // have gone out by now.
        fnd::VirtualClock::advance(1);
        pumpBriefly();
    }
    // The first poll and three more firings are counted, though one request was sent.
    EXPECT_EQ(p.service->pollCount(), 4);
    EXPECT_TRUE(p.service->requestUnderWay());
    EXPECT_EQ(p.server.requests().size(), 1u);
}

TEST(MessagePolling, WithoutAnEndpointEveryPollFailsAndChangesNothing)
{
    // Set up by hand because Polling would write an endpoint.
    TempHome home;
    fnd::VirtualClock::enable();
    auto service = VxHttpScheduleService::make();
    ASSERT_TRUE(pumpUntil([&] { return !service->requestUnderWay(); }));
    EXPECT_FALSE(fnd::FileManager::exists(VxCacheManager::messageArchivePath()));
    // The same order as in ~Polling: the service goes before the clock is switched back.
    service.reset();
    fnd::VirtualClock::disable();
}
