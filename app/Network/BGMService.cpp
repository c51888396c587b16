/*
 * Posts a JSON body to the sound library's server and turns the enveloped reply into typed
 * records. Both public calls go through one template, which differs only in the record type. The
 * answer is judged in stages: transport, text encoding, envelope, shape of the list, then single
 * elements. A failure in the first four ends the request with one failure text, while an unusable
 * element costs only itself.
 */
#include "Network/BGMService.h"

#include "Network/VxCommonParams.h"

#include "foundation/Log.h"
#include "net/HttpSession.h"

#include <algorithm>

namespace {

// Sends the request and turns a "data" list of objects into records; an element that cannot
// be stored (no integer "id", the table's key) is dropped with a console line.
template <typename Record>
void request(const std::string& url, VxJson params,
             std::function<void(std::vector<std::shared_ptr<Record>>)> success,
             BGMService::Failure failure)
{
    net::HttpRequest req;
    req.url = url;
    req.method = "POST"; // methods are case-sensitive: servers refuse "post"
    req.body = BGMService::requestBody(std::move(params));
    req.anyStatus = true; // the body is judged whatever the status
    net::HttpSession::shared()->send(
        std::move(req), [success, failure](fnd::Result<net::HttpResponse> r) {
            // A placeholder, since the result type needs a value; each branch below overwrites it.
            fnd::Result<std::string> text = fnd::Result<std::string>::failure("");
            if (!r) {
                text = fnd::Result<std::string>::failure(r.message());
            } else if (!net::isValidUtf8(r->body)) {
                text = fnd::Result<std::string>::failure(VxServerExchange::kNotTextText);
            } else {
                fnd::log(r->body);
                text = r->body;
            }
            // Transport and encoding failures pass through readReply too, so they leave by the
            // same exit as failures reported in the envelope.
            const VxServerReply reply = VxServerExchange::readReply(text);
            if (reply.kind == VxServerReply::Kind::ParseError)
                fnd::log("error== " + reply.failureText);
            if (!reply.ok()) return failure(reply.failureText);
            // The presence test must come first, because data may be absent. An empty array counts
            // as a list of objects and ends in success with no records, but a single non-object
            // element fails the whole reply.
            const bool listOfObjects = reply.data && reply.data->is_array() &&
                                       std::all_of(reply.data->begin(), reply.data->end(),
                                                   [](const VxJson& e) { return e.is_object(); });
            // The envelope was fine at this point, so its own message is preferred to the fixed
            // text.
            if (!listOfObjects) return failure(reply.msg.value_or(kServerFailureText));
            std::vector<std::shared_ptr<Record>> records;
            for (const VxJson& element : *reply.data) {
                // For entries with the ids 1, none and 3, success receives two records, in the
                // server's order.
                auto record = Record::make(element);
                if (!record->id) {
                    // The replace handler keeps dump from throwing on text that is not valid
                    // UTF-8.
                    fnd::log("BGMService: an entry without an integer id is left out: " +
                             element.dump(-1, ' ', false, VxJson::error_handler_t::replace));
                    continue;
                }
                records.push_back(std::move(record));
            }
            success(std::move(records));
        });
}

} // namespace

std::string BGMService::requestBody(VxJson params)
{
    // Named fields need an object; with null or a list passed in, the common parameters are still
    // sent.
    if (!params.is_object()) params = VxJson::object();
    return VxServerExchange::prettyJson(addCommonParams(std::move(params)));
}

void BGMService::loadMusicTags(const std::string& url, const std::string&, VxJson params,
                               std::function<void(std::vector<MusicTagModelPtr>)> success,
                               Failure failure)
{
    request<MusicTagModel>(url, std::move(params), std::move(success), std::move(failure));
}

void BGMService::readMusicSourceListUrl(const std::string& url, const std::string&, VxJson params,
                                        std::function<void(std::vector<MusicModelPtr>)> success,
                                        Failure failure)
{
    request<MusicModel>(url, std::move(params), std::move(success), std::move(failure));
}
