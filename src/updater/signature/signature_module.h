#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/result.h"
#include "updater/minisign.h"

// The minisign checks are built as a module of their own, budtick-signature.so, that the updater
// loads at its first check (updater/minisign.cpp): libsodium is needed only once an installer is
// downloaded, and a start that never maps it is spared its loading and relocations. Program and
// module are built together from one tree with one compiler, so C++ objects may cross; what
// crosses is this header alone.

namespace budtick::updater {

// Raised whenever what crosses changes shape: SignatureFunctions, SignatureState, PublicKey,
// core::Result.
inline constexpr int SIGNATURE_MODULE_VERSION = 1;

// The module's one exported symbol, a budtick::updater::SignatureModuleFactory.
inline constexpr const char* SIGNATURE_MODULE_FACTORY = "budtick_signature_functions";

// The checks of updater/minisign.h, as the module does them. None of them throws.
struct SignatureFunctions {
    core::Result<PublicKey> (*readPublicKey)(std::string_view base64OfKeyFile);
    core::Result<void> (*readSignature)(std::string_view signatureBase64, const PublicKey& key, SignatureState& state);
    void (*update)(SignatureState& state, std::span<const std::uint8_t> part);
    core::Result<void> (*verify)(SignatureState& state, std::span<const std::uint8_t> whole);
};

// The module's functions, which live as long as the process; null when the module was built for
// another SIGNATURE_MODULE_VERSION or libsodium cannot be initialised.
using SignatureModuleFactory = const SignatureFunctions* (*)(int version);

}  // namespace budtick::updater
