/*
 * Brings audio in from the web in two ways. The link import finds an address in free text,
 * downloads to a temporary file, checks it for sound, then either extracts the sound of a video or
 * moves the file into Documents, and hands a file model to the completion. The music download
 * writes straight to the path kept in the music model and reports a plain success or failure code.
 * Both start a transfer and return before its result is known, so results come through callbacks.
 */
#include "ScreenBase/VxDownloadAudioTools.h"

#include "Common/VxTools.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Engine/VxEditAudioTool.h"
#include "ScreenBase/VxImportTools.h"
#include "Network/VxHttpClient.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "media/MediaProbe.h"

#include <cmath>
#include <memory>
#include <regex>

namespace {

// The path of an address: after the host, before "?" or "#".
std::string linkPath(const std::string& address)
{
    const size_t scheme = address.find("://");
    // Searching starts three characters after the scheme's colon, which skips the two slashes
    // before the host. A path written as "/a/Song.MP3?x=1" comes back as "/a/Song.MP3"; an address
    // with no slash after its host gives an empty path.
    const size_t start = address.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (start == std::string::npos) return {};
    const size_t end = address.find_first_of("?#", start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string lastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The probe's first format name when it is a usable extension ("mov,mp4,…" gives "mov").
std::string probedExtension(const std::string& path)
{
    auto info = media::probe(path);
    if (!info) return {};
    const std::string first =
        VxTools::lowercased(info->formatName.substr(0, info->formatName.find(',')));
    // The whole name must be one to five lower-case letters or digits, so "matroska", with eight,
    // gives an empty result.
    static const std::regex plain("[a-z0-9]{1,5}");
    return std::regex_match(first, plain) ? first : std::string();
}

// The temporary download, when it is still there.
void removeTemporary(const std::string& path)
{
    // The error_code form does not throw on a file system error, so a file that is already gone or
    // cannot be removed does not disturb the caller.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// What the user is told of a failed download: the reason when it is one they can act on.
std::string failureHint(const std::string& reason)
{
    // Comparing rfind at position 0 is a test for how the text begins. These openings must match
    // the wording of the reasons passed in, or the user sees only the general message.
    if (reason.rfind("The download stopped", 0) == 0 || reason.rfind("There is not enough", 0) == 0 ||
        reason.rfind("The secure address", 0) == 0)
        return "Download failed: " + reason;
    return "Download failed";
}

// The common ending of a link import, except for a cancelled one. A null model means failure: the
// hint is shown and the completion still runs, with null.
void finish(const VxDownloadAudioTools::Completion& completion, const VxFileModelPtr& model,
            const std::string& hint)
{
    VxCommonHud::hideLoading();
    if (!model) VxImportTools::showHint(hint);
    if (completion) completion(model);
}

} // namespace

std::optional<std::string> VxDownloadAudioTools::firstLink(const std::string& text)
{
    // The link ends at the first white space, quote or angle bracket. Punctuation written directly
    // after it is taken as part of it.
    static const std::regex link(R"((https?)://[^\s"'<>]+)", std::regex::icase);
    std::smatch m;
    if (!std::regex_search(text, m, link)) return std::nullopt;
    std::string address = m.str(0);
    // The scheme in lower case, the rest as written.
    const size_t colon = address.find(':');
    // Only the part before the colon changes, so "HTTPS" becomes "https"; the case of a path can
    // matter to a server.
    return VxTools::lowercased(address.substr(0, colon)) + address.substr(colon);
}

std::string VxDownloadAudioTools::linkExtension(const std::string& address)
{
    const std::string name = lastComponent(linkPath(address));
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    const std::string ext = VxTools::lowercased(name.substr(dot + 1));
    static const std::regex plain("[a-z0-9]{1,5}");
    // "/a/Song.MP3?x=1" gives "mp3". An ending such as "backup1" is too long at seven characters
    // and gives an empty string, which leaves the choice to the caller.
    return std::regex_match(ext, plain) ? ext : std::string();
}

void VxDownloadAudioTools::importFromLinkText(const std::string& text, Completion completion)
{
    const auto address = firstLink(text);
    if (!address) return finish(completion, nullptr, "There is no URL in the clipboard");
    VxTools::createDirectory();
    const std::filesystem::path folder = fnd::Paths::tmp();
    if (auto s = fnd::FileManager::createDirectories(folder); !s)
        return finish(completion, nullptr, "Download failed");
    const std::string stamp = VxTools::makeTimestampName();
    const std::string temporary = (folder / ("link_" + stamp + ".download")).string();
    // The title only goes into the model; the files on disk are named by the time stamp.
    std::string title = VxImportTools::plainBaseName(lastComponent(linkPath(*address)));
    const std::string ext = linkExtension(*address);

    auto client = std::make_shared<VxHttpClient>();
    // The cancel handler is made before the transfer handle exists, so both share this holder. It
    // stays empty until download returns, which is why the handler checks it.
    auto transfer = std::make_shared<net::TransferHandlePtr>();
    VxCommonHud::showLoading(std::string("0%"), [transfer] {
        if (*transfer) (*transfer)->cancel();
    });
    *transfer = client->download(
        *address, temporary, "GET", VxJson::object(),
        [](const net::TransferProgress& p) {
            // Without a known total the text stays at "0%". Rounding down means a fraction of
            // 0.999 still shows 99%.
            if (p.total > 0)
                VxCommonHud::updateLoadingText(
                    std::to_string(int(std::floor(p.fraction() * 100))) + "%");
        },
        [client, temporary, stamp, title, ext, completion](const fnd::Result<std::string>& r) {
            if (!r) {
                fnd::log("link import failed: " + r.message());
                removeTemporary(temporary);
                // The user's own cancel is no error: the loading view goes and the completion gets
                // null, without a hint.
                if (r.message() == net::kCancelledText) {
                    VxCommonHud::hideLoading();
                    if (completion) completion(nullptr);
                    return;
                }
                return finish(completion, nullptr, failureHint(r.message()));
            }
            // Checked before the video test, so a video without sound stops here and no extraction
            // is tried.
            if (!VxImportTools::hasSound(temporary)) {
                removeTemporary(temporary);
                return finish(completion, nullptr, "The file holds no sound");
            }
            // Extraction reads the temporary file, so that file is removed only in the two
            // callbacks, not on return from here.
            if (VxImportTools::hasVideo(temporary)) {
                const std::string sound = timestampDocumentPath(std::nullopt, "m4a");
                VxEditAudioTool::fetchVideoBackgroundAudioWithVideoUrl(
                    temporary, sound,
                    [temporary, title, completion](const std::string& path) {
                        removeTemporary(temporary);
                        auto model = VxImportTools::fileSelectorModel(path, title);
                        // A file that yields no model is deleted, so it does not stay behind in
                        // storage.
                        if (!model) VxTools::deleteFile(path);
                        finish(completion, model, "The file holds no sound");
                    },
                    [temporary, sound, completion] {
                        removeTemporary(temporary);
                        VxTools::deleteFile(sound);
                        finish(completion, nullptr, "The file holds no sound");
                    });
                return;
            }
            // The link's extension wins, then the probed format, and "audio" is the last resort.
            const std::string kept = ext.empty() ? probedExtension(temporary) : ext;
            const std::string destination =
                VxFilePathManager::documentsDir() + "/" + stamp + "." + (kept.empty() ? "audio" : kept);
            if (auto s = fnd::FileManager::moveItem(temporary, destination); !s) {
                fnd::log("link import failed: " + s.message());
                removeTemporary(temporary);
                return finish(completion, nullptr, "Download failed");
            }
            auto model = VxImportTools::fileSelectorModel(destination, title);
            if (!model) VxTools::deleteFile(destination);
            finish(completion, model, "The file holds no sound");
        });
}

// The completion gets 200 for success and -1 for a failure, a missing model or a missing address;
// these are fixed values, not the server's status. The downloaded data is not checked for sound
// here.
void VxDownloadAudioTools::downloadMusic(const MusicModelPtr& music,
                                         std::function<void(int64_t, double)> progress,
                                         std::function<void(int)> completion)
{
    if (!music || !music->musicSourceUrl) {
        if (completion) completion(-1);
        return;
    }
    VxTools::createDirectory();
    // A path already set is reused. A new one is stored before the transfer starts, so a filled
    // localFilePath does not prove that the file exists.
    if (!music->localFilePath || music->localFilePath->empty()) {
        const std::string ext = linkExtension(*music->musicSourceUrl);
        music->localFilePath = timestampDocumentPath(std::nullopt, ext.empty() ? "mp3" : ext);
    }
    auto client = std::make_shared<VxHttpClient>();
    client->download(
        *music->musicSourceUrl, *music->localFilePath, "GET", VxJson::object(),
        [progress](const net::TransferProgress& p) {
            // An unknown total is passed on as it came, with a fraction of 0.
            if (progress) progress(p.total, p.total > 0 ? p.fraction() : 0);
        },
        [client, completion](const fnd::Result<std::string>& r) {
            if (!r) fnd::log("downloadMusic failed: " + r.message());
            if (completion) completion(r ? 200 : -1);
        });
}
