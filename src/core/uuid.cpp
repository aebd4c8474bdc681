/*
 * Draws 16 bytes from the kernel, stamps the version and variant bits into them and writes them as
 * hex with dashes.
 */
#include "uuid.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include <sys/random.h>

namespace budtick::core {
namespace {

void fillRandom(std::uint8_t* data, std::size_t size)
{
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so the loop requests the rest.
    while (filled < size) {
        const ssize_t got = getrandom(data + filled, size - filled, 0);
        if (got < 0)
            throw std::runtime_error("the system's random source failed");
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace

std::string randomUuid()
{
    std::array<std::uint8_t, 16> bytes{};
    fillRandom(bytes.data(), bytes.size());
    // Keeps the low four bits and forces the high four to 4: 0xff becomes 0x4f.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);

    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0f];
    }
    return text;
}

}  // namespace budtick::core
