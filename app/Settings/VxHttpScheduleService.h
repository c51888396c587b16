#pragma once

#include "Model/VxMessageModel.h"

#include "foundation/Timer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Polls the server for new messages every 300 seconds, the first time as soon as it is made:
// each firing asks 0.2 seconds later for the records after the archive's head and stores them
// at its front. Main thread only.
class VxHttpScheduleService : public std::enable_shared_from_this<VxHttpScheduleService>
{
public:
    static constexpr double pollInterval = 300;
    static constexpr double requestDelay = 0.2;

    // The one instance of the app, made on first use.
    static const std::shared_ptr<VxHttpScheduleService>& shared();
    // A service of its own: starts the timer and fires it at once.
    static std::shared_ptr<VxHttpScheduleService> make();

    ~VxHttpScheduleService();

    // The timer's action: schedules one request, unless one is already under way.
    void pollMessages();

    // The record of one reply object; nothing when it has no integer "id".
    static VxMessageModelPtr makeMessage(const nlohmann::ordered_json& object);

    // Runs at every firing.
    std::function<void()> onPoll;
    int64_t pollCount() const { return polls; }
    bool requestUnderWay() const { return underWay; }
    const std::shared_ptr<fnd::Timer>& timer() const { return pollTimer; }

private:
    VxHttpScheduleService() = default;
    void requestMessages();
    void storeMessages(const std::optional<nlohmann::ordered_json>& list);

    std::shared_ptr<fnd::Timer> pollTimer;
    int64_t polls = 0;
    bool underWay = false; // from the firing until the reply's callback
};
