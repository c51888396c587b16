/*
 * Checks that a streamed body reaches its consumer piece by piece, waits while the consumer
 * refuses it, and ends with one result. Sink is that consumer: its callbacks run on the transfer
 * thread, while the test thread waits on a future and needs no run loop. A refused chunk is
 * offered again after resume(), so no byte is lost by refusing.
 */
#include "net/HttpSession.h"
#include "support/net/FakeServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using fake::Reply;

namespace {

// What a stream handed over, filled on the transfer thread.
struct Sink
{
    // Guards body and chunks while the stream runs. Once the future is ready, the tests read both
    // without it, since the end comes after the last chunk.
    std::mutex lock;
    std::string body;
    int chunks = 0;
    // A promise takes one value, so a second completion would throw instead of passing unnoticed.
    std::promise<fnd::Result<net::HttpResponse>> end;
    std::atomic<bool> holding{false};

    net::HttpStream::ChunkHandler handler()
    {
        return [this](std::string_view c) {
            // Refuses before touching body. Appending first would store the chunk twice when it is
            // offered again.
            if (holding) return false;
            std::lock_guard<std::mutex> guard(lock);
            body.append(c);
            ++chunks;
            return true;
        };
    }
    // Like handler(), this captures the Sink by pointer, so the Sink has to live until the stream
    // has ended.
    std::function<void(fnd::Result<net::HttpResponse>)> ended()
    {
        return [this](fnd::Result<net::HttpResponse> r) { end.set_value(std::move(r)); };
    }
    size_t size()
    {
        std::lock_guard<std::mutex> guard(lock);
        return body.size();
    }
};

net::HttpRequest get(std::string url)
{
    net::HttpRequest r;
    r.url = std::move(url);
    return r;
}

} // namespace

TEST(HttpStream, HandsTheBodyOverInPiecesAndHoldsItWhileTheConsumerIsFull)
{
    fake::Server server;
    std::string payload;
    // The repeating alphabet makes a lost or swapped piece show up in the comparison, which a
    // single repeated letter would not.
    for (int i = 0; i < 60000; ++i)
        payload += char('a' + i % 26);
    Reply slow = Reply::text(200, payload, "audio/mpeg");
    slow.delivery = Reply::Delivery::Slow;
    slow.pieceSize = 6000;
    slow.pause = std::chrono::milliseconds(5);
    server.respond("/s", slow);

    Sink sink;
    // Set before the stream starts, so that the very first chunk is refused.
    sink.holding = true;
    auto end = sink.end.get_future();
    auto stream =
        net::HttpSession::shared()->stream(get(server.url("/s")), sink.handler(), sink.ended());
    // Ten pieces 5 ms apart take about 50 ms, so a stream that ignored the hold would have
    // delivered data by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sink.size(), 0u) << "held: nothing taken";
    EXPECT_EQ(end.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "a held stream does not end";
    // Cleared before resume(). In the other order the chunk could be refused again, with no
    // further resume to wake the stream.
    sink.holding = false;
    stream->resume();
    ASSERT_EQ(end.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto r = end.get();
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(r->statusCode, 200);
    EXPECT_EQ(sink.body, payload);
    EXPECT_GT(sink.chunks, 1);
}

TEST(HttpStream, FailsWithoutAChunkOnABadStatusOrAddressAndEndsAtOnceWhenCancelled)
{
    fake::Server server;
    server.respond("/stall", Reply::stall());
    // The 404 case also shows that the body of an error page is not handed over as chunks.
    for (const std::string& url :
         {server.url("/missing"), std::string("file:///etc/passwd"), std::string("")}) {
        Sink sink;
        auto end = sink.end.get_future();
        net::HttpSession::shared()->stream(get(url), sink.handler(), sink.ended());
        ASSERT_EQ(end.wait_for(std::chrono::seconds(10)), std::future_status::ready) << url;
        EXPECT_FALSE(end.get()) << url;
        EXPECT_EQ(sink.chunks, 0) << url;
    }

    Sink sink;
    auto end = sink.end.get_future();
    auto stream =
        net::HttpSession::shared()->stream(get(server.url("/stall")), sink.handler(), sink.ended());
    ASSERT_TRUE(server.waitForRequests(1));
    stream->cancel();
    // Ended by the cancel, long before the stall's 60 s time-out would end it.
    ASSERT_EQ(end.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto r = end.get();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.message(), net::kCancelledText);
}
