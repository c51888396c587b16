#pragma once

// Requests as the transfer page sends them, to a server on 127.0.0.1.

#include "Transfer/WiFiTransferServer.h"

#include <string>

namespace transfertest {

// "127.0.0.1:port", as the page names the server.
inline std::string hostOf(const WiFiTransferServer& server)
{
    return "127.0.0.1:" + std::to_string(server.port());
}

// A request of the page paired with `cookie` ("name=value"), for the server in process.
inline net::ServerRequest pageRequest(const WiFiTransferServer& server, const std::string& cookie,
                                      const std::string& method, const std::string& path)
{
    const std::string host = hostOf(server);
    net::ServerRequest r;
    r.method = method;
    r.path = path;
    r.peer = "127.0.0.1";
    r.headers = {{"host", host}, {"origin", "http://" + host}, {"cookie", cookie}};
    return r;
}

// The page's pairing with `code` from `peer`, before it has a session.
inline net::ServerRequest pairRequest(const WiFiTransferServer& server, const std::string& code,
                                      const std::string& peer = "127.0.0.1")
{
    auto r = pageRequest(server, "", "POST", "/pair");
    r.headers.erase("cookie");
    r.peer = peer;
    r.form["code"] = code;
    return r;
}

// The session a pairing's reply gives, "name=value"; empty when it gives none.
inline std::string sessionCookie(const net::ServerReply& reply)
{
    for (const auto& [name, value] : reply.headers)
        if (name == "Set-Cookie") return value.substr(0, value.find(';'));
    return {};
}

// The page's pairing over HTTP to `host` ("address:port"), the form in its body.
inline std::string pairingText(const std::string& host, const std::string& form,
                               const std::string& connection)
{
    return "POST /pair HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
           "\r\nConnection: " + connection +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
}

} // namespace transfertest
