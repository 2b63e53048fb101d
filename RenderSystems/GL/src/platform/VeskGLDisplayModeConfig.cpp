/*
 * Turns the display modes into configuration options and the chosen options back into window
 * creation arguments. build() creates the options and lets refresh() fill in the depths and
 * frequencies of the current video mode; set() changes one option and brings the dependent ones
 * into line; windowRequest() reads the result. No state is kept here: the caller passes the option
 * map each time, and the functions that need modes expect the list already filtered by
 * acceptModes().
 */
#include "platform/VeskGLDisplayModeConfig.h"

#include "VeskException.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"

#include <algorithm>

namespace Vesk {

namespace {

// Sorts as text, not by number: "1024 x 768" comes before "800 x 600", and "100" before "60". The
// calls of front() and back() below depend on this order. std::unique removes only neighbouring
// duplicates, so the sort has to come first.
void sortUnique(StringVector& v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

ConfigOption makeOption(const String& name, const StringVector& values, const String& current)
{
    ConfigOption o;
    o.name = name;
    o.possibleValues = values;
    o.currentValue = current;
    o.immutable = false;
    return o;
}

}

// Both limits must hold: 640 x 480 at 8 bits fails on depth, 640 x 400 at 32 bits on height. Width
// and frequency are not tested.
DisplayModeList GLDisplayModeConfig::acceptModes(const DisplayModeList& modes)
{
    DisplayModeList accepted;
    for (const DisplayMode& m : modes)
        if (m.bitsPerPixel >= 16 && m.height >= 480)
            accepted.push_back(m);
    return accepted;
}

void GLDisplayModeConfig::parseVideoMode(const String& mode, unsigned int& width, unsigned int& height,
                                         const String& source)
{
    // For "1024 x 768" the x is at 5, so the parser receives "1024 " and " 768", blanks included.
    // An empty mode has no x and raises; width and height are then left unset.
    size_t pos = mode.find('x');
    if (pos == String::npos)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid Video Mode provided", source);
    width = StringConverter::parseUnsignedInt(mode.substr(0, pos));
    height = StringConverter::parseUnsignedInt(mode.substr(pos + 1));
}

void GLDisplayModeConfig::build(ConfigOptionMap& options, const DisplayModeList& acceptedModes,
                                const std::vector<int>& fsaaLevels, const char* source)
{
    StringVector videoModes;
    // Modes that differ only in depth or frequency give the same text and fold into one entry in
    // sortUnique.
    for (const DisplayMode& m : acceptedModes)
        videoModes.push_back(StringConverter::toString(m.width) + " x " + StringConverter::toString(m.height));
    sortUnique(videoModes);

    // "0", no multisampling, comes first because it is the default; the levels follow in the
    // caller's order.
    StringVector fsaa{"0"};
    for (int level : fsaaLevels)
        fsaa.push_back(StringConverter::toString(level));

    options["Full Screen"] = makeOption("Full Screen", {"Yes", "No"}, "Yes");
    // Without any qualifying mode the option is empty; createWindow then reports the bad mode.
    options["Video Mode"] = makeOption("Video Mode", videoModes, videoModes.empty() ? String() : videoModes.front());
    // The depth and frequency lists start empty and are filled by refresh(), which raises if
    // either option is missing, so both must be in the map before it runs.
    options["Colour Depth"] = makeOption("Colour Depth", {}, "");
    options["Display Frequency"] = makeOption("Display Frequency", {}, "");
    options["VSync"] = makeOption("VSync", {"No", "Yes"}, "No");
    options["VSync Interval"] = makeOption("VSync Interval", {"1", "2", "3", "4"}, "1");
    options["FSAA"] = makeOption("FSAA", fsaa, "0");
    options["RTT Preferred Mode"] = makeOption("RTT Preferred Mode", {"FBO", "PBuffer", "Copy"}, "FBO");
    options["sRGB Gamma Conversion"] = makeOption("sRGB Gamma Conversion", {"Yes", "No"}, "No");
    // Debug contexts and the driver's own messages in the log; costs speed, so off by default.
    options["Debug Output"] = makeOption("Debug Output", {"No", "Yes"}, "No");

    // With no usable mode there is nothing to refresh from; the options stay empty.
    if (!videoModes.empty())
        refresh(options, acceptedModes, source);
}

void GLDisplayModeConfig::refresh(ConfigOptionMap& options, const DisplayModeList& acceptedModes,
                                  const char* source)
{
    const String src = String(source) + "::refreshConfig";
    auto optVideoMode = options.find("Video Mode");
    auto optColourDepth = options.find("Colour Depth");
    auto optDisplayFrequency = options.find("Display Frequency");
    if (optVideoMode == options.end() || optColourDepth == options.end() ||
        optDisplayFrequency == options.end())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Can't find mOptions!", src);

    unsigned int width, height;
    parseVideoMode(optVideoMode->second.currentValue, width, height, src);

    // The lists are not emptied: values found for earlier modes stay on offer.
    StringVector& depths = optColourDepth->second.possibleValues;
    StringVector& freqs = optDisplayFrequency->second.possibleValues;
    for (const DisplayMode& m : acceptedModes)
    {
        // One size usually matches several modes, one for each depth and frequency, so the lists
        // collect repeats that sortUnique removes.
        if (m.width == width && m.height == height)
        {
            depths.push_back(StringConverter::toString(m.bitsPerPixel));
            freqs.push_back(StringConverter::toString(m.frequency));
        }
    }
    sortUnique(depths);
    sortUnique(freqs);

    // The last entry as text: 16 and 32 give 32. Without any depth the current value stays.
    if (!depths.empty())
        optColourDepth->second.currentValue = depths.back();

    String& freq = optDisplayFrequency->second.currentValue;
    // "N/A" is the mark setUnchecked puts on a windowed setup, and it must survive a change of
    // video mode. Any other frequency that is not on the list gives way to the first one: 75 with
    // a list of 60 and 85 becomes 60.
    if (freq != "N/A" && std::find(freqs.begin(), freqs.end(), freq) == freqs.end())
        freq = freqs.empty() ? String() : freqs.front();
}

void GLDisplayModeConfig::set(ConfigOptionMap& options, const DisplayModeList& acceptedModes,
                              const String& name, const String& value, const char* source)
{
    // A rejected value leaves the options as they were.
    ConfigOptionMap saved = options;
    try
    {
        setUnchecked(options, acceptedModes, name, value, source);
    }
    catch (...)
    {
        // setUnchecked may already have written the new value when it raises, so the copy is
        // swapped back before the exception goes on to the caller.
        options.swap(saved);
        throw;
    }
}

void GLDisplayModeConfig::setUnchecked(ConfigOptionMap& options, const DisplayModeList& acceptedModes,
                                       const String& name, const String& value, const char* source)
{
    auto it = options.find(name);
    if (it == options.end())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Option named '" + name + "' does not exist.",
                    String(source) + "::setConfigOption");
    // Stored before the checks because refresh() reads the video mode from the map, not from an
    // argument.
    it->second.currentValue = value;

