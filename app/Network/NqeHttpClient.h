#pragma once

#include "Network/VxServerExchange.h"

#include "net/HttpSession.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The client of the separation service and of downloads into Documents. Main thread only;
// every callback arrives on the main queue.
class NqeHttpClient
{
public:
    // Made on first use, never released.
    static const std::shared_ptr<NqeHttpClient>& shared();

    // Puts a new session with a 3600-second request time-out in place of sessionManager().
    NqeHttpClient();

    // Extra headers of every enveloped request of this instance.
    VxHeaders headerDic;

    // The class-wide session of the separation upload (180-second time-out until the first
    // instance is made). Transfers already running keep the session they started with.
    static std::shared_ptr<net::HttpSession> sessionManager();

    // Adds "file" (the file's bytes, its last path component as file name, "video/mp4"), then
    // "imageType" and "appId" (data parts) to the form.
    static void appendUploadFormParts(net::MultipartForm& form, const std::string& filePath,
                                      const std::string& imageType, const std::string& appId);

    // Passes the fraction completed (0 to 1) to the callback, then prints "Upload Progress: ".
    static void reportUploadProgress(const net::TransferProgress& progress,
                                     const std::function<void(double)>& callback);

    // An enveloped request. Success receives "data" of any JSON type, or nothing when missing
    // or null; failure receives a text for the user.
    net::TransferHandlePtr postEncrypted(const std::string& address, VxJson fields,
                                         std::function<void(const std::optional<VxJson>&)> success,
                                         std::function<void(const std::string&)> failure);

    // Downloads with GET into Documents under the file name (reduced to a plain name),
    // replacing a file there only when the download succeeded. Success receives the saved
    // path; failure receives "failed".
    net::TransferHandlePtr
    downloadToDocuments(const std::string& address, const std::string& fileName,
                        std::function<void(const std::string&)> success,
                        std::function<void(const std::string&)> failure,
                        std::function<void(const net::TransferProgress&)> progress);

    // A multipart POST of the form through sessionManager() with the headers (the form brings
    // its own "Content-Type"); the reply arrives as text, read as by postEncrypted's transport.
    static net::TransferHandlePtr upload(const std::string& address, const VxHeaders& headers,
                                         net::MultipartForm form,
                                         std::function<void(double)> progress,
                                         std::function<void(fnd::Result<std::string>)> onReply);

    // Every transfer returns the handle that cancels it; its callbacks then get "cancelled".
    // Reads the reply of postEncrypted.
    static void handleReply(const fnd::Result<std::string>& reply,
                            const std::function<void(const std::optional<VxJson>&)>& success,
                            const std::function<void(const std::string&)>& failure);
};
