/*
 * Allocates plain and aligned memory from the C runtime and throws std::bad_alloc instead of
 * returning null. Aligned blocks must go back through deallocBytesAligned, because free() cannot
 * take what _aligned_malloc returned.
 */
#include "VeskMemoryAllocator.h"

#include <cstdlib>
#include <new>
#if defined(VESK_PLATFORM_WIN32)
#   include <malloc.h>
#endif

namespace Vesk {

void* NedPoolingImpl::allocBytes(size_t count, const char*, int, const char*)
{
    // malloc(0) may return null, which would pass for a failure.
    void* p = std::malloc(count ? count : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void NedPoolingImpl::deallocBytes(void* ptr)
{
    std::free(ptr);
}

void* NedPoolingImpl::allocBytesAligned(size_t align, size_t count, const char*, int, const char*)
{
    // posix_memalign refuses alignments smaller than a pointer.
    if (align < sizeof(void*))
        align = sizeof(void*);
    if (count == 0)
        count = 1;
#if defined(VESK_PLATFORM_WIN32)
    void* p = _aligned_malloc(count, align);
#else
    void* p = 0;
    if (posix_memalign(&p, align, count) != 0)
        p = 0;
#endif
    if (!p)
        throw std::bad_alloc();
    return p;
}

void NedPoolingImpl::deallocBytesAligned(size_t, void* ptr)
{
#if defined(VESK_PLATFORM_WIN32)
    _aligned_free(ptr);
#else
    std::free(ptr);
#endif
}

}
