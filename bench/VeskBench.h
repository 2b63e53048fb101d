#ifndef VESK_BENCH_H
#define VESK_BENCH_H

// What every benchmark program shares: engine bring-up through Root, timing,
// instruction counts under callgrind, a process-wide allocation counter, a GL
// call counter, and one output format (a table for people, JSON lines for tools).

#include "VeskRoot.h"

#include <GL/glew.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace VeskBench {

/// Command line shared by all benchmarks: `--quick` runs few iterations (for callgrind).
struct Options
{
    bool quick = false;
    /// True when running under valgrind; wall times are then meaningless and only
    /// instruction counts are reported.
    bool callgrind = false;
};
/// Parses the options and checks for a display; exits with a message when there is none.
Options init(int argc, char** argv, const char* benchName);

/// The GL render system brought up through Root: the module loaded and selected,
/// windowed, then (in bringUp) initialised with one small window.
struct Engine
{
    std::unique_ptr<Vesk::Root> root;
    Vesk::RenderSystem* rs = 0;
    Vesk::RenderWindow* window = 0;

    explicit Engine(const std::string& logName);
    ~Engine();
    /// Root::initialise and the first window, which brings GL up.
    void bringUp(unsigned width = 16, unsigned height = 16);
};

/// A buffer object of `bytes` bytes filled from `data` (the raw baselines' meshes).
GLuint rawBuffer(GLenum target, size_t bytes, const void* data);

// ---- allocation counting ----------------------------------------------------
// malloc, calloc, realloc and the aligned forms are replaced in the benchmark binary
// and exported, so calls from every module (operator new in libstdc++, the engine,
// the driver) are counted while counting is on.
void setAllocCounting(bool on);
unsigned long allocations();
void resetAllocations();
/// Allocations made by f, counted from every module.
template <typename F> unsigned long countAllocations(F&& f)
{
    resetAllocations();
    setAllocCounting(true);
    f();
    setAllocCounting(false);
    return allocations();
}
/// Proves the hook sees allocations from this binary, from libc and from the engine
/// library; prints a warning and returns false when it does not (a zero means nothing then).
bool checkAllocHook();

// ---- GL call counting -------------------------------------------------------
namespace GLCalls {
/// Points GLEW's entry points at counting wrappers; call after GL is up (after glewInit).
/// GL 1.1 functions, which are not GLEW pointers, are always routed through wrappers
/// that this binary exports in place of libGL's (see VeskBenchGL.cpp).
void install();
void setCounting(bool on);
void reset();
unsigned long total();
/// Calls per function since the last reset, the most frequent first.
std::vector<std::pair<std::string, unsigned long>> perFunction();
/// The GL calls f makes, by function name.
template <typename F> std::map<std::string, unsigned long> callsByFunction(F&& f)
{
    reset();
    setCounting(true);
    f();
    setCounting(false);
    std::map<std::string, unsigned long> per;
    for (const auto& c : perFunction())
        per[c.first] = c.second;
    return per;
}
/// A note listing the functions whose counts differ between the two maps ("- `f`: a vs b").
std::string differences(const std::string& heading, const std::map<std::string, unsigned long>& engine,
                        const std::map<std::string, unsigned long>& raw);
/// The number of calls in such a map.
inline unsigned long sum(const std::map<std::string, unsigned long>& calls)
{
    unsigned long n = 0;
    for (const auto& kv : calls)
        n += kv.second;
    return n;
}
}

template <typename F> unsigned long countGLCalls(F&& f)
{
    GLCalls::reset();
    GLCalls::setCounting(true);
    f();
    GLCalls::setCounting(false);
    return GLCalls::total();
}

// ---- timing -----------------------------------------------------------------
/// Median wall time in nanoseconds of one call of f over `runs` calls, after `warmup`
/// calls. f should end with whatever makes its work complete (e.g. glFinish).
template <typename F> double medianNs(int warmup, int runs, F&& f);
double median(std::vector<double> v);
/// Medians of fa and fb timed alternately (so that drift on a shared machine hits both).
template <typename FA, typename FB> std::pair<double, double> medianPairNs(int warmup, int runs, FA&& fa, FB&& fb);

/// Instructions executed by f when running under callgrind (run with
/// --collect-atstart=no and VESK_CALLGRIND_OUT set to the --callgrind-out-file);
/// 0 otherwise. `label` names the dump.
uint64_t instructions(const std::string& label, void (*fn)(void*), void* ctx);
template <typename F> uint64_t instructions(const std::string& label, F&& f)
{
    return instructions(label, [](void* p) { (*static_cast<F*>(p))(); }, &f);
}

/// One callgrind dump split by where the instructions ran (all 0 when not under callgrind).
struct CostSplit
{
    uint64_t total = 0;
    /// Inclusive cost of the draw calls (glDrawElements, glDrawArrays) made through the
    /// benchmark's GL wrappers: everything the driver does inside them.
    uint64_t insideDraws = 0;
    /// Own (self) instructions of the engine's modules, RenderSystem_GL and VeskMain.
    uint64_t engine = 0;
    /// Own instructions of the benchmark executable (the raw loop, and the GL wrappers).
    uint64_t executable = 0;
    uint64_t outsideDraws() const { return total - insideDraws; }
};
CostSplit instructionSplit(const std::string& label, void (*fn)(void*), void* ctx);
template <typename F> CostSplit instructionSplit(const std::string& label, F&& f)
{
    return instructionSplit(label, [](void* p) { (*static_cast<F*>(p))(); }, &f);
}

// ---- output -----------------------------------------------------------------
/// One row per case: the render system's figure, the raw-GL baseline's and their ratio.
/// print() writes a markdown table and then one JSON line per row.
class Report
{
public:
    explicit Report(const std::string& bench);
    /// raw <= 0 means there is no baseline for the row (ratio left empty).
    void add(const std::string& caseName, const std::string& metric, double vesk, double raw);
    void note(const std::string& line);
    void print() const;

private:
    struct Row
    {
        std::string caseName, metric;
        double vesk, raw;
    };
    std::string mBench;
    std::vector<Row> mRows;
    std::vector<std::string> mNotes;
};

template <typename F> double medianNs(int warmup, int runs, F&& f)
{
    for (int i = 0; i < warmup; ++i)
        f();
    std::vector<double> t;
    t.reserve(runs);
    for (int i = 0; i < runs; ++i)
    {
        auto t0 = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    }
    return median(t);
}

template <typename FA, typename FB> std::pair<double, double> medianPairNs(int warmup, int runs, FA&& fa, FB&& fb)
{
    for (int i = 0; i < warmup; ++i)
        fa(), fb();
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i)
    {
        auto t0 = std::chrono::steady_clock::now();
        fa();
        auto t1 = std::chrono::steady_clock::now();
        fb();
        auto t2 = std::chrono::steady_clock::now();
        ta.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        tb.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    return {median(ta), median(tb)};
}

}

#endif
