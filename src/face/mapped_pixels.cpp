#include "mapped_pixels.h"

#include <sys/mman.h>

namespace budtick::face {

MappedPixels::MappedPixels(std::size_t length, Use use)
    : m_used(length)
{
    if (length == 0)
        return;
    const bool huge = use == Use::FOR_ONE_FRAME;
    const std::size_t rounded = huge ? (length + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE : length;
    // One huge page more, so that the pixels can start on a huge page's boundary.
    m_length = huge ? rounded + HUGE_PAGE : length;
    void* memory = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    m_memory = memory;
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    m_pixels = reinterpret_cast<std::uint8_t*>(huge ? (address + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE : address);
    // Both are hints: without them the pages arrive one by one on first touch.
    if (huge)
        (void)madvise(m_pixels, rounded, MADV_HUGEPAGE);
    (void)madvise(m_pixels, length, MADV_POPULATE_WRITE);
}

MappedPixels::~MappedPixels()
{
    if (m_memory)
        munmap(m_memory, m_length);
}

}  // namespace budtick::face
