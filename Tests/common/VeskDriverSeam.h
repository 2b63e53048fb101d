#ifndef VESK_DRIVER_SEAM_H
#define VESK_DRIVER_SEAM_H

#include <GL/glew.h>

#include <functional>
#include <vector>

namespace VeskTest {

/** Overrides the GL extension loader's globals for one scope: version flags
    (`__GLEW_VERSION_2_0`), extension flags (`__GLEW_EXT_framebuffer_object`) and
    entry points (`__glewBindBufferARB`). The loader is a shared library, so the
    plug-in module sees the same overrides as the test. Everything is restored,
    newest first, when the seam goes out of scope.

    Another glewInit (a new bring-up) inside the scope rewrites the globals; the
    seam then restores the values it saw when it was set. */
class DriverSeam
{
public:
    DriverSeam() = default;
    DriverSeam(const DriverSeam&) = delete;
    DriverSeam& operator=(const DriverSeam&) = delete;
    ~DriverSeam() { restore(); }

    /// Sets a loader global (flag or entry point) until the seam ends.
    template <typename T, typename V>
    void set(T& global, V value)
    {
        T previous = global;
        mRestore.push_back([&global, previous] { global = previous; });
        global = static_cast<T>(value);
    }

    void enable(GLboolean& flag) { set(flag, GL_TRUE); }
    void disable(GLboolean& flag) { set(flag, GL_FALSE); }

    /// Puts back every overridden global.
    void restore()
    {
        while (!mRestore.empty())
        {
            mRestore.back()();
            mRestore.pop_back();
        }
    }

private:
    std::vector<std::function<void()>> mRestore;
};

}

#endif
