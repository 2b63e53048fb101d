// Translating PS 1.x pixel shaders into GL_ATI_fragment_shader instructions: time and
// instructions per compile of typical programs, and the heap allocations per compile
// at the start and at the end of 10,000 compiles (memory must stay flat). No GL
// work: the translation runs before any GL call, so there is no raw-GL baseline.
//
// Usage: PS1xCompileBench [--quick]   (--quick runs few iterations, for callgrind)

#include "VeskBench.h"

#include "programs/atifs/ps_1_4.h"

#include <cstdio>
#include <string>

using namespace VeskBench;

namespace {

// A two-phase bump map: a typical PS 1.4 program.
const char* const bump14 =
    "ps.1.4\n"
    "def c0, 0.1, 0.1, 0, 0\n"
    "texld r0, t0          ; bump map\n"
    "texcrd r1.rgb, t1\n"
    "texld r2, t2          ; base\n"
    "mad r1.rgb, r0_bx2, c0, r1\n"
    "mul r3.rgb, r2, v0\n"
    "phase\n"
    "texld r4, r1          ; environment, dependent read\n"
    "lrp r0.rgb, c1, r4, r3\n"
    "+mov r0.a, r2\n";

// Version 1.1 with the texm3x3 macros: every register patched, three expansions.
const char* const envmap11 =
    "ps.1.1\n"
    "tex t0\n"
    "texm3x3pad t1, t0\n"
    "texm3x3pad t2, t0\n"
    "texm3x3tex t3, t0\n"
    "mul r0, t3, v0\n"
    "add r0.rgb, r0, c0\n";

bool compileOnce(const char* source)
{
    PS_1_4 translator;
    return translator.compile(source);
}

}

int main(int argc, char** argv)
{
    Options opt = init(argc, argv, "PS1xCompileBench");
    const bool hookWorks = checkAllocHook();
    Report report("PS1xCompileBench");

    struct Program { const char* name; const char* source; };
    const Program programs[] = {{"ps.1.4 two-phase bump (11 lines)", bump14}, {"ps.1.1 texm3x3 (7 lines)", envmap11}};
    for (const Program& p : programs)
    {
        if (!compileOnce(p.source))
        {
            std::fprintf(stderr, "%s does not compile\n", p.name);
            return 1;
        }
        const int reps = opt.quick ? 20 : 2000;
        PS_1_4 reused;
        if (opt.callgrind)
        {
            report.add(std::string(p.name) + ", new translator", "instructions/compile",
                       double(instructions(std::string(p.name) + " new", [&] {
                           for (int i = 0; i < reps; ++i)
                               compileOnce(p.source);
                       })) / reps,
                       0);
            report.add(std::string(p.name) + ", reused translator", "instructions/compile",
                       double(instructions(std::string(p.name) + " reused", [&] {
                           for (int i = 0; i < reps; ++i)
                               reused.compile(p.source);
                       })) / reps,
                       0);
            continue;
        }
        const double fresh = medianNs(2, 9, [&] {
            for (int i = 0; i < reps; ++i)
                compileOnce(p.source);
        }) / reps;
        const double again = medianNs(2, 9, [&] {
            for (int i = 0; i < reps; ++i)
                reused.compile(p.source);
        }) / reps;
        report.add(std::string(p.name) + ", new translator", "us/compile", fresh / 1000, 0);
        report.add(std::string(p.name) + ", reused translator", "us/compile", again / 1000, 0);
    }

    // Memory over 10,000 compiles: the allocations of the first and of the last hundred.
    if (hookWorks)
    {
        const int total = opt.quick ? 1000 : 10000;
        unsigned long first = 0, last = 0, reusedLast = 0;
        PS_1_4 reused;
        for (int i = 0; i < total; i += 100)
        {
            const unsigned long n = countAllocations([&] {
                for (int k = 0; k < 100; ++k)
                    compileOnce(bump14);
            });
            const unsigned long r = countAllocations([&] {
                for (int k = 0; k < 100; ++k)
                    reused.compile(bump14);
            });
            if (i == 0)
                first = n;
            if (i + 100 >= total)
                last = n, reusedLast = r;
        }
        report.add("allocations per compile, first 100 (new translator)", "allocations", first / 100.0, 0);
        report.add("allocations per compile, last 100 of " + std::to_string(total), "allocations", last / 100.0, 0);
        report.add("allocations per compile, last 100, reused translator", "allocations", reusedLast / 100.0, 0);
        report.note(first == last ? "Memory flat: the last compiles allocate exactly what the first did."
                                  : "Memory NOT flat: the allocations per compile changed.");
    }
    report.print();
    return 0;
}
