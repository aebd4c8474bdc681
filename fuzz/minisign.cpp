// The minisign reader: the release-signing key and a download's signature, the checks linked as
// they are rather than loaded as the program's module.
//
// The whole input is read as a public key. It is also split at its first two line breaks into a
// key, a signature and the signed data ("<key Base64>\n<signature Base64>\n<data>"); when the key
// line is not a key, the signature is checked against a fixed one, so that the signature reader
// is reached whatever becomes of the key.

#include <cstdint>
#include <span>
#include <string_view>

#include "updater/signature/sodium_minisign.h"

namespace {

// The key that made the corpus's signatures (the second line of its .pub file).
constexpr std::string_view FALLBACK_KEY = "RWT1XAdUirPXoQo+fFtN2/r/BauD+gpfdvGcf1JoienngOmUkKD+wBTO";

std::string_view nextLine(std::string_view& rest)
{
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace budtick;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    (void)updater::signature::readPublicKey(rest);

    const std::string_view keyText = nextLine(rest);
    const std::string_view signature = nextLine(rest);
    const std::span<const std::uint8_t> signedData(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    core::Result<updater::PublicKey> key = updater::signature::readPublicKey(keyText);
    if (!key)
        key = updater::signature::readPublicKey(FALLBACK_KEY);
    (void)updater::signature::verifySignature(signedData, signature, *key);
    return 0;
}
