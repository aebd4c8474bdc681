/*
 * Hands each POST to the request helper as one self-contained request, combining the settings
 * fixed at construction with the URL and body of the call, and returns the helper's result
 * unchanged; retries are left to the caller.
 */
#include "transport.h"

#include "fetch/fetch_process.h"
#include "payload.h"

namespace budtick::usage {

CurlTransport::CurlTransport(std::string extraCaFile, std::chrono::milliseconds timeout, std::filesystem::path helper)
    : m_extraCaFile(std::move(extraCaFile))
    , m_timeout(timeout)
    , m_helper(std::move(helper))
{
}

TransportResult CurlTransport::post(const std::string& url, const std::string& jsonBody)
{
    fetch::Request request;
    request.method = fetch::Method::PostJson;
    request.url = url;
    request.userAgent = std::string(LIB_NAME) + "/" + std::string(LIB_VERSION);
    request.extraCaFile = m_extraCaFile;
    request.timeout = m_timeout;
    request.body = jsonBody;
    // The answer's body is not used; the helper does not send it.
    return fetch::fetch(m_helper, request);
}

}  // namespace budtick::usage
