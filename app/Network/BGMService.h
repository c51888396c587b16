#pragma once

#include "Model/MusicModel.h"
#include "Model/MusicTagModel.h"
#include "Network/VxServerExchange.h"

#include <functional>
#include <string>
#include <vector>

// The sound library's two requests: the tag list and the sources of one tag. The common
// parameters travel as clear JSON in the body, the request line says "POST"; the reply is an
// envelope. Exactly one of the callbacks runs, on the main queue. Keeps no state.
class BGMService
{
public:
    using Failure = std::function<void(const std::string& text)>;

    BGMService() = delete;

    // `method` is the caller's (every caller passes POST); the request is sent as "POST".
    static void loadMusicTags(const std::string& url, const std::string& method, VxJson params,
                              std::function<void(std::vector<MusicTagModelPtr>)> success,
                              Failure failure);
    static void readMusicSourceListUrl(const std::string& url, const std::string& method,
                                       VxJson params,
                                       std::function<void(std::vector<MusicModelPtr>)> success,
                                       Failure failure);

    // The body both requests send: the fields with the common parameters, pretty-printed.
    static std::string requestBody(VxJson params);
};
