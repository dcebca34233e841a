/*
 * Wraps Linux madvise and lists the process's own writable mappings; on other systems the
 * functions do nothing or return an empty list. The two advising functions round differently:
 * huge-page advice may reach slightly outside the given range, while releasing stays strictly
 * inside it. The result of madvise is ignored.
 */
#include "memory_advice.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(Q_OS_LINUX)

void adviseHugePages(const void *begin, std::size_t bytes)
{
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t end = start + bytes;
    std::uintptr_t from = start & ~(hugePage - 1);
    // A start less than 4096 bytes past a 2 MiB boundary keeps that boundary: 0x200010 gives
    // 0x200000, while 0x201000 moves up to 0x400000. The end is treated the same way in mirror
    // image.
    if (start - from >= 4096)
        from += hugePage;
    std::uintptr_t to = (end + hugePage - 1) & ~(hugePage - 1);
    if (to - end >= 4096)
        to -= hugePage;
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

void releasePages(void *begin, std::size_t bytes)
{
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    // MADV_DONTNEED drops contents, so a page shared with neighbouring data must stay. With
    // 4096-byte pages, 0x3000 bytes from 0x1010 release only 0x2000 to 0x4000.
    const std::uintptr_t from = (start + page - 1) & ~(page - 1);
    const std::uintptr_t to = (start + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

std::vector<std::pair<std::uintptr_t, std::uintptr_t>> writableMappings()
{
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> out;
    FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return out;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        // Accepts private mappings such as rw-p; shared ones have s in the fourth place and are
        // left out.
        if (std::sscanf(line, "%lx-%lx %7s", &from, &to, perms) == 3 && perms[0] == 'r'
            && perms[1] == 'w' && perms[3] == 'p')
            out.emplace_back(from, to);
    }
    std::fclose(maps);
    return out;
}

#else

// Windows pages large blocks on its own terms; there is nothing useful to ask for.
void adviseHugePages(const void *, std::size_t) {}

void releasePages(void *, std::size_t) {}

std::vector<std::pair<std::uintptr_t, std::uintptr_t>> writableMappings()
{
    return {};
}

#endif

} // namespace platform
