// Serves a scripted separation on loopback, to walk the separation road in the running app:
//
//   fake_separation_server HOME STEM_FILE [SECONDS]
//
// writes HOME/Preferences/ServerSettings.json with the four separation endpoints on this
// server and an app id, then answers: an upload with a task id, the first two task queries
// with "still running", every later one with the stems (each served as STEM_FILE), and the
// saved-task request with "ok". It stops after SECONDS (default 600).
#include "support/net/FakeServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: fake_separation_server HOME STEM_FILE [SECONDS]\n";
        return 2;
    }
    const std::filesystem::path home = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    const std::string stem((std::istreambuf_iterator<char>(in)), {});
    if (stem.empty()) {
        std::cerr << "the stem file is empty or unreadable\n";
        return 2;
    }
    const int seconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 600;

    fake::Limits limits;
    limits.maxRequests = 10000;
    limits.lifetime = std::chrono::seconds(seconds);
    fake::Server server(limits);
    const std::string task = R"({"code":200,"data":"walk-task"})";
    server.respond("/two", fake::Reply::envelope(task));
    server.respond("/six", fake::Reply::envelope(task));
    server.respond("/saved", fake::Reply::envelope(R"({"code":200,"data":"ok"})"));
    std::string stems = "{";
    for (const char* name :
         {"vocals", "accompaniment", "bass", "drums", "piano", "guitar", "other"}) {
        server.respond(std::string("/stems/") + name + ".wav",
                       fake::Reply::text(200, stem, "audio/wav"));
        stems += std::string(stems.size() > 1 ? "," : "") + "\"" + name + "\":\"" +
                 server.url(std::string("/stems/") + name + ".wav") + "\"";
    }
    stems += "}";
    const auto running = fake::Reply::envelope(R"({"code":200,"data":""})");
    server.respondInTurn("/query", {running, running,
                                    fake::Reply::envelope(R"({"code":200,"data":)" + stems + "}")});

    std::filesystem::create_directories(home / "Preferences");
    std::string endpoints;
    for (const auto& [role, path] :
         {std::pair{"separationTwoStems", "/two"}, std::pair{"separationSixStems", "/six"},
          std::pair{"extractTaskQuery", "/query?v=1"}, std::pair{"extractSavedTask", "/saved?v=1"}})
        endpoints += std::string(endpoints.empty() ? "" : ",") + "\"" + role + "\":\"" +
                     fake::envelopeEncrypt(server.url(path)) + "\"";
    std::ofstream(home / "Preferences" / "ServerSettings.json")
        << R"({"separationAppId":"4711","endpoints":{)" << endpoints << "}}";
    std::cout << "serving on " << server.url("/") << " for " << seconds << " s" << std::endl;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}
