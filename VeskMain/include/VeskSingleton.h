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
