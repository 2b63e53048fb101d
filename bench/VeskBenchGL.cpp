// The GL call counter. Two kinds of entry point need two ways in:
//
// - Everything past GL 1.1 is a GLEW function pointer, a plain global that the engine
//   module and this binary share (libGLEW is a shared library). install() saves each
//   pointer and points it at a wrapper that counts and calls the saved one.
// - GL 1.1 functions are real symbols of libGL that the engine module binds through the
//   dynamic linker. This binary defines and exports functions of the same names, which
//   the linker then binds for every module (the executable comes first in the lookup
//   order); each counts and calls libGL's, found with dlsym(RTLD_NEXT). No LD_PRELOAD,
//   no trace file, and it holds for modules loaded later with dlopen.
//
// Only the functions listed here are counted; together they are every GL call the
// render system makes (draw, state, texture units, clears) and the benchmarks' raw paths
// make, texture creation and upload included. The wrappers are always in place, so both
// the engine and the raw baseline pay the same few instructions per call (one flag test,
// one indirect call).

#include "VeskBench.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// GL 1.1: return type, name, parameter list, argument list.
#define VESK_BENCH_GL11(X)                                                                                 \
    X(void, glEnable, (GLenum a), (a))                                                                     \
    X(void, glDisable, (GLenum a), (a))                                                                    \
    X(void, glEnableClientState, (GLenum a), (a))                                                          \
    X(void, glDisableClientState, (GLenum a), (a))                                                         \
    X(void, glVertexPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))                 \
    X(void, glNormalPointer, (GLenum a, GLsizei b, const void* c), (a, b, c))                              \
    X(void, glColorPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))                  \
    X(void, glTexCoordPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))               \
    X(void, glDrawElements, (GLenum a, GLsizei b, GLenum c, const void* d), (a, b, c, d))                 \
    X(void, glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c))                                       \
    X(void, glMatrixMode, (GLenum a), (a))                                                                 \
    X(void, glLoadMatrixf, (const GLfloat* a), (a))                                                        \
    X(void, glPushMatrix, (void), ())                                                                      \
    X(void, glPopMatrix, (void), ())                                                                       \
    X(void, glBlendFunc, (GLenum a, GLenum b), (a, b))                                                     \
    X(void, glDepthFunc, (GLenum a), (a))                                                                  \
    X(void, glDepthMask, (GLboolean a), (a))                                                               \
    X(void, glColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d))              \
    X(void, glColor4f, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                        \
    X(void, glAlphaFunc, (GLenum a, GLclampf b), (a, b))                                                   \
    X(void, glCullFace, (GLenum a), (a))                                                                   \
    X(void, glPolygonMode, (GLenum a, GLenum b), (a, b))                                                   \
    X(void, glPolygonOffset, (GLfloat a, GLfloat b), (a, b))                                               \
    X(void, glShadeModel, (GLenum a), (a))                                                                 \
    X(void, glClear, (GLbitfield a), (a))                                                                  \
    X(void, glClearColor, (GLclampf a, GLclampf b, GLclampf c, GLclampf d), (a, b, c, d))                 \
    X(void, glClearDepth, (GLclampd a), (a))                                                               \
    X(void, glClearStencil, (GLint a), (a))                                                                \
    X(void, glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))                           \
    X(void, glScissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))                            \
    X(void, glStencilFunc, (GLenum a, GLint b, GLuint c), (a, b, c))                                       \
    X(void, glStencilMask, (GLuint a), (a))                                                                \
    X(void, glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))                                        \
    X(void, glFogf, (GLenum a, GLfloat b), (a, b))                                                         \
    X(void, glFogi, (GLenum a, GLint b), (a, b))                                                           \
    X(void, glFogfv, (GLenum a, const GLfloat* b), (a, b))                                                 \
    X(void, glLightf, (GLenum a, GLenum b, GLfloat c), (a, b, c))                                          \
    X(void, glLightfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                                  \
    X(void, glLightModelfv, (GLenum a, const GLfloat* b), (a, b))                                          \
    X(void, glLightModeli, (GLenum a, GLint b), (a, b))                                                    \
    X(void, glMaterialf, (GLenum a, GLenum b, GLfloat c), (a, b, c))                                       \
    X(void, glMaterialfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                               \
    X(void, glColorMaterial, (GLenum a, GLenum b), (a, b))                                                 \
    X(void, glTexEnvi, (GLenum a, GLenum b, GLint c), (a, b, c))                                           \
    X(void, glClipPlane, (GLenum a, const GLdouble* b), (a, b))                                            \
    X(void, glPointSize, (GLfloat a), (a))                                                                 \
    X(void, glPixelStorei, (GLenum a, GLint b), (a, b))                                                    \
    X(void, glReadBuffer, (GLenum a), (a))                                                                 \
    X(void, glReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, void* g),           \
      (a, b, c, d, e, f, g))                                                                               \
    X(void, glGetIntegerv, (GLenum a, GLint * b), (a, b))                                                  \
    X(void, glGetFloatv, (GLenum a, GLfloat * b), (a, b))                                                  \
    X(GLboolean, glIsEnabled, (GLenum a), (a))                                                             \
    X(GLenum, glGetError, (void), ())                                                                      \
    X(void, glFinish, (void), ())                                                                          \
    X(void, glFlush, (void), ())                                                                           \
    X(void, glMultMatrixf, (const GLfloat* a), (a))                                                        \
    X(void, glLoadIdentity, (void), ())                                                                    \
    X(void, glGenTextures, (GLsizei a, GLuint * b), (a, b))                                                \
    X(void, glDeleteTextures, (GLsizei a, const GLuint* b), (a, b))                                        \
    X(void, glBindTexture, (GLenum a, GLuint b), (a, b))                                                   \
    X(void, glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))                                     \
    X(void, glTexParameterf, (GLenum a, GLenum b, GLfloat c), (a, b, c))                                   \
    X(void, glTexParameterfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                           \
    X(void, glTexParameteriv, (GLenum a, GLenum b, const GLint* c), (a, b, c))                             \
    X(void, glGetTexParameterfv, (GLenum a, GLenum b, GLfloat * c), (a, b, c))                             \
    X(void, glGetTexParameteriv, (GLenum a, GLenum b, GLint * c), (a, b, c))                               \
    X(void, glTexEnvf, (GLenum a, GLenum b, GLfloat c), (a, b, c))                                         \
    X(void, glTexEnvfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                                 \
    X(void, glTexEnviv, (GLenum a, GLenum b, const GLint* c), (a, b, c))                                   \
    X(void, glGetTexEnviv, (GLenum a, GLenum b, GLint * c), (a, b, c))                                     \
    X(void, glGetTexEnvfv, (GLenum a, GLenum b, GLfloat * c), (a, b, c))                                   \
    X(void, glTexGeni, (GLenum a, GLenum b, GLint c), (a, b, c))                                           \
    X(void, glTexGenfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                                 \
    X(void, glGetTexGeniv, (GLenum a, GLenum b, GLint * c), (a, b, c))                                     \
    X(void, glTexImage2D, (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h,  \
                           const void* i), (a, b, c, d, e, f, g, h, i))                                    \
    X(void, glTexSubImage2D, (GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g,         \
                              GLenum h, const void* i), (a, b, c, d, e, f, g, h, i))

// GLEW pointers: the GLEW variable's suffix (name without "gl") and its PFN type.
#define VESK_BENCH_GLEW(X)                                                                                 \
    X(BindBufferARB, PFNGLBINDBUFFERARBPROC)                                                               \
    X(BufferDataARB, PFNGLBUFFERDATAARBPROC)                                                               \
    X(BufferSubDataARB, PFNGLBUFFERSUBDATAARBPROC)                                                         \
    X(GetBufferSubDataARB, PFNGLGETBUFFERSUBDATAARBPROC)                                                   \
    X(MapBufferARB, PFNGLMAPBUFFERARBPROC)                                                                 \
    X(UnmapBufferARB, PFNGLUNMAPBUFFERARBPROC)                                                             \
    X(GenBuffersARB, PFNGLGENBUFFERSARBPROC)                                                               \
    X(DeleteBuffersARB, PFNGLDELETEBUFFERSARBPROC)                                                         \
    X(ActiveTextureARB, PFNGLACTIVETEXTUREARBPROC)                                                         \
    X(ClientActiveTextureARB, PFNGLCLIENTACTIVETEXTUREARBPROC)                                             \
    X(BlendEquation, PFNGLBLENDEQUATIONPROC)                                                               \
    X(BlendEquationEXT, PFNGLBLENDEQUATIONEXTPROC)                                                         \
    X(BlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC)                                               \
    X(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                                                       \
    X(SecondaryColor3fEXT, PFNGLSECONDARYCOLOR3FEXTPROC)                                                   \
    X(SecondaryColorPointerEXT, PFNGLSECONDARYCOLORPOINTEREXTPROC)                                         \
    X(VertexAttribPointerARB, PFNGLVERTEXATTRIBPOINTERARBPROC)                                             \
    X(EnableVertexAttribArrayARB, PFNGLENABLEVERTEXATTRIBARRAYARBPROC)                                     \
    X(DisableVertexAttribArrayARB, PFNGLDISABLEVERTEXATTRIBARRAYARBPROC)                                   \
    X(StencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC)                                                   \
    X(StencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC)                                                       \
    X(StencilMaskSeparate, PFNGLSTENCILMASKSEPARATEPROC)                                                   \
    X(PointParameterf, PFNGLPOINTPARAMETERFPROC)                                                           \
    X(PointParameterfv, PFNGLPOINTPARAMETERFVPROC)                                                         \
    X(PointParameterfARB, PFNGLPOINTPARAMETERFARBPROC)                                                     \
    X(PointParameterfvARB, PFNGLPOINTPARAMETERFVARBPROC)                                                   \
    X(PointParameterfEXT, PFNGLPOINTPARAMETERFEXTPROC)                                                     \
    X(PointParameterfvEXT, PFNGLPOINTPARAMETERFVEXTPROC)                                                   \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC)                                                               \
    X(ClientActiveTexture, PFNGLCLIENTACTIVETEXTUREPROC)                                                   \
    X(BlendEquationSeparateEXT, PFNGLBLENDEQUATIONSEPARATEEXTPROC)                                         \
    X(ActiveStencilFaceEXT, PFNGLACTIVESTENCILFACEEXTPROC)                                                 \
    X(GetVertexAttribivARB, PFNGLGETVERTEXATTRIBIVARBPROC)                                                 \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                   \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                           \
    X(DisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                                         \
    X(BindBuffer, PFNGLBINDBUFFERPROC)                                                                     \
    X(GenerateMipmapEXT, PFNGLGENERATEMIPMAPEXTPROC)                                                       \
    X(BindProgramARB, PFNGLBINDPROGRAMARBPROC)                                                             \
    X(ProgramLocalParameter4fvARB, PFNGLPROGRAMLOCALPARAMETER4FVARBPROC)                                   \
    X(ProgramLocalParameters4fvEXT, PFNGLPROGRAMLOCALPARAMETERS4FVEXTPROC)                                 \
    X(ProgramStringARB, PFNGLPROGRAMSTRINGARBPROC)                                                         \
    X(GetProgramivARB, PFNGLGETPROGRAMIVARBPROC)                                                           \
    X(UseProgramObjectARB, PFNGLUSEPROGRAMOBJECTARBPROC)                                                   \
    X(UseProgram, PFNGLUSEPROGRAMPROC)                                                                     \
    X(Uniform1fvARB, PFNGLUNIFORM1FVARBPROC)                                                               \
    X(Uniform4fvARB, PFNGLUNIFORM4FVARBPROC)                                                               \
    X(Uniform4fv, PFNGLUNIFORM4FVPROC)                                                                     \
    X(Uniform1ivARB, PFNGLUNIFORM1IVARBPROC)                                                               \
    X(UniformMatrix4fvARB, PFNGLUNIFORMMATRIX4FVARBPROC)                                                   \
    X(UniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)

namespace {

// One index per counted entry point, generated from the two tables so that adding a row to a table
// is the only edit needed. GL 1.1 rows come first (glEnable is 0, glDisable is 1), GLEW rows
// follow, and ID_COUNT ends up one past the last, which makes it the size of the arrays below. The
// order also decides how perFunction lists functions with equal counts.
enum Id
{
// Both forms paste to an ID_gl... enumerator, the GLEW one adding the gl that its table leaves
// out. A function listed twice, even once in each table, therefore fails to compile instead of
// getting two counters.
#define VESK_ID11(ret, name, params, args) ID_##name,
#define VESK_IDEW(suffix, type) ID_gl##suffix,
    // The 1.1 rows must be expanded before the GLEW rows here and in kNames alike, because the
    // name array is indexed by these values and nothing else ties the two together.
    VESK_BENCH_GL11(VESK_ID11) VESK_BENCH_GLEW(VESK_IDEW) ID_COUNT
#undef VESK_ID11
#undef VESK_IDEW
};

// Printable names, where kNames[id] is the function counted in gCounts[id]. The strings also serve
// as the map keys of callsByFunction, so the engine's and the raw baseline's counts can be matched
// by name.
const char* const kNames[ID_COUNT] = {
#define VESK_NAME11(ret, name, params, args) #name,
#define VESK_NAMEEW(suffix, type) "gl" #suffix,
    VESK_BENCH_GL11(VESK_NAME11) VESK_BENCH_GLEW(VESK_NAMEEW)
#undef VESK_NAME11
#undef VESK_NAMEEW
};

// Tested by every wrapper on each call. Internal linkage keeps it apart from the variable of the
// same name in VeskBench.cpp, so counting allocations does not switch on GL counting or the
// reverse.
bool gCounting = false;
// Zero from program start and indexed by Id. The increments are plain, without atomics or a lock,
// so a measured function has to make its GL calls from one thread for the figures to be exact.
unsigned long gCounts[ID_COUNT];

// libGL's own GL 1.1 functions, resolved once before main.
#define VESK_REAL11(ret, name, params, args) ret(GLAPIENTRY* real_##name) params;
VESK_BENCH_GL11(VESK_REAL11)
#undef VESK_REAL11

struct ResolveReal
{
    // Does its work as a side effect of constructing gResolveReal during static initialisation.
    // That object is defined after the pointers in the same file and has no other use; removing it
    // would leave each real_ pointer null and make the first GL 1.1 call jump to address zero.
    ResolveReal()
    {
// RTLD_NEXT starts the search after the object that contains this code. A default lookup would
// find the wrapper exported below under the same name, and that wrapper would then call itself
// without end. dlsym returns void*, so the result is cast to the pointer's own declared type. A
// missing symbol stops the program at startup with its name, which is easier to trace than a null
// call in the middle of a benchmark.
#define VESK_RESOLVE11(ret, name, params, args)                                                            \
    real_##name = reinterpret_cast<decltype(real_##name)>(dlsym(RTLD_NEXT, #name));                       \
    if (!real_##name)                                                                                      \
    {                                                                                                      \
        std::fprintf(stderr, "GL call counter: libGL has no %s\n", #name);                                 \
        std::abort();                                                                                      \
    }
        // Expands to one lookup and check per 1.1 row, so all of them must resolve even if the
        // benchmark being run uses only a few.
        VESK_BENCH_GL11(VESK_RESOLVE11)
#undef VESK_RESOLVE11
    }
} gResolveReal;

/// Forwards to the saved GLEW pointer of one entry point, counting the call.
template <Id id, typename Fn> struct GlewWrap;
// The specialisation takes the PFN type apart into return type and arguments, so one template fits
// every GLEW signature. The id is a parameter as well because many entry points share a type:
// ActiveTextureARB and ActiveTexture both take one GLenum, and without the id they would share a
// single saved pointer and a single counter.
template <Id id, typename R, typename... A> struct GlewWrap<id, R(GLAPIENTRY*)(A...)>
{
    // The pointer that install found in GLEW, one per instantiation. It stays null for entry
    // points that were not wrapped, and their call function is then never put in place either.
    static R (GLAPIENTRY* saved)(A...);
    // Static, so that its address is an ordinary function pointer that can be stored in a GLEW
    // variable. GLAPIENTRY keeps the calling convention the same as that of the function it stands
    // in for.
    static R GLAPIENTRY call(A... a)
    {
        // The count goes up before forwarding, so it records calls made, whether or not GL accepts
        // them. With counting off the call is still forwarded.
        if (gCounting)
            ++gCounts[id];
        // Returning the call expression works for void functions too, so MapBufferARB, which
        // returns a pointer, and BindBufferARB, which returns nothing, need no separate versions.
        return saved(a...);
    }
};
// Out-of-class definition of the static member, which a template may have in this form. The null
// start value is replaced by install before the matching wrapper becomes reachable.
template <Id id, typename R, typename... A> R(GLAPIENTRY* GlewWrap<id, R(GLAPIENTRY*)(A...)>::saved)(A...) = 0;

}

// The exported GL 1.1 replacements.
#pragma GCC visibility push(default)
extern "C" {
// Defines a function with exactly the name and signature that the GL header declares, so a row
// whose types differ from the header will not compile. A call such as glEnable(GL_BLEND) from the
// engine lands here, raises gCounts[ID_glEnable] by one if counting is on, and goes on through
// real_glEnable. readDumpSplit relies on these names as well: it charges to insideDraws the calls
// whose callee is glDrawElements or glDrawArrays inside this executable.
#define VESK_WRAP11(ret, name, params, args)                                                               \
    ret GLAPIENTRY name params                                                                             \
    {                                                                                                      \
        if (gCounting)                                                                                     \
            ++gCounts[ID_##name];                                                                          \
        return real_##name args;                                                                           \
    }
VESK_BENCH_GL11(VESK_WRAP11)
#undef VESK_WRAP11
}
#pragma GCC visibility pop

namespace VeskBench {
namespace GLCalls {

// Needs GLEW's pointers to be filled in already, since those still null are skipped. Calling it
// again is harmless: a pointer that already leads to its wrapper is left alone. Without that test
// the second call would save the wrapper as its own target, and the next GL call would recurse
// until the stack ran out. If GLEW is initialised again and reloads its pointers, another call
// wraps the new ones.
void install()
{
    // Only entry points the driver provides are wrapped; a null pointer stays null so
    // the engine's own checks of what is available see the truth.
#define VESK_INSTALL(suffix, type)                                                                         \
    if (__glew##suffix && __glew##suffix != &GlewWrap<ID_gl##suffix, type>::call)                          \
    {                                                                                                      \
        GlewWrap<ID_gl##suffix, type>::saved = __glew##suffix;                                             \
        __glew##suffix = &GlewWrap<ID_gl##suffix, type>::call;                                             \
    }
    // Each row saves the old pointer first and only then swaps in the wrapper. Code that writes
    // glBindBufferARB is really reading the variable __glewBindBufferARB through a GLEW macro, so
    // the swap reaches existing call sites without recompiling them. Aliases such as BindBuffer
    // and BindBufferARB are wrapped separately, and a call counts under the name it was made
    // through.
    VESK_BENCH_GLEW(VESK_INSTALL)
#undef VESK_INSTALL
}

// Only flips the switch and leaves the counts alone. That is why countGLCalls can turn counting
// off first and read total afterwards.
void setCounting(bool on) { gCounting = on; }

// Clears every counter but not the switch, so calling it while counting is on just restarts from
// zero. It has to come before each measurement, because counts otherwise add up from one to the
// next.
void reset() { std::fill(gCounts, gCounts + ID_COUNT, 0UL); }

// Adds up both kinds of entry point since the last reset and makes no GL call itself, so reading
// it does not disturb the figures. For the same counts it equals sum over the map that
// callsByFunction builds, as perFunction leaves out only zeros.
unsigned long total()
{
    unsigned long t = 0;
    // Visits all ID_COUNT slots, used or not; the unused ones add zero.
    for (unsigned long c : gCounts)
        t += c;
    return t;
}

// Compares two results of callsByFunction and returns text suited to Report::note. With engine
// {glEnable 3, glFinish 1} and raw {glClear 1, glEnable 2, glFinish 1} it lists glClear as 0 vs 1
// and glEnable as 3 vs 2, and says nothing of glFinish.
std::string differences(const std::string& heading, const std::map<std::string, unsigned long>& engine,
                        const std::map<std::string, unsigned long>& raw)
{
    // Holds the union of both key sets, with the engine's count first and the raw one second.
    // Indexing a new key creates the pair as (0, 0), so a function that only one side called shows
    // 0 for the other.
    std::map<std::string, std::pair<unsigned long, unsigned long>> both;
    for (const auto& kv : engine)
        both[kv.first].first = kv.second;
    // Fills only the second half of each pair, so the engine counts stored by the loop before it
    // survive.
    for (const auto& kv : raw)
        both[kv.first].second = kv.second;
    std::string note = heading;
    // A std::map iterates in key order, so the lines come out sorted by function name and two runs
    // can be compared line by line. Equal counts are skipped to keep the note short.
    for (const auto& kv : both)
        if (kv.second.first != kv.second.second)
        {
            // Two 64-bit counts take at most 20 digits each and the fixed text 11 characters,
            // which leaves 108 for the name. The longest names in the tables are about 30
            // characters.
            char line[160];
            // The newline leads each entry instead of ending it, so the heading needs none of its
            // own and the note does not finish with an empty line.
            std::snprintf(line, sizeof(line), "\n- `%s`: %lu vs %lu", kv.first.c_str(), kv.second.first,
                          kv.second.second);
            note += line;
        }
    // When nothing differs this is the heading alone, so a caller that wants no note in that case
    // has to compare the two maps itself.
    return note;
}

// Turns the raw counters into name and count pairs. It reads them without clearing, so it can be
// called together with total on the same measurement.
std::vector<std::pair<std::string, unsigned long>> perFunction()
{
    std::vector<std::pair<std::string, unsigned long>> v;
    // Walks the ids in enum order and drops functions that were not called. The result is empty if
    // nothing was counted, and a name missing from it means zero calls.
    for (int i = 0; i < ID_COUNT; ++i)
        if (gCounts[i])
            v.emplace_back(kNames[i], gCounts[i]);
    // The stable sort keeps enum order among equal counts, which makes the output repeatable. With
    // glEnable 5, glDrawElements 9 and glBindTexture 5 the result is glDrawElements, glEnable,
    // glBindTexture. callsByFunction copies the pairs into a map, so this order matters only to
    // direct callers.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return v;
}

}
}
