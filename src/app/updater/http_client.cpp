/*
 * Runs one blocking HTTPS GET through libcurl and streams a successful body to the caller's
 * callbacks. During curl_easy_perform() curl hands each chunk to receive(), with the Transfer as
 * the state shared between them. A 2xx chunk goes to the events, any other is gathered in the
 * response. A failed transfer returns an Error, whereas an HTTP status such as 404 is a normal
 * response the caller must check.
 */
#include "http_client.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace budtick::updater {
namespace {

// Lives on httpGet()'s stack and borrows both pointers, so it is valid only during that call.
struct Transfer {
    CURL* handle = nullptr;
    const HttpBodyEvents* events = nullptr;
    HttpResponse response;
    bool started = false;
};

long statusOf(CURL* handle)
{
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

bool isSuccess(long status) { return status >= 200 && status < 300; }

// Runs its announcement at most once, from the first successful chunk or after the transfer. A
// length of -1 means the server gave none and becomes nullopt, while 0 is passed on as a known
// length.
void start(Transfer& transfer)
{
    if (transfer.started)
        return;
    transfer.started = true;
    if (!transfer.events->started)
        return;
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer.events->started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                         : std::nullopt);
}

// Must return the full chunk length, as curl takes any other count for a write error and aborts
// the transfer.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::span<const std::uint8_t> part(reinterpret_cast<const std::uint8_t*>(data), length);
    // Only a success's body is announced; another status's body is kept for the error.
    if (isSuccess(statusOf(transfer.handle))) {
        start(transfer);
        if (transfer.events->part && length > 0)
            transfer.events->part(part);
        // With keepBody set, a successful chunk is both passed to the callback and stored.
        if (!transfer.events->keepBody)
            return length;
    }
    transfer.response.body.insert(transfer.response.body.end(), part.begin(), part.end());
    return length;
}

}  // namespace

core::Result<HttpResponse> httpGet(const HttpRequest& request, const HttpBodyEvents& events)
{
    static std::once_flag initialised;
    // The global set-up must happen once, and call_once makes simultaneous first calls wait for
    // it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        return core::Error{"cannot start a download"};
    Transfer transfer;
    transfer.handle = handle.get();
    transfer.events = &events;
    char reason[CURL_ERROR_SIZE] = {};

    const std::string accept = "Accept: " + request.accept;
    // curl keeps a pointer to this list instead of copying it, so it has to outlive the transfer.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, accept.c_str()), curl_slist_free_all);
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // The scheme limit covers redirects too, so a hop to plain http fails the download.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.extraCaFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.extraCaFile.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    // Keeps curl from using signals for timeouts, which matters when downloads run off the main
    // thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

    const CURLcode result = curl_easy_perform(h);
    // The buffer stays empty when curl has no detail to add, and the general text for the code is
    // used then.
    if (result != CURLE_OK)
        return core::Error{std::string(*reason ? reason : curl_easy_strerror(result))};
    transfer.response.status = statusOf(h);
    if (isSuccess(transfer.response.status))
        start(transfer);  // an empty body starts too
    // The response is a member of a local, so it would be copied without the explicit move.
    return std::move(transfer.response);
}

}  // namespace budtick::updater
