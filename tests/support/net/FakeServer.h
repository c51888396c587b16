#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A fake of the app's server on 127.0.0.1 (an ephemeral port) for tests. It records every
// request, opens envelope bodies and the "vxParam" query value with its own cipher code
// (OpenSSL directly, nothing of the client), and answers scripted replies. It serves a bounded
// number of requests for a bounded time, then stops by itself.
namespace fake {

using Header = std::pair<std::string, std::string>;

// The envelope with the app's default key and vector, written independently of the client.
std::string envelopeEncrypt(std::string_view plain);
std::optional<std::string> envelopeDecrypt(std::string_view envelope);

struct Part
{
    std::string name;
    std::optional<std::string> fileName;
    std::optional<std::string> contentType;
    std::string data;
};

struct Request
{
    std::string method; // exactly as sent
    std::string target; // path and query as sent
    std::string path;
    std::string query;
    std::vector<Header> headers;
    std::string body;
    std::vector<Part> parts;                 // of a multipart/form-data body
    std::optional<std::string> envelopeBody; // the opened body when it is an envelope
    std::optional<std::string> vxParam;      // the opened "vxParam" query value

    std::optional<std::string> header(std::string_view name) const;
    std::optional<std::string> queryValue(std::string_view name) const; // raw, as sent
};

struct Reply
{
    enum class Delivery
    {
        Whole,    // with Content-Length
        Chunked,  // Transfer-Encoding: chunked, in pieces
        Slow,     // with Content-Length, in pieces with a pause between them
        Stall,    // reads the request and never answers
        HeadOnly, // sends the head (and a body's first `holdAfter` bytes), then nothing more
        Reset,    // reads the request and resets the connection
    };

    int status = 200;
    std::vector<Header> headers;
    std::string body;
    Delivery delivery = Delivery::Whole;
    std::size_t pieceSize = 1024;
    std::chrono::milliseconds pause{20};
    // Slow and Chunked: once the first `holdAfter` bytes are sent (0: never), one pause of
    // `hold` before the rest.
    std::size_t holdAfter = 0;
    std::chrono::milliseconds hold{0};

    static Reply envelope(std::string_view plainJson); // "text/plain" body of the envelope
    static Reply text(int status, std::string body, std::string contentType = "text/plain");
    static Reply redirect(std::string location, int status = 302);
    static Reply stall();
    static Reply reset();
};

struct Limits
{
    std::size_t maxRequests = 64;
    std::chrono::seconds lifetime{60};
};

class Server
{
public:
    explicit Server(Limits limits = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const;
    std::string url(std::string_view pathAndQuery) const; // http://127.0.0.1:port + path

    // Every request to the path (query ignored) gets the reply; unknown paths get a 404.
    void respond(std::string path, Reply reply);
    // Requests to the path take the replies in turn; the last one repeats.
    void respondInTurn(std::string path, std::vector<Reply> replies);

    std::vector<Request> requests() const;
    // Waits (bounded) until at least n requests were recorded.
    bool waitForRequests(std::size_t n,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace fake
