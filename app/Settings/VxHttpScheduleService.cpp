/*
 * A repeating timer drives a chain of steps: a firing sets a flag, waits briefly, sends one
 * request, and the reply is turned into records, archived and announced by a notification. The
 * flag `underWay` spans the whole chain, so requests do not overlap. Each delayed step holds the
 * service weakly and does nothing once it is gone.
 */
#include "Settings/VxHttpScheduleService.h"

#include "Network/VxHttpClient.h"
#include "Network/VxServerEndpoints.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"

const std::shared_ptr<VxHttpScheduleService>& VxHttpScheduleService::shared()
{
    static const std::shared_ptr<VxHttpScheduleService> instance = make();
    return instance;
}

std::shared_ptr<VxHttpScheduleService> VxHttpScheduleService::make()
{
    // The constructor is private, so `std::make_shared` could not reach it.
    std::shared_ptr<VxHttpScheduleService> service(new VxHttpScheduleService());
    // The service owns the timer; a strong pointer in the timer's block would keep the service
    // from ever being destroyed.
    std::weak_ptr<VxHttpScheduleService> weak = service;
    service->pollTimer = fnd::Timer::scheduled(
        pollInterval, fnd::Repeats::Yes,
        [weak](fnd::Timer&) {
            if (auto s = weak.lock()) s->pollMessages();
        },
        fnd::RunLoopMode::Default);
    service->pollTimer->fire();
    return service;
}

VxHttpScheduleService::~VxHttpScheduleService()
{
    // The repeating timer has to be stopped here, or it could go on firing without a service.
    if (pollTimer) pollTimer->invalidate();
}

void VxHttpScheduleService::pollMessages()
{
    // Firings that send no request are counted and reported too.
    ++polls;
    if (onPoll) onPoll();
    // The client waits up to an hour for a reply: asking again meanwhile would store the same
    // records twice.
    if (underWay) return;
    // Set before the delay rather than at the request, so that a firing during the wait is also
    // turned away. Both reply callbacks must clear it, or polling would stop for good.
    underWay = true;
    std::weak_ptr<VxHttpScheduleService> weak = weak_from_this();
    fnd::mainQueue().asyncAfter(requestDelay, [weak] {
        if (auto s = weak.lock()) s->requestMessages();
    });
}

void VxHttpScheduleService::requestMessages()
{
    VxJson fields = {{"lastFeedbackId", VxCacheManager::shared().readLastMessageServerId()}};
    std::weak_ptr<VxHttpScheduleService> weak = weak_from_this();
    VxHttpClient::shared()->postForList(
        endpointUrl(VxEndpointRole::messagePoll), std::move(fields),
        [weak](const std::optional<VxJson>& list) {
            if (auto s = weak.lock()) {
                s->underWay = false;
                s->storeMessages(list);
            }
        },
        [weak](const std::string& error) {
            fnd::log(error);
            if (auto s = weak.lock()) s->underWay = false;
        });
}

// A string or a fraction as "id" is refused. Non-empty "content" wins over "response" and marks
// the record as sent and read; with {"id": 7, "response": "Hi"} the text is "Hi" and the direction
// stays as made. If both are empty, the record is still returned, without text.
VxMessageModelPtr VxHttpScheduleService::makeMessage(const nlohmann::ordered_json& object)
{
    if (!object.is_object()) return nullptr;
    auto id = object.find("id");
    if (id == object.end() || !id->is_number_integer()) return nullptr;
    auto text = [&](const char* key) -> std::string {
        auto it = object.find(key);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto message = VxMessageModel::make("", "", false);
    message->serverId = id->get<int64_t>();
    if (const std::string content = text("content"); !content.empty()) {
        message->content = content;
        message->direction = Message_Direction::Send;
        message->isReaded = true;
    } else if (const std::string response = text("response"); !response.empty()) {
        message->content = response;
    }
    return message;
}

void VxHttpScheduleService::storeMessages(const std::optional<nlohmann::ordered_json>& list)
{
    if (!list || !list->is_array()) return;
    VxMessageModelList received;
    for (const auto& object : *list) {
        // By default `dump` throws on invalid UTF-8; the replace handler keeps a bad reply from
        // doing so.
        fnd::log(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        auto message = makeMessage(object);
        if (!message) continue;
        received.push_back(message);
        fnd::log("msgModel serverid=" + std::to_string(message->serverId));
    }
    // An empty result leaves the archive untouched and sends no notification.
    if (received.empty()) return;
    auto& cache = VxCacheManager::shared();
    auto stored = cache.loadMessages().value_or(VxMessageModelList{});
    // The reply's order is kept: received 9, 8 before stored 7, 6 gives 9, 8, 7, 6. Nothing here
    // removes duplicates.
    stored.insert(stored.begin(), received.begin(), received.end());
    cache.saveMessageArray(stored, VxCacheManager::messageArchivePath());
    // Posted after saving, so that observers who reload find the new records.
    fnd::NotificationCenter::defaultCenter().post("VxRefreshMessageNotification");
}
