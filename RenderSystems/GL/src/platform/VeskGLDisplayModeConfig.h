#ifndef VESK_GL_DISPLAY_MODE_CONFIG_H
#define VESK_GL_DISPLAY_MODE_CONFIG_H

#include "VeskConfigOptionMap.h"

namespace Vesk {

/// One display mode as the platform reports it.
struct DisplayMode
{
    unsigned int width;
    unsigned int height;
    unsigned int bitsPerPixel;
    unsigned int frequency;
};
typedef std::vector<DisplayMode> DisplayModeList;

/** The configuration options every windowing platform offers, as pure
    functions of the display modes and the multisample counts, so that both
    platforms share one set of rules. `source` is the support class named in
    error sources (the platform's support class). */
class GLDisplayModeConfig
{
public:
    /// Keeps the modes of at least 16 bits and 480 lines, in their order (duplicates kept).
    static DisplayModeList acceptModes(const DisplayModeList& modes);
    /// The nine options in their order; ends with refresh().
    static void build(ConfigOptionMap& options, const DisplayModeList& acceptedModes,
                      const std::vector<int>& fsaaLevels, const char* source);
    /// Adds the depths and frequencies of the current video mode to their option lists.
    static void refresh(ConfigOptionMap& options, const DisplayModeList& acceptedModes, const char* source);
    /** Sets an option and keeps the dependent ones consistent; unknown names and bad
        video modes raise and leave every option as it was. */
    static void set(ConfigOptionMap& options, const DisplayModeList& acceptedModes, const String& name,
                    const String& value, const char* source);

    /// The first window's creation arguments, read from the options.
    struct WindowRequest
    {
        bool fullScreen;
        unsigned int width;
        unsigned int height;
        bool vsync;
        NameValuePairList params;
    };
    static WindowRequest windowRequest(const ConfigOptionMap& options, const char* source);

    /// Splits "W x H" at its first "x"; raises "Invalid Video Mode provided" without one.
    static void parseVideoMode(const String& mode, unsigned int& width, unsigned int& height,
                               const String& source);

private:
    static void setUnchecked(ConfigOptionMap& options, const DisplayModeList& acceptedModes, const String& name,
                             const String& value, const char* source);
};

}

#endif
