#include "VeskBench.h"

#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskStringConverter.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <unistd.h>

// ---- allocation hook ---------------------------------------------------------
// Replacing malloc and its relatives in the executable interposes them for every module
// (libstdc++'s operator new, libc's strdup, the engine, the driver all call malloc through
// the dynamic linker). They must be exported although the project hides symbols by default.
namespace {
bool gCounting = false;
unsigned long gAllocations = 0;
}

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

// Under AddressSanitizer its runtime owns malloc; the figures come from the release build.
#if !defined(__SANITIZE_ADDRESS__)
#define VESK_BENCH_EXPORT __attribute__((visibility("default")))
VESK_BENCH_EXPORT void* malloc(size_t n)
{
    if (gCounting)
        ++gAllocations;
    return __libc_malloc(n);
}
VESK_BENCH_EXPORT void* calloc(size_t n, size_t size)
{
    if (gCounting)
        ++gAllocations;
    return __libc_calloc(n, size);
}
VESK_BENCH_EXPORT void* realloc(void* p, size_t n)
{
    if (gCounting)
        ++gAllocations;
    return __libc_realloc(p, n);
}
VESK_BENCH_EXPORT void* memalign(size_t align, size_t n)
{
    if (gCounting)
        ++gAllocations;
    return __libc_memalign(align, n);
}
VESK_BENCH_EXPORT void* aligned_alloc(size_t align, size_t n)
{
    if (gCounting)
        ++gAllocations;
    return __libc_memalign(align, n);
}
VESK_BENCH_EXPORT int posix_memalign(void** out, size_t align, size_t n)
{
    if (gCounting)
        ++gAllocations;
    void* p = __libc_memalign(align, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
#endif
}

namespace VeskBench {

void setAllocCounting(bool on) { gCounting = on; }
unsigned long allocations() { return gAllocations; }
void resetAllocations() { gAllocations = 0; }

bool checkAllocHook()
{
    // One allocation each from this binary (operator new, inlined into here but
    // served by libstdc++), from inside libc, and from inside the engine library.
    // (A new-expression whose result is unused may be elided; a call of the function may not.)
    unsigned long fromHere = countAllocations([] { ::operator delete(::operator new(16)); });
    unsigned long fromLibc = countAllocations([] { std::free(strdup("probe")); });
    unsigned long fromEngine = countAllocations([] {
        Vesk::String s = Vesk::StringConverter::toString(1, 40, '0');  // longer than the small-string buffer
        (void)s;
    });
    bool ok = fromHere >= 1 && fromLibc >= 1 && fromEngine >= 1;
    if (!ok)
        std::printf("warning: allocation hook inactive (here %lu, libc %lu, engine %lu; sanitizer build?): "
                    "allocation counts below are not measured\n",
                    fromHere, fromLibc, fromEngine);
    return ok;
}

// ---- options, bring-up --------------------------------------------------------

Options init(int argc, char** argv, const char* benchName)
{
    Options o;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0)
            o.quick = true;
    o.callgrind = RUNNING_ON_VALGRIND != 0;
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "%s needs an X display (DISPLAY)\n", benchName);
        std::exit(2);
    }
    return o;
}

Engine::Engine(const std::string& logName) : root(new Vesk::Root(logName))
{
    root->loadPlugin("RenderSystem_GL");
    rs = root->getRenderSystemByName("OpenGL Rendering Subsystem");
    if (!rs)
    {
        std::fprintf(stderr, "The GL render system did not register itself\n");
        std::exit(2);
    }
    root->setRenderSystem(rs);
    rs->setConfigOption("Full Screen", "No");
}

Engine::~Engine()
{
    root.reset();
}

void Engine::bringUp(unsigned width, unsigned height)
{
    root->initialise(false);
    window = root->createRenderWindow("bench", width, height, false);
}

GLuint rawBuffer(GLenum target, size_t bytes, const void* data)
{
    GLuint name = 0;
    glGenBuffersARB(1, &name);
    glBindBufferARB(target, name);
    glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
    return name;
}

// ---- timing and instructions --------------------------------------------------

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

