/*
 * Builds the configuration record along two paths: the public constructor reads and writes the
 * user defaults, while decoding from JSON leaves them untouched.
 */
#include "Common/SystemConfig.h"

#include "foundation/UserDefaults.h"

SystemConfig::SystemConfig(std::string isdownload, std::optional<std::string> noteMessage,
                           std::optional<std::string> noteMessageStamp)
    : noteMessage(std::move(noteMessage)), noteMessageStamp(std::move(noteMessageStamp))
{
    auto& defaults = fnd::UserDefaults::standard();
    // Any other text wins over the stored one. With "true" stored, a given "false" becomes "true".
    if (isdownload == "false") isdownload = defaults.string("isdownload").value_or("false");
    defaults.setString("isdownload", isdownload);
    this->isdownload = std::move(isdownload);
}

fnd::Result<SystemConfig> SystemConfig::decode(const nlohmann::json& object)
{
    if (!object.is_object()) return fnd::Result<SystemConfig>::failure("expected a keyed object");
    std::optional<std::string> texts[3];
    const char* keys[3] = {"isdownload", "noteMessage", "noteMessageStamp"};
    for (int i = 0; i < 3; ++i) {
        auto it = object.find(keys[i]);
        // A null counts as absent; any other value that is not a string fails the whole decode.
        if (it == object.end() || it->is_null()) continue;
        if (!it->is_string())
            return fnd::Result<SystemConfig>::failure(std::string("\"") + keys[i] +
                                                      "\" is not a text");
        texts[i] = it->get<std::string>();
    }
    auto mode = object.find("testMode");
    if (mode == object.end())
        return fnd::Result<SystemConfig>::failure("no value for \"testMode\"");
    if (!mode->is_boolean())
        return fnd::Result<SystemConfig>::failure("\"testMode\" is not a Boolean");
    // The stamp is const, so it has to go in at construction; the other fields are assigned
    // afterwards.
    SystemConfig config(texts[2]);
    config.isdownload = texts[0];
    config.noteMessage = texts[1];
    config.testMode = mode->get<bool>();
    return config;
}

nlohmann::ordered_json SystemConfig::encode() const
{
    // The ordered type keeps insertion order; absent texts leave no key, which decode accepts.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (isdownload) out["isdownload"] = *isdownload;
    if (noteMessage) out["noteMessage"] = *noteMessage;
    if (noteMessageStamp) out["noteMessageStamp"] = *noteMessageStamp;
    out["testMode"] = testMode;
    return out;
}
