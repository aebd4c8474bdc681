#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/result.h"
#include "updater/minisign.h"

// The minisign checks over libsodium, as updater/minisign.h describes them: the body of the module
// budtick-signature.so, and linked as they are into the fuzzer that reads signatures.

namespace budtick::updater::signature {

/// Whether libsodium is ready; it is made ready once, on the first call.
[[nodiscard]] bool sodiumReady();

[[nodiscard]] core::Result<PublicKey> readPublicKey(std::string_view base64OfKeyFile);
[[nodiscard]] core::Result<void> readSignature(std::string_view signatureBase64, const PublicKey& key,
                                               SignatureState& state);
void update(SignatureState& state, std::span<const std::uint8_t> part);
[[nodiscard]] core::Result<void> verify(SignatureState& state, std::span<const std::uint8_t> whole);

/// readSignature, update and verify in one.
[[nodiscard]] core::Result<void> verifySignature(std::span<const std::uint8_t> data, std::string_view signatureBase64,
                                                 const PublicKey& key);

}  // namespace budtick::updater::signature
