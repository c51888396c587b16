/*
 * Makes one blocking HTTP exchange per call and returns status, headers and body as plain strings.
 * The GET, form and upload helpers differ only in the pointer they hand to curlRequest, which sets
 * up a fresh handle, runs it and frees it, so no cookies or connections carry over.
 */
#pragma once

// Plain HTTP requests through libcurl for tests of our own servers.

#include <curl/curl.h>

#include <string>
#include <utility>
#include <vector>

namespace fake {

struct CurlReply
{
    long status = 0; // 0: no reply (refused, cut off)
    std::string body;
    std::string headers;
};

struct CurlPart
{
    std::string name;
    std::string value;    // a text field, or the file's bytes when fileName is set
    std::string fileName; // sent as the part's file name
};

namespace detail {
// libcurl aborts the transfer unless the callback returns the full number of bytes it was offered.
inline size_t append(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}
} // namespace detail

// GET, or POST with a url-encoded `form` ("a=1&b=2", already encoded) or multipart `parts`.
inline CurlReply curlRequest(const std::string& url, const std::string* form = nullptr,
                             const std::vector<CurlPart>* parts = nullptr,
                             const std::vector<std::string>& extraHeaders = {})
{
    CurlReply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, detail::append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, detail::append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // Ignores proxies set in the environment, so that a loopback request reaches the test's own
    // server.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Sends "/../" and "/./" as written; libcurl would otherwise resolve them first.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_slist* headers = nullptr;
    for (const auto& h : extraHeaders)
        headers = curl_slist_append(headers, h.c_str());
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_mime* mime = nullptr;
    if (form) {
        // libcurl keeps only the pointer, so `form` must live until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
    } else if (parts) {
        mime = curl_mime_init(curl);
        for (const auto& p : *parts) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, p.name.c_str());
            curl_mime_data(part, p.value.data(), p.value.size());
            if (!p.fileName.empty()) curl_mime_filename(part, p.fileName.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    }
    // Redirects are not followed, so a 302 comes back as status 302. After a failure status stays
    // 0, though body and headers may hold what had arrived.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

inline CurlReply curlGet(const std::string& url)
{
    return curlRequest(url);
}

inline CurlReply curlPost(const std::string& url, const std::string& form)
{
    return curlRequest(url, &form);
}

inline CurlReply curlUpload(const std::string& url, const std::vector<CurlPart>& parts)
{
    return curlRequest(url, nullptr, &parts);
}

} // namespace fake
