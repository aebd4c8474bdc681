/*
 * Sends one JSON body as an HTTP POST through libcurl and blocks until there is a status or an
 * error. Each call creates, configures and frees its own easy handle, so calls share only the
 * process-wide libcurl setup and the two constructor settings. An HTTP error status such as 500
 * still comes back as a value; a transfer that fails becomes an Error.
 */
#include "transport.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "payload.h"

namespace budtick::usage {
namespace {

// The answer's body is not used; it is read and thrown away.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

CurlTransport::CurlTransport(std::string extraCaFile, std::chrono::milliseconds timeout)
    : m_extraCaFile(std::move(extraCaFile))
    , m_timeout(timeout)
{
}

TransportResult CurlTransport::post(const std::string& url, const std::string& jsonBody)
{
    static std::once_flag initialised;
    // Has to run before the first easy handle is made; call_once makes concurrent first callers
    // wait for it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        return core::Error{"cannot start a request"};
    char reason[CURL_ERROR_SIZE] = {};
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
    list = curl_slist_append(list, "Accept: application/json");
    // No "Expect: 100-continue" for larger batches: it costs a round trip, or a second with a
    // server that does not answer it.
    list = curl_slist_append(list, "Expect:");
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);
    const std::string userAgent = std::string(LIB_NAME) + "/" + std::string(LIB_VERSION);

    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_extraCaFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, m_extraCaFile.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
    // libcurl keeps this pointer without copying the body, so the string must stay unchanged until
    // the transfer ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, jsonBody.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(jsonBody.size()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout.count()));
    // Stops libcurl from using signals for timeouts, which do not mix with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);

    const CURLcode result = curl_easy_perform(h);
    // The buffer starts zeroed, so if it is still empty libcurl gave no detail and the generic
    // text for the code is used.
    if (result != CURLE_OK)
        return core::Error{std::string(*reason ? reason : curl_easy_strerror(result))};
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace budtick::usage
