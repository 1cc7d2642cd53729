#include "ProcessMemory.h"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ProcessMemory {

namespace {

#ifdef __GLIBC__
// Blocks from this size are mapped on their own and unmapped when freed (a decoded picture,
// a page of the database); setting it also stops the allocator raising it and the trim
// threshold after each large free.
constexpr int kMapThreshold = 256 * 1024;
// An arena gives back its free top beyond this.
constexpr int kTrimThreshold = 512 * 1024;
// The thumbnail and model workers share these rather than each growing its own.
constexpr int kArenas = 4;
#endif

} // namespace

void tuneAllocator()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kMapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        mallopt(M_ARENA_MAX, kArenas);
    });
#endif
}

void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace ProcessMemory
