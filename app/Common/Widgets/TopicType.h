#pragma once

#include <optional>
#include <string>

// The topics of a feedback, by raw value.
enum class TopicType : int
{
    Question = 0,
    Request = 1,
    Bug_Report = 2,
    Other = 3,
};

// The topic with the raw value; nothing from 4 on (and below 0).
std::optional<TopicType> topicTypeFromRaw(long raw);
// The name the form shows and sends; "" for no topic.
std::string topicName(std::optional<TopicType> topic);
