#ifndef VESK_SINGLETON_H
#define VESK_SINGLETON_H

#include <cassert>
#include <cstddef>

namespace Vesk {

/** One instance of T at a time, registered by its constructor.

    Across module boundaries each module would get its own copy of the static
    pointer, so every singleton class redeclares getSingleton/getSingletonPtr
    and defines them (and the pointer) in the module that owns the class; other
    modules only call those exported functions. */
template <typename T> class Singleton
{
public:
    // T is still being constructed here, so the sanitizer's dynamic-type check of the
    // downcast would fail for polymorphic T; the cast itself only applies the fixed base offset.
#if defined(__GNUC__)
    __attribute__((no_sanitize("vptr")))
#endif
    Singleton()
    {
        assert(!msSingleton && "only one instance allowed");
        // The object is not a T yet (T's constructor runs after this one), so a checked
        // downcast would be undefined; the offset of this base inside T is applied by hand.
        const std::ptrdiff_t offset = reinterpret_cast<std::ptrdiff_t>(reinterpret_cast<T*>(0x1000)) -
                                      reinterpret_cast<std::ptrdiff_t>(
                                          static_cast<Singleton<T>*>(reinterpret_cast<T*>(0x1000)));
        msSingleton = reinterpret_cast<T*>(reinterpret_cast<std::ptrdiff_t>(this) + offset);
    }
    ~Singleton() { msSingleton = 0; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    static T* msSingleton;
};

}

#endif
