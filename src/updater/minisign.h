#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

// The checks themselves are in the module budtick-signature.so (updater/signature/), which the
// first call here loads: libsodium, which they need, is then mapped by a copy that downloads an
// installer and not at every start.

namespace budtick::updater {

/// A minisign public key: its 8-byte identifier and the Ed25519 key.
struct PublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

/// Reads the compiled-in key: the Base64 of the two-line public-key file that minisign writes
/// ("untrusted comment: minisign public key <id>", then the Base64 of "Ed", the key id and the
/// key). The bare second line (its Base64 text) is accepted too.
[[nodiscard]] core::Result<PublicKey> readPublicKey(std::string_view base64OfKeyFile);

/// Checks `data` against a signature given as the Base64 of the whole .minisig file: the key ids
/// must match, the Ed25519 signature must verify (over the data for "Ed", over its BLAKE2b-512 for
/// the prehashed "ED"), and so must the global signature over the signature and the trusted comment.
[[nodiscard]] core::Result<void> verifySignature(std::span<const std::uint8_t> data, std::string_view signatureBase64,
                                                 const PublicKey& key);

/// What a check holds between its parts; read and written by the signature module only.
struct SignatureState {
    PublicKey key;
    bool prehashed = true;
    std::array<std::uint8_t, 64> signature{};
    std::array<std::uint8_t, 64> globalSignature{};
    std::string trustedComment;
    // crypto_generichash_state, which must be 64-byte aligned; kept as bytes so that this header
    // needs no libsodium.
    alignas(64) std::array<std::uint8_t, 384> hash{};
};

/// The same check for data that arrives in parts: the signature file is read (and its key id
/// compared) before the data, the prehashed form's hash grows part by part, and `verify` decides.
/// The legacy "Ed" form signs the data itself, so its `verify` needs the whole data once more.
class SignatureCheck {
public:
    [[nodiscard]] static core::Result<SignatureCheck> read(std::string_view signatureBase64, const PublicKey& key);

    [[nodiscard]] bool needsWholeData() const { return !m_state.prehashed; }
    void update(std::span<const std::uint8_t> part);
    /// `whole`: all the data, for the legacy form; ignored by the prehashed one.
    [[nodiscard]] core::Result<void> verify(std::span<const std::uint8_t> whole = {});

private:
    SignatureCheck() = default;

    SignatureState m_state;
};

/// Where the signature module may be, in the order it is looked for: beside the running program,
/// then in the installed library folder.
[[nodiscard]] std::vector<std::filesystem::path> signatureModuleCandidates();

/// Loads the module from the first of `candidates` that exists, for the checks above, unless one is
/// loaded already. Once it was missing or refused, later calls answer the same reason.
[[nodiscard]] core::Result<void> loadSignatureModule(const std::vector<std::filesystem::path>& candidates);

}  // namespace budtick::updater
