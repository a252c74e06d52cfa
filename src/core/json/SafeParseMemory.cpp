#include "core/json/SafeParseMemory.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace SafeParse::Memory {

void adviseHugePages(const void *begin, size_t bytes) noexcept
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // Too small to hold a huge page: not worth a system call.
    if (bytes < kHugePage)
        return;
    constexpr size_t page = 4096;
    const uintptr_t start = alignUp(reinterpret_cast<uintptr_t>(begin), page);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~uintptr_t(page - 1);
    if (end > start)
        (void)madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

} // namespace SafeParse::Memory
