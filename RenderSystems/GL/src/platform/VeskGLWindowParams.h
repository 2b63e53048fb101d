#ifndef VESK_GL_WINDOW_PARAMS_H
#define VESK_GL_WINDOW_PARAMS_H

#include "VeskPrerequisites.h"

namespace Vesk {

/** The window creation parameters every platform reads the same way; the
    platform reads its own (handles, monitors, styles) with `find`. */
struct GLWindowParams
{
    String title;
    int left = -1;
    int top = -1;
    bool depthBuffer = true;
    bool vsync = false;
    unsigned int vsyncInterval = 1;
    unsigned int fsaa = 0;
    String fsaaHint;
    bool gamma = false;
    String border;
    /// Made without being shown (a context for tools and off-screen work); windowed only.
    bool hidden = false;

    /// One pixel-format request of the fallback order.
    struct PixelFormatTry
    {
        unsigned int fsaa;
        bool gamma;
    };

    /// The value of a key, or null when the key is absent (or there are no parameters).
    static const String* find(const NameValuePairList* params, const char* key);
    /// Overrides the defaults already set with the keys present in params.
    void read(const NameValuePairList* params);
    /// As asked, then without FSAA, without gamma, without both (only the tries that differ).
    std::vector<PixelFormatTry> pixelFormatTries() const;
};

}

#endif
