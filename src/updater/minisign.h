#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/result.h"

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

}  // namespace budtick::updater
