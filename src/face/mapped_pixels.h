#pragma once

#include <cstddef>
#include <cstdint>

namespace budtick::face {

// Transparent pixels in memory mapped for them, handed back to the system the moment they go.
// Heap pages would stay resident once freed, and took a fault each on a picture's first touch
// with a fill on top: on a virtual machine that was most of a plant step. Kept only while needed:
// FOR_PLAYING (4 KiB pages, no more than needed) for a picture used again and again for a while,
// FOR_ONE_FRAME (huge pages where allowed, one fault for 2 MiB) for one drawn and dropped. The
// kernel hands the pages over zeroed, that is transparent.
class MappedPixels {
public:
    static constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    enum class Use { FOR_ONE_FRAME, FOR_PLAYING };

    MappedPixels(std::size_t length, Use use);
    ~MappedPixels();
    MappedPixels(const MappedPixels&) = delete;
    MappedPixels& operator=(const MappedPixels&) = delete;

    // Zeroed when made; null for no pixels, or when they could not be mapped.
    [[nodiscard]] std::uint8_t* data() const { return m_pixels; }
    [[nodiscard]] std::size_t length() const { return m_used; }

private:
    void* m_memory = nullptr;
    std::size_t m_length = 0;
    std::size_t m_used;
    std::uint8_t* m_pixels = nullptr;
};

}  // namespace budtick::face
