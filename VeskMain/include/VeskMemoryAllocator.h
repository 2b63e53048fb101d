#ifndef VESK_MEMORY_ALLOCATOR_H
#define VESK_MEMORY_ALLOCATOR_H

#include "VeskPrerequisites.h"

namespace Vesk {

/** The host's allocator. Every object the engine and its plug-ins create for
    each other goes through it, so memory crosses module boundaries safely:
    whichever module frees an object, the host's heap takes it back. */
class _VeskExport NedPoolingImpl
{
public:
    static void* allocBytes(size_t count, const char* file = 0, int line = 0, const char* func = 0);
    static void deallocBytes(void* ptr);
    static void* allocBytesAligned(size_t align, size_t count, const char* file = 0, int line = 0,
                                   const char* func = 0);
    static void deallocBytesAligned(size_t align, void* ptr);
};

/** Base of every host and plug-in class: routes new/delete through the host
    allocator. */
class _VeskExport AllocatedObject
{
public:
    static void* operator new(size_t sz) { return NedPoolingImpl::allocBytes(sz); }
    static void* operator new(size_t, void* ptr) { return ptr; }
    static void* operator new[](size_t sz) { return NedPoolingImpl::allocBytes(sz); }
    static void operator delete(void* ptr) { NedPoolingImpl::deallocBytes(ptr); }
    static void operator delete(void*, void*) {}
    static void operator delete[](void* ptr) { NedPoolingImpl::deallocBytes(ptr); }
};

}

#endif
