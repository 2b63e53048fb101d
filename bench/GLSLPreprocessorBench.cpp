// The GLSL preprocessor over a large generated shader (2,000 lines of code with macros,
// conditionals, comments and defines), against copying the same bytes with memcpy; and
// the no-copy path, a large shader that needs no change, whose parse must not allocate.
// MB/s count the source bytes read.
//
// Usage: GLSLPreprocessorBench [--quick]   (--quick runs few iterations, for callgrind)

#include "VeskBench.h"

#include "programs/glsl/VeskGLSLPreprocessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Vesk::CPreprocessor;
using namespace VeskBench;

namespace {

/// A material-library style shader: feature switches, quality levels, helper macros.
std::string macroShader(int lines)
{
    std::string s = "#version 120\n"
                    "#ifndef QUALITY\n#define QUALITY 1\n#endif\n"
                    "#define LIGHTS 4\n"
                    "#define SQR(x) ((x) * (x))\n"
                    "#define SCALE(v, k) ((v) * (k))\n"
                    "#define MIX3(a, b, c, t) mix(mix(a, b, t), c, t)\n"
                    "#define ATTEN(d, k) (1.0 / (1.0 + (k) * SQR(d)))\n";
    int n = 0;
    while (n < lines)
    {
        std::string i = std::to_string(n);
        s += "// block " + i + ": lighting term\n";
        s += "#if defined(FOG) && QUALITY >= 2\n";
        s += "vec4 fog" + i + " = MIX3(a, b, vec4(SCALE(1.5, 2.0)), 0.5);\n";
        s += "#elif QUALITY == 1\n";
        s += "float f" + i + " = SQR(max(x, SCALE(y, LIGHTS))) * ATTEN(length(d), 0.1);\n";
        s += "#else\n";
        s += "float g" + i + " = 0.0; /* cheap */\n";
        s += "#endif\n";
        s += "#ifdef SHADOWS\n";
        s += "uniform sampler2D shadow" + i + ";\n";
        s += "#endif\n";
        s += "vec3 n" + i + " = normalize(gl_NormalMatrix * gl_Normal) * float(LIGHTS);\n";
        n += 12;
    }
    s += "void main() { gl_FragColor = vec4(QUALITY); }\n";
    return s;
}

/// The same amount of plain code: no directives, comments, continuations or macro names.
std::string plainShader(int lines)
{
    std::string s = "#version 120\nuniform vec4 colour;\nvarying vec2 uv;\n";
    for (int n = 0; n < lines; ++n)
        s += "vec4 term" + std::to_string(n) + " = colour * vec4(uv, 0.5, 1.0) + vec4(0.25);\n";
    s += "void main() { gl_FragColor = colour; }\n";
    return s;
}

struct Output
{
    const char* text = 0;
    size_t length = 0;
};

/// One preprocessing as the GLSL program does it: fresh preprocessor, defines, parse, free.
Output preprocess(const std::string& source, bool defines, bool release = true)
{
    CPreprocessor cpp;
    if (defines)
    {
        cpp.Define("FOG", 3, 1);
        cpp.Define("QUALITY", 7, "2", 1);
        cpp.Define("SHADOWS", 7, 1);
    }
    Output out;
    out.text = cpp.Parse(source.data(), source.size(), out.length);
    if (!out.text)
    {
        std::fprintf(stderr, "preprocessing failed\n");
        std::exit(1);
    }
    if (release && (out.text < source.data() || out.text >= source.data() + source.size()))
    {
        std::free(const_cast<char*>(out.text));
        out.text = 0;
    }
    return out;
}

}

int main(int argc, char** argv)
{
    Options o = init(argc, argv, "GLSLPreprocessorBench");
    checkAllocHook();
    Report report("GLSLPreprocessorBench");

    const std::string macros = macroShader(2000);
    const std::string plain = plainShader(2000);
    std::vector<char> copy(macros.size() > plain.size() ? macros.size() : plain.size());

    // The outputs, checked once: the macro shader changes, the plain one comes back as itself.
    Output m = preprocess(macros, true, false);
    std::string macroOut(m.text, m.length);
    std::free(const_cast<char*>(m.text));
    Output p = preprocess(plain, false, false);
    if (p.text != plain.data() || p.length != plain.size())
    {
        std::fprintf(stderr, "the plain shader did not come back as the input itself\n");
        return 1;
    }

    const int runs = o.quick ? 3 : 21;
    auto mbps = [](size_t bytes, double ns) { return double(bytes) / ns * 1e3; };
    volatile size_t sink = 0;
    auto copyOf = [&](const std::string& s) {
        std::memcpy(copy.data(), s.data(), s.size());
        sink = sink + size_t(copy[s.size() / 2]);
    };

    // Under callgrind wall times mean nothing: only the instruction counts are reported.
    if (!o.callgrind)
    {
        std::pair<double, double> t = medianPairNs(2, runs, [&] { sink = sink + preprocess(macros, true).length; },
                                                   [&] { copyOf(macros); });
        report.add("2,000 lines, macros and conditionals (" + std::to_string(macros.size() / 1024) + " KiB)", "MB/s",
                   mbps(macros.size(), t.first), mbps(macros.size(), t.second));
        t = medianPairNs(2, runs, [&] { sink = sink + preprocess(plain, false).length; }, [&] { copyOf(plain); });
        report.add("2,000 lines, nothing to change (" + std::to_string(plain.size() / 1024) + " KiB)", "MB/s",
                   mbps(plain.size(), t.first), mbps(plain.size(), t.second));
    }

    report.add("macros and conditionals", "heap allocations per parse",
               double(countAllocations([&] { preprocess(macros, true); })), 0);
    report.add("nothing to change", "heap allocations per parse",
               double(countAllocations([&] { preprocess(plain, false); })), 0);

    uint64_t ours = instructions("glslpp-macros", [&] { preprocess(macros, true); });
    uint64_t raw = instructions("glslpp-macros-memcpy", [&] { copyOf(macros); });
    if (ours)
        report.add("macros and conditionals", "instructions per parse", double(ours), double(raw));
    ours = instructions("glslpp-plain", [&] { preprocess(plain, false); });
    raw = instructions("glslpp-plain-memcpy", [&] { copyOf(plain); });
    if (ours)
        report.add("nothing to change", "instructions per parse", double(ours), double(raw));

    report.note("Baseline (\"raw GL\" column): memcpy of the same source bytes. The macro shader preprocesses to " +
                std::to_string(macroOut.size()) + " bytes with FOG, QUALITY=2 and SHADOWS defined.");
    report.print();
    return 0;
}