namespace {
int gDumps = 0;

/// The "summary:" (or "totals:") figure of a callgrind dump: instructions with the default event set.
uint64_t readDumpTotal(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    uint64_t total = 0;
    while (std::getline(in, line))
    {
        if (line.compare(0, 8, "summary:") == 0)
            return std::strtoull(line.c_str() + 8, 0, 10);
        if (line.compare(0, 7, "totals:") == 0)
            total = std::strtoull(line.c_str() + 7, 0, 10);
    }
    return total;
}

/// Runs fn as one callgrind dump and returns the dump's file name ("" when not under callgrind).
std::string dumpRegion(const std::string& label, void (*fn)(void*), void* ctx)
{
    if (!RUNNING_ON_VALGRIND)
    {
        fn(ctx);
        return std::string();
    }
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    fn(ctx);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    ++gDumps;
    const char* out = std::getenv("VESK_CALLGRIND_OUT");
    if (!out)
    {
        std::fprintf(stderr, "VESK_CALLGRIND_OUT is not set: cannot read the instruction counts back\n");
        return std::string();
    }
    // callgrind names the n-th dump of --callgrind-out-file=X "X.n".
    return std::string(out) + "." + std::to_string(gDumps);
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The first cost figure of a cost line ("<position> <Ir> ..."); 0 for anything else.
uint64_t lineCost(const std::string& line)
{
    const char* p = line.c_str();
    char* end = 0;
    // The position: a number, or "+n" / "-n" / "*" relative to the last one.
    if (*p == '*')
        ++p;
    else
        std::strtol(p, &end, 10), p = end;
    return std::strtoull(p, 0, 10);
}

/** Reads a callgrind dump (name compression on, one event): self cost per object, and the
    inclusive cost of the draw calls that enter the executable's GL wrappers. */
CostSplit readDumpSplit(const std::string& path)
{
    CostSplit split;
    std::ifstream in(path);
    if (!in)
        return split;
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    const std::string exe = n > 0 ? baseName(std::string(self, static_cast<size_t>(n))) : std::string();

    std::map<std::string, std::string> objects, functions;
    // "(id) name" defines an id, "(id)" uses it.
    auto name = [](std::map<std::string, std::string>& table, const std::string& v) {
        if (v.empty() || v[0] != '(')
            return v;
        size_t close = v.find(')');
        std::string id = v.substr(0, close + 1);
        if (close + 1 < v.size())
            table[id] = v.substr(close + 2);
        return table[id];
    };
    std::string ob, cob, cfn;
    enum Kind { OTHER, ENGINE, EXECUTABLE } kind = OTHER;
    bool callCost = false;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty())
            continue;
        if (callCost)
        {
            // The line after calls=: inclusive cost of that call.
            callCost = false;
            if ((cfn == "glDrawElements" || cfn == "glDrawArrays") && baseName(cob) == exe)
                split.insideDraws += lineCost(line);
            continue;
        }
        const char c = line[0];
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*')
        {
            const uint64_t cost = lineCost(line);
            if (kind == ENGINE)
                split.engine += cost;
            else if (kind == EXECUTABLE)
                split.executable += cost;
            continue;
        }
        if (line.compare(0, 3, "ob=") == 0)
        {
            ob = name(objects, line.substr(3));
            const std::string b = baseName(ob);
            kind = b.compare(0, 15, "RenderSystem_GL") == 0 || b.compare(0, 8, "VeskMain") == 0 ? ENGINE
                   : b == exe                                                                   ? EXECUTABLE
                                                                                                : OTHER;
            cob = ob;
        }
        else if (line.compare(0, 4, "cob=") == 0)
            cob = name(objects, line.substr(4));
        else if (line.compare(0, 3, "fn=") == 0)
        {
            name(functions, line.substr(3));
            cob = ob;
        }
        else if (line.compare(0, 4, "cfn=") == 0)
            cfn = name(functions, line.substr(4));
        else if (line.compare(0, 6, "calls=") == 0)
        {
            callCost = true;
        }
        else if (line.compare(0, 8, "summary:") == 0)
            split.total = std::strtoull(line.c_str() + 8, 0, 10);
        else if (line.compare(0, 7, "totals:") == 0 && !split.total)
            split.total = std::strtoull(line.c_str() + 7, 0, 10);
    }
    return split;
}
}

uint64_t instructions(const std::string& label, void (*fn)(void*), void* ctx)
{
    std::string dump = dumpRegion(label, fn, ctx);
    return dump.empty() ? 0 : readDumpTotal(dump);
}

CostSplit instructionSplit(const std::string& label, void (*fn)(void*), void* ctx)
{
    std::string dump = dumpRegion(label, fn, ctx);
    return dump.empty() ? CostSplit() : readDumpSplit(dump);
}

// ---- report ---------------------------------------------------------------------

Report::Report(const std::string& bench) : mBench(bench) {}

void Report::add(const std::string& caseName, const std::string& metric, double vesk, double raw)
{
    mRows.push_back({caseName, metric, vesk, raw});
}

void Report::note(const std::string& line) { mNotes.push_back(line); }

namespace {
std::string fmt(double v)
{
    char buf[64];
    if (v == 0 || v >= 100000)
        std::snprintf(buf, sizeof(buf), "%.0f", v);
    else if (v >= 100)
        std::snprintf(buf, sizeof(buf), "%.1f", v);
    else
        std::snprintf(buf, sizeof(buf), "%.3g", v);
    return buf;
}
}

void Report::print() const
{
    std::printf("\n| case | metric | render system | raw GL | ratio |\n|---|---|---:|---:|---:|\n");
    for (const Row& r : mRows)
    {
        std::string ratio = r.raw > 0 ? fmt(r.vesk / r.raw) : "—";
        std::printf("| %s | %s | %s | %s | %s |\n", r.caseName.c_str(), r.metric.c_str(), fmt(r.vesk).c_str(),
                    r.raw > 0 ? fmt(r.raw).c_str() : "—", ratio.c_str());
    }
    for (const std::string& n : mNotes)
        std::printf("\n%s\n", n.c_str());
    std::printf("\n");
    for (const Row& r : mRows)
    {
        if (r.raw > 0)
            std::printf("{\"bench\":\"%s\",\"case\":\"%s\",\"metric\":\"%s\",\"vesk\":%.6g,\"raw\":%.6g,\"ratio\":%.4f}\n",
                        mBench.c_str(), r.caseName.c_str(), r.metric.c_str(), r.vesk, r.raw, r.vesk / r.raw);
        else
            std::printf("{\"bench\":\"%s\",\"case\":\"%s\",\"metric\":\"%s\",\"vesk\":%.6g,\"raw\":null,\"ratio\":null}\n",
                        mBench.c_str(), r.caseName.c_str(), r.metric.c_str(), r.vesk);
    }
    std::fflush(stdout);
}

}
