#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Hints to the operating system about large, freshly allocated blocks. Where a system has no
// such facility (or it fails) the calls do nothing: they only change speed, never results.
namespace platform {

// Asks for transparent huge pages over the block. A range that starts or ends within a page of
// a 2 MB boundary is taken to own that boundary's huge page (a block sized to whole huge pages,
// whose mapping the kernel places on such a boundary); elsewhere only the aligned middle is
// advised.
void adviseHugePages(const void *begin, std::size_t bytes);

// Gives back the whole pages inside a block of the caller's own that it will never read again
// (bytes it has consumed): their contents are gone and they stop counting towards the process's
// memory until written again. The block itself stays allocated and is freed as usual.
void releasePages(void *begin, std::size_t bytes);

// The process's private writable mappings, by address range; empty where the system does not
// list them.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> writableMappings();

} // namespace platform
