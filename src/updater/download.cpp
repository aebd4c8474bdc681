/*
 * Downloads an installer into a private file and hands it out only after its signature has
 * verified. Each part of the body is written to the file, fed to the signature check and, for the
 * first bytes, kept aside to detect the installer kind. The steps after the request run in a fixed
 * order: request error, status, write error, signature. From the file's creation on, every early
 * return destroys the PrivateFile, which removes it from disk.
 */
#include "updater/download.h"

#include <algorithm>
#include <vector>

namespace budtick::updater {
namespace {

// Enough of the file's start to tell what kind of installer it is.
constexpr std::size_t LEADING_BYTES = 64;

bool isSuccess(long status) { return status >= 200 && status < 300; }

}  // namespace

VerifiedDownload::VerifiedDownload(PrivateFile file, InstallerKind kind)
    : m_file(std::move(file))
    , m_kind(kind)
{
}

core::Result<void> VerifiedDownload::replace(const std::string& target, mode_t mode)
{
    return m_file.replace(target, mode);
}

core::Result<std::string> VerifiedDownload::keep() { return m_file.keep(); }

core::Result<VerifiedDownload> downloadVerified(const HttpRequest& request, const std::string& folder,
                                                std::string_view name, std::string_view signatureBase64,
                                                const PublicKey& key, const DownloadEvents& events)
{
    // A signature that cannot be read fails the download before it costs anything.
    core::Result<SignatureCheck> check = SignatureCheck::read(signatureBase64, key);
    if (!check)
        return check.error();
    core::Result<PrivateFile> file = PrivateFile::create(folder, "." + std::string(name) + ".budtick-", ".new");
    if (!file)
        return core::Error{"the download cannot be saved: " + file.error().message};

    // The part callback returns nothing, so a failed write is remembered here and reported once
    // the request is over.
    std::optional<core::Error> writeFailure;
    std::vector<std::uint8_t> leading;
    HttpBodyEvents body;
    body.keepBody = false;
    body.started = events.started;
    body.progress = events.progress;
    body.part = [&](std::span<const std::uint8_t> part) {
        // After a failed write the file has a gap, so later parts are neither written nor hashed.
        if (writeFailure)
            return;
        if (core::Result<void> written = file->write(part); !written) {
            writeFailure = written.error();
            return;
        }
        check->update(part);
        // Takes what is still missing from the first 64 bytes: parts of 40 and 100 bytes give 40
        // and then 24, later ones 0. The inner min keeps the unsigned subtraction from wrapping.
        const std::size_t wanted = std::min(part.size(), LEADING_BYTES - std::min(leading.size(), LEADING_BYTES));
        leading.insert(leading.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(wanted));
    };
    const core::Result<HttpResponse> answer = httpGet(request, body);
    if (!answer)
        return core::Error{"the download failed: " + answer.error().message};
    if (!isSuccess(answer->status))
        return core::Error{"the download failed with status " + std::to_string(answer->status)};
    if (writeFailure)
        return core::Error{"the download cannot be saved: " + writeFailure->message};

    // Nothing is made runnable or put in place before this.
    const core::Result<void> verified = check->needsWholeData()
        ? file->readMapped([&check](std::span<const std::uint8_t> whole) { return check->verify(whole); })
        : check->verify();
    if (!verified)
        return verified.error();
    // Moving the file out leaves the local one empty, so its destructor does not remove the
    // download.
    return VerifiedDownload(std::move(*file), detectInstaller(leading));
}

}  // namespace budtick::updater
