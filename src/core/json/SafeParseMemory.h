#pragma once

#include <cstddef>
#include <cstdint>

// Large, short-lived buffers (reply bodies, parser tapes, record texts) are asked to be backed by
// huge pages where the system allows it. First touches of ordinary 4 KiB pages are the dominant
// cost of loading a big catalogue on virtual machines; 2 MiB pages take that cost 512 times less
// often. Only advice: nothing changes when the system declines.
namespace SafeParse::Memory {

constexpr size_t kHugePage = size_t(2) << 20;

// Advises huge pages for the whole 4 KiB pages inside [begin, begin + bytes). Pages already
// touched are not affected; call it before writing.
void adviseHugePages(const void *begin, size_t bytes) noexcept;

inline uintptr_t alignUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~uintptr_t(alignment - 1);
}

} // namespace SafeParse::Memory
