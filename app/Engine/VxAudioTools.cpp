#include "Engine/VxAudioTools.h"

#include "Common/VxAESUtilsDuration.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxFfmpegUtils.h"
#include "Storage/VxFilePathManager.h"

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

std::optional<std::string> VxAudioTools::convertToFreeFile(const std::string& source,
                                                           const std::string& format)
{
    std::string ext = format;
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // A file of the target name may belong to another item: take the next free name.
    const std::string target = VxAudioUtils::getUnrepeatedFileName(
        VxFilePathManager::documentsDir() + "/" + fileBaseName(source) + "." + ext);
    if (!convertAudio(source, target, ext, true)) return std::nullopt;
    return target;
}
