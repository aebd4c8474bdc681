/*
 * Makes an Ed25519 key pair with libsodium and writes the public-key and signature texts that
 * belong to it, so tests need no stored key. Both texts carry the same key id in a Base64 line
 * below a comment. The key is made in the constructor and not changed by the methods, so texts
 * from one object fit together.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sodium.h>

namespace budtick::testing {

// The encoded length counts the terminating zero that sodium_bin2base64 writes: 42 bytes need 57
// characters, of which 56 are kept.
inline std::string base64(const std::uint8_t* data, std::size_t size)
{
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}
inline std::string base64(std::string_view text)
{
    return base64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
inline std::string base64(const std::vector<std::uint8_t>& bytes) { return base64(bytes.data(), bytes.size()); }

// A release-signing key made for the test, and the files minisign would write for it.
class SigningKey {
public:
    // A constructor cannot return a failure, so without libsodium it leaves with no key made; the
    // user of the class has to check sodium_init() too.
    SigningKey()
    {
        if (sodium_init() < 0)
            return;
        crypto_sign_keypair(m_publicKey, m_secretKey);
        randombytes_buf(m_keyId, sizeof m_keyId);
    }

    // The Base64 of the two-line public-key file, as compiled into the program.
    [[nodiscard]] std::string publicKeyText() const
    {
        std::vector<std::uint8_t> line = {'E', 'd'};
        line.insert(line.end(), m_keyId, m_keyId + 8);
        line.insert(line.end(), m_publicKey, m_publicKey + crypto_sign_PUBLICKEYBYTES);
        // The id in the comment is fixed text, not taken from m_keyId; a reader must use the one
        // in the encoded line.
        return base64("untrusted comment: minisign public key 0123456789ABCDEF\n" + base64(line) + "\n");
    }

    // The .minisig file for `data` with algorithm "Ed" (legacy) or "ED" (prehashed), as text.
    [[nodiscard]] std::string
    signatureFile(std::span<const std::uint8_t> data, const char* algorithm,
                  const std::string& trustedComment = "timestamp:1767225600\tfile:budtick.AppImage") const
    {
        std::vector<std::uint8_t> message(data.begin(), data.end());
        if (algorithm[1] == 'D') {
            // The prehashed form signs a 64-byte BLAKE2b hash in place of the data. The hash reads
            // `data`, not `message`, so overwriting `message` first loses nothing.
            message.assign(crypto_generichash_BYTES_MAX, 0);
            crypto_generichash(message.data(), message.size(), data.data(), data.size(), nullptr, 0);
        }
        std::vector<std::uint8_t> line = {std::uint8_t(algorithm[0]), std::uint8_t(algorithm[1])};
        line.insert(line.end(), m_keyId, m_keyId + 8);
        std::uint8_t signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, message.data(), message.size(), m_secretKey);
        line.insert(line.end(), signature, signature + crypto_sign_BYTES);

        // The second signature covers the 64 bytes of the first followed by the comment, without
        // its "trusted comment: " label or line break, which binds the two together.
        std::vector<std::uint8_t> signedComment(signature, signature + crypto_sign_BYTES);
        signedComment.insert(signedComment.end(), trustedComment.begin(), trustedComment.end());
        std::uint8_t global[crypto_sign_BYTES];
        crypto_sign_detached(global, nullptr, signedComment.data(), signedComment.size(), m_secretKey);

        return "untrusted comment: signature from minisign secret key\n" + base64(line)
            + "\ntrusted comment: " + trustedComment + "\n" + base64(global, sizeof global) + "\n";
    }

protected:
    std::uint8_t m_publicKey[crypto_sign_PUBLICKEYBYTES]{};
    std::uint8_t m_secretKey[crypto_sign_SECRETKEYBYTES]{};
    std::uint8_t m_keyId[8]{};
};

}  // namespace budtick::testing
