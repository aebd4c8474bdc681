// The entry point of budtick-signature.so; everything else in the module is hidden.
#include "updater/signature/signature_module.h"

#include <exception>
#include <string>
#include <type_traits>

#include "updater/signature/sodium_minisign.h"

extern "C" [[gnu::visibility("default")]] const budtick::updater::SignatureFunctions*
budtick_signature_functions(int version);

static_assert(std::is_same_v<decltype(&budtick_signature_functions), budtick::updater::SignatureModuleFactory>);

namespace {

using namespace budtick;
using updater::PublicKey;
using updater::SignatureState;

// Nothing may unwind into the program's dlsym'd calls: a failed allocation is a failed check.
template <typename Call> auto guarded(Call call) noexcept -> decltype(call())
{
    try {
        return call();
    } catch (const std::exception& error) {
        return core::Error{std::string("the signature check failed: ") + error.what()};
    } catch (...) {
        return core::Error{"the signature check failed"};
    }
}

core::Result<PublicKey> readPublicKey(std::string_view base64OfKeyFile)
{
    return guarded([&] { return updater::signature::readPublicKey(base64OfKeyFile); });
}

core::Result<void> readSignature(std::string_view signatureBase64, const PublicKey& key, SignatureState& state)
{
    return guarded([&] { return updater::signature::readSignature(signatureBase64, key, state); });
}

void update(SignatureState& state, std::span<const std::uint8_t> part) { updater::signature::update(state, part); }

core::Result<void> verify(SignatureState& state, std::span<const std::uint8_t> whole)
{
    return guarded([&] { return updater::signature::verify(state, whole); });
}

constexpr updater::SignatureFunctions FUNCTIONS{readPublicKey, readSignature, update, verify};

}  // namespace

extern "C" const budtick::updater::SignatureFunctions* budtick_signature_functions(int version)
{
    if (version != budtick::updater::SIGNATURE_MODULE_VERSION || !budtick::updater::signature::sodiumReady())
        return nullptr;
    return &FUNCTIONS;
}
