#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "core/result.h"
#include "updater/files.h"
#include "updater/http_client.h"
#include "updater/installer.h"
#include "updater/minisign.h"

namespace budtick::updater {

/// The most a release manifest may hold: real ones hold a few kilobytes.
inline constexpr std::uint64_t MAX_MANIFEST_BYTES = std::uint64_t(1) << 20;
/// The most an installer download may hold: several times the size of today's.
inline constexpr std::uint64_t MAX_DOWNLOAD_BYTES = std::uint64_t(512) << 20;

/// What a download reports as it goes, on the downloading thread.
struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> contentLength)> started;  // once, at the answer's head
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> progress;
};

/// An installer whose signature verified, waiting in its private file (0600) until it is put in
/// place; the file goes with it otherwise.
class VerifiedDownload {
public:
    [[nodiscard]] InstallerKind kind() const { return m_kind; }
    [[nodiscard]] const std::string& path() const { return m_file.path(); }
    [[nodiscard]] std::uint64_t size() const { return m_file.size(); }

    /// Renames the file over `target` in the folder it was downloaded to, with `mode`.
    [[nodiscard]] core::Result<void> replace(const std::string& target, mode_t mode = 0755);
    /// Keeps the file where it is, as it is: its path is the caller's now.
    [[nodiscard]] core::Result<std::string> keep();

private:
    friend core::Result<VerifiedDownload> downloadVerified(const HttpRequest&, const std::string&, std::string_view,
                                                           std::string_view, const PublicKey&, const DownloadEvents&);
    VerifiedDownload(PrivateFile file, InstallerKind kind);

    PrivateFile m_file;
    InstallerKind m_kind;
};

/// GETs `request` (its `maxBytes` the limit) into a new private file in `folder`, named
/// ".<name>.budtick-<16 hex digits>.new", writing and hashing each part as it arrives, so that the
/// program never holds more than a part of it. The signature (the Base64 of the .minisig file) is
/// read before anything is fetched and checked once the whole body is in. A failed request, a
/// status that is not a success, a body over the limit, a failed write or a signature that does
/// not verify fails the download and removes the file.
[[nodiscard]] core::Result<VerifiedDownload> downloadVerified(const HttpRequest& request, const std::string& folder,
                                                              std::string_view name, std::string_view signatureBase64,
                                                              const PublicKey& key, const DownloadEvents& events = {});

}  // namespace budtick::updater
