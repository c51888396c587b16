#pragma once

#include "foundation/Result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Configuration flags and a note message with its stamp. A value record.
struct SystemConfig
{
    // A given "false" gives way to the "isdownload" kept in the user defaults; the result is
    // stored there every time.
    SystemConfig(std::string isdownload, std::optional<std::string> noteMessage,
                 std::optional<std::string> noteMessageStamp);

    // From a keyed object: the texts when present; "testMode" must be a Boolean.
    static fnd::Result<SystemConfig> decode(const nlohmann::json& object);
    // The texts that are present, then "testMode", in field order.
    nlohmann::ordered_json encode() const;

    std::optional<std::string> isdownload;
    std::optional<std::string> noteMessage;
    const std::optional<std::string> noteMessageStamp;
    bool testMode = false;

private:
    SystemConfig() = default;
    SystemConfig(std::optional<std::string> stamp) : noteMessageStamp(std::move(stamp)) {}
};