    if (name == "Video Mode")
        refresh(options, acceptedModes, source);

    if (name == "Full Screen")
    {
        auto freq = options.find("Display Frequency");
        if (freq == options.end())
            return;
        if (value == "No")
        {
            // In a window the frequency is not a choice, so it is marked and locked until full
            // screen returns.
            freq->second.currentValue = "N/A";
            freq->second.immutable = true;
        }
        else
        {
            // Going back to full screen unlocks the frequency and replaces the "N/A" mark with the
            // first one on offer; a real frequency is kept.
            freq->second.immutable = false;
            String& cur = freq->second.currentValue;
            if ((cur.empty() || cur == "N/A") && !freq->second.possibleValues.empty())
                cur = freq->second.possibleValues.front();
        }
    }
}

GLDisplayModeConfig::WindowRequest GLDisplayModeConfig::windowRequest(const ConfigOptionMap& options,
                                                                      const char* source)
{
    const String src = String(source) + "::createWindow";
    // Looks up an option that must exist, raising with the given message if it does not.
    auto need = [&](const char* name, const char* missing) -> const ConfigOption& {
        auto it = options.find(name);
        if (it == options.end())
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, missing, src);
        return it->second;
    };

    WindowRequest req;
    req.fullScreen = need("Full Screen", "Can't find full screen options!").currentValue == "Yes";
    parseVideoMode(need("Video Mode", "Can't find video mode options!").currentValue, req.width, req.height, src);

    const ConfigOption& depth = need("Colour Depth", "Can't find Colour Depth options!");
    req.params["colourDepth"] = StringConverter::toString(StringConverter::parseUnsignedInt(depth.currentValue));

    req.vsync = need("VSync", "Can't find VSync options!").currentValue == "Yes";
    req.params["vsync"] = StringConverter::toString(req.vsync);

    req.params["vsyncInterval"] = need("VSync Interval", "Can't find VSync Interval options!").currentValue;

    auto freq = options.find("Display Frequency");
    // This option may be missing; params then has no displayFrequency entry.
    if (freq != options.end())
        req.params["displayFrequency"] =
            StringConverter::toString(StringConverter::parseUnsignedInt(freq->second.currentValue));

    // The value may carry a hint after the first blank: "4 Quality" gives an FSAA of 4 and the
    // hint "Quality", while "0" gives an empty hint.
    StringVector fsaa = StringUtil::split(need("FSAA", "Can't find FSAA options!").currentValue, " ", 1);
    req.params["FSAA"] = StringConverter::toString(StringConverter::parseUnsignedInt(fsaa.empty() ? "0" : fsaa[0]));
    req.params["FSAAHint"] = fsaa.size() > 1 ? fsaa[1] : String();

    req.params["gamma"] =
        StringConverter::toString(need("sRGB Gamma Conversion", "Can't find sRGB options!").currentValue == "Yes");
    return req;
}

}
