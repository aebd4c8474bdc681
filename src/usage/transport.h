#pragma once

#include <chrono>
#include <filesystem>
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

/// POSTs over libcurl in the request helper (budtick-fetch): certificates and host names always
/// checked, no redirects, a time limit per request. Plain http is possible only because
/// `checkHost` lets the tests' local servers through. A request that hangs when the program
/// ends dies with it: the helper does not outlive the program.
class CurlTransport final : public Transport {
public:
    static constexpr std::chrono::seconds DEFAULT_TIMEOUT{10};

    /// An empty `helper` is the program's own budtick-fetch.
    explicit CurlTransport(std::string extraCaFile = {}, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT,
                           std::filesystem::path helper = {});
    [[nodiscard]] TransportResult post(const std::string& url, const std::string& jsonBody) override;

private:
    std::string m_extraCaFile;  // PEM certificate authorities trusted besides the system's; empty: none
    std::chrono::milliseconds m_timeout;
    std::filesystem::path m_helper;
};

}  // namespace budtick::usage
