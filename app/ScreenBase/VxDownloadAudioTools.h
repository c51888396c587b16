#pragma once

#include "Model/MusicModel.h"
#include "Model/VxFileModel.h"

#include <functional>
#include <optional>
#include <string>

// Sound fetched from a link the user gives.
class VxDownloadAudioTools
{
public:
    using Completion = std::function<void(const VxFileModelPtr&)>;

    // The first http or https address in the text (up to white space or a quote).
    static std::optional<std::string> firstLink(const std::string& text);
    // The extension the address's path names ([a-z0-9]{1,5}, lower case), else empty.
    static std::string linkExtension(const std::string& address);

    // Downloads the first link of the text behind the modal progress overlay into a temporary
    // file and keeps it in Documents as <milliseconds>.<ext> when the probe finds sound (a
    // film's sound is taken as M4A). Completes once, on the main queue, with a `FileSelector`
    // model titled after the address, or with nullptr after a hint; nothing is left behind
    // then. Main thread only.
    static void importFromLinkText(const std::string& text, Completion completion);

    // Fetches the sound's musicSourceUrl into its localFilePath (a Documents path of its own
    // when that is empty). The file appears at the path only once the transfer has succeeded.
    // Progress hears the total byte count and the fraction done; the completion hears 200 on
    // success, else -1. Both on the main queue. Main thread only.
    static void downloadMusic(const MusicModelPtr& music,
                              std::function<void(int64_t total, double fraction)> progress,
                              std::function<void(int code)> completion);
};
