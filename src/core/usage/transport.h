#pragma once

#include <chrono>
#include <string>

#include "core/result.h"

namespace budtick::usage {

/// The HTTP status of the answer, or why no answer came (no connection, a refused certificate,
/// the time limit).
using TransportResult = core::Result<long>;

/// How the client's sending thread POSTs a batch. It blocks until the answer is in; the client
/// calls it on its own thread only.
class Transport {
public:
    virtual ~Transport() = default;
    [[nodiscard]] virtual TransportResult post(const std::string& url, const std::string& jsonBody) = 0;
};

/// POSTs over libcurl: certificates and host names always checked, no redirects, a time limit
/// per request. Plain http is possible only because `checkHost` lets the tests' local servers
/// through.
class CurlTransport final : public Transport {
public:
    static constexpr std::chrono::seconds DEFAULT_TIMEOUT{10};

    explicit CurlTransport(std::string extraCaFile = {}, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);
    [[nodiscard]] TransportResult post(const std::string& url, const std::string& jsonBody) override;

private:
    std::string m_extraCaFile;  // PEM certificate authorities trusted besides the system's; empty: none
    std::chrono::milliseconds m_timeout;
};

}  // namespace budtick::usage
