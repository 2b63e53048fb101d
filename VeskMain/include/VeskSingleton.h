#ifndef VESK_SINGLETON_H
#define VESK_SINGLETON_H

#include <cassert>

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
        msSingleton = static_cast<T*>(this);
    }
    ~Singleton() { msSingleton = 0; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    static T* msSingleton;
};

}

#endif
