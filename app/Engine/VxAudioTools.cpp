/*
 * Converts audio files by trying ffmpeg and then a second, table-driven converter, either to a
 * given path or to an unused name in Documents.
 */
#include "Engine/VxAudioTools.h"

#include "Common/VxAESUtilsDuration.h"
#include "Common/VxTools.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxFfmpegUtils.h"
#include "Storage/VxFilePathManager.h"

bool VxAudioTools::convertAudio(const std::string& source, const std::string& destination,
                                const std::string& format, bool ffmpegFirst)
{
    if (ffmpegFirst) {
        // A failed ffmpeg attempt is not the end: control falls through to the second converter.
        if (VxFfmpegUtils::audioFormatConvert(source, destination, VxTools::lowercased(format)))
            return true;
    }
    return VxEditAudioTool::convertAudioFromFile(source, destination, format);
}

std::optional<std::string> VxAudioTools::convertToFreeFile(const std::string& source,
                                                           const std::string& format)
{
    // Lower-cased up front because it also becomes the extension: "MP3" gives a name ending in
    // ".mp3".
    const std::string ext = VxTools::lowercased(format);
    // A file of the target name may belong to another item: take the next free name.
    const std::string target = VxAudioUtils::getUnrepeatedFileName(
        VxFilePathManager::documentsDir() + "/" + fileBaseName(source) + "." + ext);
    if (!convertAudio(source, target, ext, true)) return std::nullopt;
    return target;
}
