// Fuzzes the configuration options the way an application sets them: the nine options
// built from a list of display modes (GLDisplayModeConfig::build), then any names and
// values through GLDisplayModeConfig::set ("Video Mode", "FSAA", "Full Screen", ... and
// names that are none of them), then the first window's request read from them.
// The input: a mode count byte, four bytes per mode (width and height in units of 8
// pixels, bits per pixel, frequency), a count byte of FSAA levels and the levels, then
// NAME \0 VALUE \0 NAME \0 VALUE ...
//
// Beyond the sanitizers it checks what the options promise: a refused value raises the
// engine's exception and leaves every option as it was; an accepted one is the option's
// current value; the request either raises the engine's exception or carries every
// parameter a window reads.

#include "platform/VeskGLDisplayModeConfig.h"

#include "VeskException.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Vesk;

namespace {

const char kSource[] = "FuzzGLSupport";

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool same(const ConfigOptionMap& a, const ConfigOptionMap& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || i->second.name != j->second.name ||
            i->second.currentValue != j->second.currentValue ||
            i->second.possibleValues != j->second.possibleValues || i->second.immutable != j->second.immutable)
            return false;
    return true;
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    unsigned int byte() { return pos < size ? data[pos++] : 0; }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    DisplayModeList modes;
    for (unsigned int n = in.byte(); n > 0 && in.pos < size; --n)
    {
        DisplayMode m;
        m.width = in.byte() * 8;
        m.height = in.byte() * 8;
        m.bitsPerPixel = in.byte();
        m.frequency = in.byte();
        modes.push_back(m);
    }
    std::vector<int> fsaa;
    for (unsigned int n = in.byte() % 8; n > 0 && in.pos < size; --n)
        fsaa.push_back(int(in.byte()));

    const DisplayModeList accepted = GLDisplayModeConfig::acceptModes(modes);
    for (const DisplayMode& m : accepted)
        check(m.bitsPerPixel >= 16 && m.height >= 480);

    ConfigOptionMap options;
    GLDisplayModeConfig::build(options, accepted, fsaa, kSource);
    check(options.size() == 10);

    const std::string text(reinterpret_cast<const char*>(data) + in.pos, size - in.pos);
    for (size_t pos = 0; pos < text.size();)
    {
        size_t nameEnd = text.find('\0', pos);
        if (nameEnd == std::string::npos)
            nameEnd = text.size();
        const String name = text.substr(pos, nameEnd - pos);
        pos = nameEnd + 1;
        size_t valueEnd = pos < text.size() ? text.find('\0', pos) : text.size();
        if (valueEnd == std::string::npos)
            valueEnd = text.size();
        const String value = pos < text.size() ? text.substr(pos, valueEnd - pos) : String();
        pos = valueEnd + 1;

        const ConfigOptionMap before = options;
        try
        {
            GLDisplayModeConfig::set(options, accepted, name, value, kSource);
            check(options.at(name).currentValue == value);
        }
        catch (const Exception&)
        {
            check(same(options, before));
        }
    }

    try
    {
        const GLDisplayModeConfig::WindowRequest r = GLDisplayModeConfig::windowRequest(options, kSource);
        for (const char* key : {"colourDepth", "vsync", "vsyncInterval", "FSAA", "FSAAHint", "gamma"})
            check(r.params.count(key) == 1);
    }
    catch (const Exception&)
    {
    }
    return 0;
}
