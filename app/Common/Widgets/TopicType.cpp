/*
 * Converts a feedback topic's raw value to the enum and the enum to its name.
 */
#include "Common/Widgets/TopicType.h"

std::optional<TopicType> topicTypeFromRaw(long raw)
{
    // A new topic needs a higher upper bound here and a name below.
    if (raw < 0 || raw > 3) return std::nullopt;
    return TopicType(raw);
}

std::string topicName(std::optional<TopicType> topic)
{
    if (!topic) return "";
    switch (*topic) {
    case TopicType::Question:
        return "问题";
    case TopicType::Request:
        return "需求";
    case TopicType::Bug_Report:
        return "错误上报";
    case TopicType::Other:
        return "其他";
    }
    return "";
}
