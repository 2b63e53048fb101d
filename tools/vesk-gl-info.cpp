// vesk-gl-info: what the GL render system makes of this machine.
//
// Brings the render system up the way an application does (the module loaded by
// name through Root, options set, one small window) and prints what it found and
// chose: the driver's strings, the capabilities and limits it reports to the
// engine, the shader profiles, the strategies it logged, and its configuration
// options with their possible values. The strategies are taken from the render
// system's own log lines, so the tool shows exactly what an application's log
// would say on the same machine with the same options.

#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderSystemCapabilities.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"

#if defined(_WIN32)
#   define WIN32_LEAN_AND_MEAN
#   include <windows.h>
#   include <GL/gl.h>
#else
#   include <unistd.h>
#   include <GL/gl.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

#ifndef GL_SHADING_LANGUAGE_VERSION
// The gl.h that comes with Windows stops at OpenGL 1.1 and lacks this name. The value is the
// standard one, and glGetString takes it without any newer entry point.
#   define GL_SHADING_LANGUAGE_VERSION 0x8B8C
#endif

using namespace Vesk;

namespace {

// main prints this for --help and after a bad command line. The argument names here are repeated
// by hand in parseArguments, so a new one needs a change in both.
const char* const kUsage =
    "usage: vesk-gl-info [--json] [--extensions] [--rtt fbo|pbuffer|copy]\n"
    "                    [--option NAME=VALUE]... [--plugin PATH] [--log FILE]\n"
    "\n"
    "Brings the GL render system up on a small hidden window and prints the driver's\n"
    "strings, the capabilities and limits the render system reports, its shader\n"
    "profiles, the strategies it chose and its configuration options.\n"
    "\n"
    "  --json                 one JSON object instead of text\n"
    "  --extensions           also list the GL and platform (GLX/WGL) extensions\n"
    "  --rtt MODE             prefer a render-to-texture strategy (the option\n"
    "                         \"RTT Preferred Mode\"): fbo, pbuffer or copy\n"
    "  --option NAME=VALUE    set any configuration option before bring-up\n"
    "  --plugin PATH          the render-system module (default: RenderSystem_GL\n"
    "                         next to this program, or in its installed place)\n"
    "  --log FILE             also write the engine's log to FILE\n";

// An empty plugin or logFile means the argument was not given. The options stay in command-line
// order and are applied in that order, so a name given twice is set twice, the later value last.
struct Arguments
{
    bool json = false;
    bool extensions = false;
    std::vector<std::pair<String, String>> options;
    String plugin;
    String logFile;
};

// Tells a mistake by the user (exit code 2) from an engine failure (exit code 1). It is thrown
// while parsing and also later, by gather and applyOption, once the log file or the real option
// list can be checked. An empty message stands for a request for help.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Stops at the first argument it cannot accept. Help leaves by the same exception, so whichever
// comes first decides: "--bad --help" is an error, while "--help --bad" prints the help.
Arguments parseArguments(int argc, char** argv)
{
    Arguments a;
    // Takes the index by reference and moves it on, so that the loop does not read the value again
    // as an argument. The next word is taken whatever it looks like: "--log --json" names a file
    // "--json".
    auto value = [&](int& i) -> String {
        if (i + 1 >= argc)
            throw UsageError(String(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i)
    {
        const String arg = argv[i];
        if (arg == "--json")
            a.json = true;
        else if (arg == "--extensions")
            a.extensions = true;
        else if (arg == "--rtt")
        {
            String mode = value(i);
            StringUtil::toLowerCase(mode);
            // applyOption compares values exactly, so the free spelling ends here: "--rtt PBUFFER"
            // becomes "pbuffer" and then "PBuffer". The result joins the ordinary options and gets
            // the same checks as an --option.
            const char* option = mode == "fbo" ? "FBO" : mode == "pbuffer" ? "PBuffer" : mode == "copy" ? "Copy" : 0;
            if (!option)
                throw UsageError("--rtt takes fbo, pbuffer or copy, not '" + mode + "'");
            a.options.emplace_back("RTT Preferred Mode", option);
        }
        else if (arg == "--option")
        {
            const String nv = value(i);
            // Only the first '=' separates, so a value may hold more of them: "A=b=c" gives "A"
            // and "b=c". "A=" gives an empty value, while "=b" is refused because it names
            // nothing.
            const size_t eq = nv.find('=');
            if (eq == String::npos || eq == 0)
                throw UsageError("--option takes NAME=VALUE, not '" + nv + "'");
            a.options.emplace_back(nv.substr(0, eq), nv.substr(eq + 1));
        }
        else if (arg == "--plugin")
            a.plugin = value(i);
        else if (arg == "--log")
            a.logFile = value(i);
        else if (arg == "--help" || arg == "-h")
            throw UsageError("");
        else
            throw UsageError("unknown argument '" + arg + "'");
    }
    return a;
}

#if !defined(_WIN32)
/// The directory this program was started from, with a trailing separator.
String programDirectory()
{
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned count. A
    // failure returns -1, which becomes an empty string and then an empty directory.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    String p(path, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t sep = p.find_last_of("/\\");
    // Keeping the separator lets callers append a file name directly: "/opt/bin/vesk-gl-info"
    // gives "/opt/bin/".
    return sep == String::npos ? String() : p.substr(0, sep + 1);
}

bool fileExists(const String& path)
{
    // Tests by opening for reading, so a file that is there but cannot be read counts as missing.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != 0;
}
#endif

String join(const StringVector& items, const char* separator)
{
    String out;
    // The separator goes in front of each item but the first, so "a" and "b" with ", " give "a,
    // b", and an empty list gives an empty string.
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? separator : "") + items[i];
    return out;
}

/** The module to load: given, next to this program (build tree, Windows install),
    or where the package installs plug-ins relative to the program's directory. */
String pluginPath(const String& given)
{
    // A given path is passed on without a check and without trying the other places, so a wrong
    // one is not silently replaced by another module.
    if (!given.empty())
        return given;
#if defined(_WIN32)
    return "RenderSystem_GL";
#else
    const String dir = programDirectory();
    // The order matters: a module beside the program wins over an installed one.
    // VESK_INSTALLED_PLUGIN_DIR must be a string literal, since it is joined to the file name at
    // compile time, and it is taken relative to the program's directory.
    const String candidates[] = {dir + "RenderSystem_GL.so", dir + VESK_INSTALLED_PLUGIN_DIR "/RenderSystem_GL.so"};
    for (const String& c : candidates)
        if (fileExists(c))
            return c;
    // With neither file found, the bare name goes to loadPlugin, just as on Windows.
    return "RenderSystem_GL";
#endif
}

/// Keeps the lines of the bring-up that describe the driver and the render system's choices.
class BringUpLog : public LogListener
{
public:
    // These stay empty if no matching line is logged. A later match replaces an earlier one,
    // whereas strategies collects its lines in the order they were logged.
    String version, vendor, renderer;
    StringVector glExtensions, platformExtensions;
    StringVector strategies;

    // Prefixes are matched with case and only at the start of a message, so they must follow the
    // render system's wording to the letter. A change of wording there loses the value here
    // without any error.
    void messageLogged(const String& message, LogMessageLevel, bool, const String&, bool&) override
    {
        if (take(message, "GL_VERSION = ", version) || take(message, "GL_VENDOR = ", vendor) ||
            take(message, "GL_RENDERER = ", renderer))
            return;
        // A temporary, so that the extension lists change only when a line matches.
        String list;
        if (take(message, "GL_EXTENSIONS = ", list))
            glExtensions = StringUtil::split(list);
        else if (take(message, "Supported GLX extensions: ", list) || take(message, "Supported WGL extensions: ", list))
            platformExtensions = StringUtil::split(list);
        // The choice points log "GL: ..."; the FBO format probe its formats.
        else if (starts(message, "GL: ") || starts(message, "FBO ") || starts(message, "[GL] : Valid FBO targets"))
            strategies.push_back(message);
    }

private:
    // A message shorter than the prefix simply compares unequal: "GL" does not start with "GL: ",
    // and nothing is read past its end.
    static bool starts(const String& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }
    // Writes out only on a match, which is why several calls can be chained with ||. "GL_VERSION =
    // 2.1" leaves "2.1"; a line with nothing after the prefix still matches and leaves an empty
    // string.
    static bool take(const String& s, const char* prefix, String& out)
    {
        if (!starts(s, prefix))
            return false;
        out = s.substr(std::strlen(prefix));
        return true;
    }
};

struct Limit
{
    const char* key;    // JSON name
    const char* label;  // text label
    // Must be valid JSON as it stands, a number or true/false, because printJson writes it without
    // quotes.
    String value;
};

// One table feeds both outputs, in this order, so a row added here appears in the text and in the
// JSON. The point size and the output vertex count go straight to toString, so that they are not
// first converted to unsigned int.
std::vector<Limit> limitsOf(const RenderSystemCapabilities& c)
{
    auto n = [](unsigned int v) { return StringConverter::toString(v); };
    return {
        {"textureUnits", "Texture units", n(c.getNumTextureUnits())},
        {"vertexTextureUnits", "Vertex texture units", n(c.getNumVertexTextureUnits())},
        {"vertexTextureUnitsShared", "Vertex texture units shared", c.getVertexTextureUnitsShared() ? "true" : "false"},
        {"stencilBufferBitDepth", "Stencil buffer bit depth", n(c.getStencilBufferBitDepth())},
        {"multipleRenderTargets", "Multiple render targets", n(c.getNumMultiRenderTargets())},
        {"maxPointSize", "Max point size", StringConverter::toString(c.getMaxPointSize())},
        {"vertexProgramConstantsFloat", "Vertex program float constants", n(c.getVertexProgramConstantFloatCount())},
        {"vertexProgramConstantsInt", "Vertex program int constants", n(c.getVertexProgramConstantIntCount())},
        {"vertexProgramConstantsBool", "Vertex program bool constants", n(c.getVertexProgramConstantBoolCount())},
        {"fragmentProgramConstantsFloat", "Fragment program float constants", n(c.getFragmentProgramConstantFloatCount())},
        {"fragmentProgramConstantsInt", "Fragment program int constants", n(c.getFragmentProgramConstantIntCount())},
        {"fragmentProgramConstantsBool", "Fragment program bool constants", n(c.getFragmentProgramConstantBoolCount())},
        {"geometryProgramConstantsFloat", "Geometry program float constants", n(c.getGeometryProgramConstantFloatCount())},
        {"geometryProgramConstantsInt", "Geometry program int constants", n(c.getGeometryProgramConstantIntCount())},
        {"geometryProgramConstantsBool", "Geometry program bool constants", n(c.getGeometryProgramConstantBoolCount())},
        {"geometryProgramOutputVertices", "Geometry program output vertices",
         StringConverter::toString(c.getGeometryProgramNumOutputVertices())},
    };
}

/// Everything the tool prints, gathered while the render system is up.
struct Report
{
    // The report holds copies, not references into the engine, because Root is destroyed before
    // anything is printed.
    String renderSystem;
    String version, vendor, renderer, shadingLanguage;
    String driverVersion, gpuVendor;
    // Label and whether it is supported, in the order of the engine's label list. Capabilities of
    // categories that do not apply to this render system are left out, not listed as unsupported.
    std::vector<std::pair<String, bool>> capabilities;
    std::vector<Limit> limits;
    StringVector profiles;
    StringVector strategies;
    ConfigOptionMap options;
    StringVector glExtensions, platformExtensions;
};

String jsonString(const String& s)
{
    String out = "\"";
    // The bytes must be unsigned: as a signed char, a byte of 0x80 or more would be negative, pass
    // the test for control characters below and be escaped wrongly. As it is, UTF-8 text goes
    // through unchanged.
    for (unsigned char ch : s)
    {
        switch (ch)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20)
            {
                char buf[8];
                std::snprintf(buf, sizeof(buf), "\\u%04x", ch);
                out += buf;
            }
            else
                out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// The indent is that of the closing bracket; items stand two spaces deeper. The opening bracket
// gets none, as it follows a key on the same line.
String jsonList(const StringVector& items, const char* indent)
{
    if (items.empty())
        return "[]";
    String out = "[\n";
    for (size_t i = 0; i < items.size(); ++i)
        out += String(indent) + "  " + jsonString(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
    return out + indent + "]";
}

void printJson(const Report& r, bool extensions)
{
    std::ostringstream o;
    o << "{\n";
    o << "  \"renderSystem\": " << jsonString(r.renderSystem) << ",\n";
    o << "  \"driver\": {\n"
      << "    \"vendor\": " << jsonString(r.vendor) << ",\n"
      << "    \"renderer\": " << jsonString(r.renderer) << ",\n"
      << "    \"version\": " << jsonString(r.version) << ",\n"
      << "    \"shadingLanguageVersion\": " << jsonString(r.shadingLanguage) << ",\n"
      << "    \"driverVersion\": " << jsonString(r.driverVersion) << ",\n"
      << "    \"gpuVendor\": " << jsonString(r.gpuVendor) << "\n"
      << "  },\n";
    o << "  \"capabilities\": {\n";
    // JSON allows no comma after the last member, so each line looks ahead to see whether another
    // follows. The same test is used for the limits.
    for (size_t i = 0; i < r.capabilities.size(); ++i)
        o << "    " << jsonString(r.capabilities[i].first) << ": " << (r.capabilities[i].second ? "true" : "false")
          << (i + 1 < r.capabilities.size() ? ",\n" : "\n");
    o << "  },\n";
    o << "  \"limits\": {\n";
    for (size_t i = 0; i < r.limits.size(); ++i)
        o << "    " << jsonString(r.limits[i].key) << ": " << r.limits[i].value
          << (i + 1 < r.limits.size() ? ",\n" : "\n");
    o << "  },\n";
    o << "  \"shaderProfiles\": " << jsonList(r.profiles, "  ") << ",\n";
    o << "  \"strategies\": " << jsonList(r.strategies, "  ") << ",\n";
    o << "  \"options\": {\n";
    // A map iterator has no index, so this counts the entries written. With three options it
    // reaches 1, 2 and 3, and the third gets no comma.
    size_t k = 0;
    for (const auto& entry : r.options)
    {
        const ConfigOption& opt = entry.second;
        o << "    " << jsonString(entry.first) << ": {\n"
          << "      \"value\": " << jsonString(opt.currentValue) << ",\n"
          << "      \"possibleValues\": " << jsonList(opt.possibleValues, "      ") << ",\n"
          << "      \"immutable\": " << (opt.immutable ? "true" : "false") << "\n"
          << "    }" << (++k < r.options.size() ? ",\n" : "\n");
    }
    // The line is left open here: the extensions, if asked for, begin with their own comma, and
    // the final newline and brace suit both cases.
    o << "  }";
    if (extensions)
    {
        o << ",\n  \"extensions\": {\n"
          << "    \"gl\": " << jsonList(r.glExtensions, "    ") << ",\n"
          << "    \"platform\": " << jsonList(r.platformExtensions, "    ") << "\n"
          << "  }";
    }
    o << "\n}\n";
    std::fputs(o.str().c_str(), stdout);
}

void printText(const Report& r, bool extensions)
{
    // Pads the label to 24 columns so that the values line up; a longer label would push its value
    // to the right, not be cut.
    auto line = [](const char* label, const String& v) { std::printf("  %-24s %s\n", label, v.c_str()); };
    std::printf("%s\n\nDriver\n", r.renderSystem.c_str());
    line("Vendor", r.vendor);
    line("Renderer", r.renderer);
    line("Version", r.version);
    line("Shading language", r.shadingLanguage.empty() ? String("none") : r.shadingLanguage);
    line("Driver version", r.driverVersion);
    line("GPU vendor", r.gpuVendor);

    std::printf("\nCapabilities\n");
    for (const auto& c : r.capabilities)
        std::printf("  %-4s %s\n", c.second ? "yes" : "no", c.first.c_str());

    std::printf("\nLimits\n");
    for (const Limit& l : r.limits)
        std::printf("  %-34s %s\n", l.label, l.value.c_str());

    // The joined string is a temporary that lives until the end of this statement, so its c_str()
    // is still valid while printf reads it.
    std::printf("\nShader profiles\n  %s\n", r.profiles.empty() ? "none" : join(r.profiles, " ").c_str());

    std::printf("\nStrategies\n");
    for (const String& s : r.strategies)
        std::printf("  %s\n", s.c_str());

    std::printf("\nConfiguration options (current value; possible values)\n");
    // Width of the widest value with its two quotes: "No" and "FBO" need 4 and 5, so the column is
    // 5 wide. It is an int because the * in the format takes one.
    int valueWidth = 0;
    for (const auto& entry : r.options)
        valueWidth = std::max(valueWidth, static_cast<int>(entry.second.currentValue.size()) + 2);
    for (const auto& entry : r.options)
    {
        const ConfigOption& opt = entry.second;
        std::printf("  %-24s %-*s [%s]%s\n", entry.first.c_str(), valueWidth,
                    ("\"" + opt.currentValue + "\"").c_str(), join(opt.possibleValues, ", ").c_str(),
                    opt.immutable ? " (fixed)" : "");
    }

    if (extensions)
    {
        std::printf("\nGL extensions (%u)\n", static_cast<unsigned int>(r.glExtensions.size()));
        for (const String& e : r.glExtensions)
            std::printf("  %s\n", e.c_str());
        std::printf("\nPlatform extensions (%u)\n", static_cast<unsigned int>(r.platformExtensions.size()));
        for (const String& e : r.platformExtensions)
            std::printf("  %s\n", e.c_str());
    }
}

/// Sets an option after checking it exists and, where it lists values, that the value is one of them.
void applyOption(RenderSystem& rs, const String& name, const String& value)
{
    ConfigOptionMap& options = rs.getConfigOptions();
    // Names and values are compared exactly, including case. Both failures list what would have
    // been accepted, and both are raised before the render system is changed.
    ConfigOptionMap::const_iterator it = options.find(name);
    if (it == options.end())
    {
        StringVector names;
        for (const auto& o : options)
            names.push_back("\"" + o.first + "\"");
        throw UsageError("no option named \"" + name + "\"; the options are " + join(names, ", "));
    }
    const StringVector& possible = it->second.possibleValues;
    // An option that lists no values accepts any text.
    if (!possible.empty() && std::find(possible.begin(), possible.end(), value) == possible.end())
        throw UsageError("option \"" + name + "\" takes " + join(possible, ", ") + ", not \"" + value + "\"");
    rs.setConfigOption(name, value);
}

// The order is strict: log and listener first, so that no line of the bring-up is missed, then
// Root, the module, the options, the window and the queries. The log manager is declared outside
// Root's block and so outlives it.
Report gather(const Arguments& args)
{
    // The application's own log manager: the log goes to listeners, and to a file only when asked.
    std::unique_ptr<LogManager> logManager(new LogManager());
    // Without --log the name is only a label, as the last argument then keeps the log from being
    // written to a file.
    Log* log = logManager->createLog(args.logFile.empty() ? String("vesk-gl-info.log") : args.logFile, true, false,
                                     args.logFile.empty());
    // Checked before the module is loaded, so that a bad path is reported at once as a usage
    // error.
    if (!args.logFile.empty() && !log->isWritingFile())
        throw UsageError("cannot write the log to '" + args.logFile + "'");
    BringUpLog bringUp;
    log->addListener(&bringUp);

    Report r;
    {
        // Root lives only in this block. What is read from the render system must be copied into
        // the report before the block ends.
        Root root;
        root.loadPlugin(pluginPath(args.plugin));
        RenderSystem* rs = root.getRenderSystemByName("OpenGL Rendering Subsystem");
        if (!rs)
            VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "The module registered no GL render system", "vesk-gl-info");
        root.setRenderSystem(rs);
        // Set before the user's options, so that an --option can still replace it. The window
        // below asks for windowed mode in any case.
        rs->setConfigOption("Full Screen", "No");
        for (const auto& nv : args.options)
            applyOption(*rs, nv.first, nv.second);

        // False means no window is made automatically; the tool creates its own below to pass its
        // parameters. Options have to be set before this point.
        root.initialise(false);
        NameValuePairList params;
        params["title"] = "vesk-gl-info";
        params["hidden"] = "true";
        params["border"] = "none";
        params["left"] = "0";
        params["top"] = "0";
        root.createRenderWindow("vesk-gl-info", 64, 64, false, &params);

        // The window's context is current now.
        const GLubyte* glsl = glGetString(GL_SHADING_LANGUAGE_VERSION);
        // glGetError may hold more than one flag and returns one per call, hence the loop.
        while (glGetError() != GL_NO_ERROR) {}  // GL 1.x drivers refuse the name
        // A refused query returns null, from which no string may be built. It becomes an empty
        // string, which the text output shows as "none".
        r.shadingLanguage = glsl ? reinterpret_cast<const char*>(glsl) : "";

        const RenderSystemCapabilities& caps = *rs->getCapabilities();
        r.renderSystem = rs->getName();
        r.driverVersion = caps.getDriverVersion().toString();
        r.gpuVendor = RenderSystemCapabilities::vendorToString(caps.getVendor());
        for (const CapabilityLabel& c : RenderSystemCapabilities::getCapabilityLabels())
            if (caps.isCategoryRelevant(RenderSystemCapabilities::categoryOf(c.capability)))
                r.capabilities.emplace_back(c.label, caps.hasCapability(c.capability));
        r.limits = limitsOf(caps);
        r.profiles.assign(caps.getSupportedShaderProfiles().begin(), caps.getSupportedShaderProfiles().end());
        // Read after the options were applied and the window created, so the report shows the
        // values in force, not the defaults.
        r.options = rs->getConfigOptions();
    }
    // Taken from the listener after Root is gone, so strategies also include matching lines logged
    // while it shut down.
    r.version = bringUp.version;
    r.vendor = bringUp.vendor;
    r.renderer = bringUp.renderer;
    r.strategies = bringUp.strategies;
    r.glExtensions = bringUp.glExtensions;
    r.platformExtensions = bringUp.platformExtensions;
    // The listener is a local that is destroyed before the log manager, so the log has to drop its
    // pointer first.
    log->removeListener(&bringUp);
    return r;
}

}

// Exit codes: 0 for success or help, 1 for an engine failure, 2 for a usage error, so that scripts
// can tell them apart.
int main(int argc, char** argv)
{
    Arguments args;
    try
    {
        args = parseArguments(argc, argv);
    }
    catch (const UsageError& e)
    {
        // An empty message is a request for help: the usage goes to stdout with code 0. After a
        // mistake it goes to stderr with code 2, which keeps stdout free for real output.
        if (*e.what())
            std::fprintf(stderr, "vesk-gl-info: %s\n\n", e.what());
        std::fputs(kUsage, *e.what() ? stderr : stdout);
        return *e.what() ? 2 : 0;
    }

    try
    {
        // Printing starts only once everything has been gathered, so a failed bring-up never
        // leaves half a JSON object on stdout.
        Report r = gather(args);
        if (args.json)
            printJson(r, args.extensions);
        else
            printText(r, args.extensions);
        return 0;
    }
    catch (const UsageError& e)
    {
        // The arguments were well formed here and only a value was refused, so the message goes
        // out without the usage text.
        std::fprintf(stderr, "vesk-gl-info: %s\n", e.what());
        return 2;
    }
    catch (const Exception& e)
    {
        std::fprintf(stderr, "vesk-gl-info: %s\n", e.getFullDescription().c_str());
        return 1;
    }
}
