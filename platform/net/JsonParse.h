#pragma once

#include <nlohmann/json.hpp>

namespace net {

// Deepest nesting of objects and lists accepted in JSON that comes from outside.
inline constexpr int kMaxJsonDepth = 512;

// Parses JSON text without throwing: a discarded value when the text is malformed or nested
// deeper than kMaxJsonDepth. Depth is refused while parsing, so no deep value is ever built,
// copied or written out (each of those recurses).
template <class Json = nlohmann::json, class Input> Json parseJson(Input&& first, Input&& last)
{
    bool tooDeep = false;
    const typename Json::parser_callback_t limit =
        [&tooDeep](int depth, typename Json::parse_event_t event, Json&) {
            const bool opens = event == Json::parse_event_t::object_start ||
                               event == Json::parse_event_t::array_start;
            if (opens && depth >= kMaxJsonDepth) tooDeep = true;
            return !tooDeep;
        };
    Json value = Json::parse(std::forward<Input>(first), std::forward<Input>(last), limit, false);
    if (tooDeep) return Json(Json::value_t::discarded);
    return value;
}

template <class Json = nlohmann::json, class Text> Json parseJson(const Text& text)
{
    return parseJson<Json>(std::begin(text), std::end(text));
}

} // namespace net
