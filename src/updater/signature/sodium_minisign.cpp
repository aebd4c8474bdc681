#include "updater/signature/sodium_minisign.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sodium.h>

namespace budtick::updater::signature {
namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
constexpr std::size_t KEY_LINE_BYTES = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t SIGNATURE_LINE_BYTES = 2 + 8 + crypto_sign_BYTES;

// Strict standard Base64 with padding; `ignore` lists characters skipped anywhere (line breaks).
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text, const char* ignore = nullptr)
{
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), ignore, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::string_view asText(const std::vector<std::uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The lines of a minisign file, each without its "\n" or "\r\n"; a final line break is optional.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        result.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return result;
}

// Written the way minisign names keys: the id read as a little-endian number, in upper-case hex.
std::string keyIdText(const std::uint8_t* id)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 7; i >= 0; --i) {
        text += digits[id[i] >> 4];
        text += digits[id[i] & 0xF];
    }
    return text;
}

core::Error notASignatureFile(const std::string& why)
{
    return core::Error{"the signature is not a minisign signature file: " + why};
}

}  // namespace

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

core::Result<PublicKey> readPublicKey(std::string_view base64OfKeyFile)
{
    auto decoded = decodeBase64(base64OfKeyFile, " \t\r\n");
    if (!decoded)
        return core::Error{"the public key is not valid Base64"};
    std::optional<std::vector<std::uint8_t>> keyLine = decoded;
    if (asText(*decoded).starts_with(UNTRUSTED_PREFIX)) {
        std::vector<std::string_view> fileLines = lines(asText(*decoded));
        if (fileLines.size() != 2)
            return core::Error{"the public key file does not have two lines"};
        keyLine = decodeBase64(fileLines[1]);
        if (!keyLine)
            return core::Error{"the public key file's second line is not valid Base64"};
    }
    if (keyLine->size() != KEY_LINE_BYTES || (*keyLine)[0] != 'E' || (*keyLine)[1] != 'd')
        return core::Error{"the public key is not a minisign Ed25519 key"};
    PublicKey key;
    std::copy_n(keyLine->begin() + 2, key.keyId.size(), key.keyId.begin());
    std::copy_n(keyLine->begin() + 10, key.key.size(), key.key.begin());
    return key;
}

core::Result<void> readSignature(std::string_view signatureBase64, const PublicKey& key, SignatureState& state)
{
    static_assert(sizeof(crypto_generichash_state) <= sizeof(state.hash) && alignof(crypto_generichash_state) <= 64);
    if (!sodiumReady())
        return core::Error{"libsodium could not be initialised"};
    auto file = decodeBase64(signatureBase64, " \t\r\n");
    if (!file)
        return core::Error{"the signature is not valid Base64: pass the contents of the signature file "
                           "(.sig or .minisig), not its path"};

    std::vector<std::string_view> fileLines = lines(asText(*file));
    while (!fileLines.empty() && fileLines.back().empty())
        fileLines.pop_back();
    if (fileLines.size() != 4)
        return notASignatureFile("it does not have four lines");
    if (!fileLines[0].starts_with(UNTRUSTED_PREFIX))
        return notASignatureFile("no untrusted comment");
    if (!fileLines[2].starts_with(TRUSTED_PREFIX))
        return notASignatureFile("no trusted comment");
    auto signatureLine = decodeBase64(fileLines[1]);
    if (!signatureLine || signatureLine->size() != SIGNATURE_LINE_BYTES)
        return notASignatureFile("the signature line is malformed");
    auto globalSignature = decodeBase64(fileLines[3]);
    if (!globalSignature || globalSignature->size() != crypto_sign_BYTES)
        return notASignatureFile("the global signature line is malformed");

    const std::uint8_t* algorithm = signatureLine->data();
    const std::uint8_t* keyId = algorithm + 2;
    const std::uint8_t* signature = keyId + 8;
    const bool prehashed = algorithm[0] == 'E' && algorithm[1] == 'D';
    if (algorithm[0] != 'E' || (algorithm[1] != 'd' && !prehashed))
        return core::Error{"the signature's algorithm is not supported"};
    if (std::memcmp(keyId, key.keyId.data(), key.keyId.size()) != 0)
        return core::Error{"the signature was made with key " + keyIdText(keyId) + ", not with the public key "
                           + keyIdText(key.keyId.data())};

    state.key = key;
    state.prehashed = prehashed;
    std::copy_n(signature, crypto_sign_BYTES, state.signature.begin());
    std::copy_n(globalSignature->begin(), crypto_sign_BYTES, state.globalSignature.begin());
    state.trustedComment = std::string(fileLines[2].substr(TRUSTED_PREFIX.size()));
    crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state.hash.data()), nullptr, 0,
                            crypto_generichash_BYTES_MAX);
    return {};
}

void update(SignatureState& state, std::span<const std::uint8_t> part)
{
    if (state.prehashed)
        crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state.hash.data()), part.data(),
                                  part.size());
}

core::Result<void> verify(SignatureState& state, std::span<const std::uint8_t> whole)
{
    int verified = -1;
    if (state.prehashed) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state.hash.data()), digest.data(),
                                 digest.size());
        verified =
            crypto_sign_verify_detached(state.signature.data(), digest.data(), digest.size(), state.key.key.data());
    } else {
        verified =
            crypto_sign_verify_detached(state.signature.data(), whole.data(), whole.size(), state.key.key.data());
    }
    if (verified != 0)
        return core::Error{"the signature does not verify against the public key"};

    // The trusted comment is signed together with the signature, so it cannot be swapped.
    std::vector<std::uint8_t> signedComment(state.signature.begin(), state.signature.end());
    signedComment.insert(signedComment.end(), state.trustedComment.begin(), state.trustedComment.end());
    if (crypto_sign_verify_detached(state.globalSignature.data(), signedComment.data(), signedComment.size(),
                                    state.key.key.data())
        != 0)
        return core::Error{"the signature's trusted comment does not verify against the public key"};
    return {};
}

core::Result<void> verifySignature(std::span<const std::uint8_t> data, std::string_view signatureBase64,
                                   const PublicKey& key)
{
    SignatureState state;
    if (core::Result<void> read = readSignature(signatureBase64, key, state); !read)
        return read;
    update(state, data);
    return verify(state, data);
}

}  // namespace budtick::updater::signature
