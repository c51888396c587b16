#include "Engine/VxAudioTools.h"

#include "Engine/VxEditAudioTool.h"
#include "Engine/VxFfmpegUtils.h"

#include <algorithm>
#include <cctype>

bool VxAudioTools::convertAudio(const std::string& source, const std::string& destination,
                                const std::string& format, bool ffmpegFirst)
{
    if (ffmpegFirst) {
        std::string lower = format;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (VxFfmpegUtils::audioFormatConvert(source, destination, lower)) return true;
    }
    return VxEditAudioTool::convertAudioFromFile(source, destination, format);
}
