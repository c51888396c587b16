#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SpeechVoiceModel;
using SpeechVoiceModelPtr = std::shared_ptr<SpeechVoiceModel>;

// A node of the voice catalogue: a language group, a country or a speaker.
class SpeechVoiceModel
{
public:
    std::optional<std::string> languageDisplay;
    std::optional<std::string> country;
    std::optional<std::string> speaker;
    std::optional<std::string> identifierUsed;
    std::vector<SpeechVoiceModelPtr> subSpeechVoiceModelList;
};
