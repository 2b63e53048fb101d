// Proof that the Windows build of the engine can do, under Wine on Xvfb, what its
// Win32/WGL render system depends on: window + pixel format (legacy and ARB),
// multisampled sRGB framebuffers, pbuffers, shared contexts, contexts on other
// threads, display-mode and monitor enumeration, and a plug-in DLL that is
// found by its bare module name.
//
// Built twice from this one file: with VESK_SMOKE_DLL it is the plug-in DLL,
// otherwise the test program. Exit status 0 only if every check passed; lines
// starting with "info" are facts about the platform that are reported, not
// required.

#include <windows.h>

#include <cstdio>
#include <stdexcept>

#ifdef VESK_SMOKE_DLL

namespace {
// The DLL's own handle as the loader passed it to DllMain; smokeModuleSelfCheck compares its
// lookups with it.
HMODULE g_self = nullptr;
// Raised by dllStartPlugin and lowered by dllStopPlugin, so it is back at zero after a matched
// pair.
int g_started = 0;
}  // namespace

// Returning FALSE on process attach would make LoadLibrary fail in the test program. An HINSTANCE
// and an HMODULE are the same handle, so the value can be stored directly.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = instance;
        // Turns off the thread attach and detach calls, which this function does not use.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" {

// These exports have C linkage, so that GetProcAddress finds them by their plain names. They
// change state inside the DLL, which shows the caller that it reached this module and that its
// data persists between calls.
__declspec(dllexport) void dllStartPlugin() { ++g_started; }
__declspec(dllexport) void dllStopPlugin() { --g_started; }
__declspec(dllexport) int smokePluginStarted() { return g_started; }

// 0 when the module can find itself by name and by address, else which lookup
// disagreed. A plug-in needs its own handle for resources and for its path.
__declspec(dllexport) int smokeModuleSelfCheck() {
    if (GetModuleHandleA(SMOKE_DLL_NAME) != g_self) return 1;
    HMODULE byAddress = nullptr;
    // With FROM_ADDRESS the second argument is an address inside the module, not a name.
    // UNCHANGED_REFCOUNT keeps the lookup from adding a reference, which would leave the DLL
    // loaded after the test program's FreeLibrary.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&smokeModuleSelfCheck), &byAddress) ||
        byAddress != g_self)
        return 2;
    // GetModuleHandle(NULL) is the executable, never the DLL: code that loads
    // its own resources must not use it.
    if (GetModuleHandleA(nullptr) == g_self) return 3;
    return 0;
}

// The engine is a DLL that throws and its users catch; each module links its
// own static copy of libstdc++, so this crosses runtimes as well as modules.
__declspec(dllexport) void smokeThrow(const char* what) { throw std::runtime_error(what); }

}  // extern "C"

#else  // the test program

#include <GL/glew.h>
#include <GL/wglew.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Changed only in check, which is called on the main thread alone; the worker in testSecondThread
// hands its results back in variables. Passed checks are g_checks - g_failures.
int g_checks = 0;
int g_failures = 0;

// Shared by check and info, which own the va_list. Each line is flushed at once, so that results
// already printed survive if a later driver call ends the process.
void vreport(const char* tag, const char* fmt, va_list args) {
    std::printf("%-5s ", tag);
    std::vprintf(fmt, args);
    std::printf("\n");
    std::fflush(stdout);
}

// Counts and prints one required result and returns ok, so that a caller can write if
// (!check(...)) return. The message arguments are evaluated on success too, which is why callers
// choose an empty string over lastErrorText() when nothing failed.
bool check(bool ok, const char* fmt, ...) {
    ++g_checks;
    if (!ok) ++g_failures;
    va_list args;
    va_start(args, fmt);
    vreport(ok ? "ok" : "FAIL", fmt, args);
    va_end(args);
    return ok;
}

// Prints a fact about the platform without touching the counters, so it cannot change the exit
// status.
void info(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vreport("info", fmt, args);
    va_end(args);
}

// Must be called before another API call replaces the thread's error code; the code is read first
// here for the same reason.
std::string lastErrorText() {
    const DWORD code = GetLastError();
    char buf[256] = {};
    // IGNORE_INSERTS leaves placeholders such as %1 in the text, since no arguments for them are
    // supplied.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   buf, sizeof buf, nullptr);
    // System messages end in a line break, which would split the report line. Code 5 becomes
    // "error 5 (Access is denied.)"; if no text is found, the buffer stays empty and just the
    // number is returned.
    for (char* p = buf + std::strlen(buf); p > buf && (p[-1] == '\n' || p[-1] == '\r'); --p)
        p[-1] = '\0';
    return "error " + std::to_string(code) + (buf[0] ? std::string(" (") + buf + ")" : "");
}

// --- plug-in DLL -------------------------------------------------------------

void testPluginDll() {
    // The bare name relies on the Windows search order, which looks in the directory of the
    // executable.
    HMODULE dll = LoadLibraryA(SMOKE_DLL_NAME);
    if (!check(dll != nullptr, "LoadLibraryA(\"%s\") finds the DLL next to the exe%s%s",
               SMOKE_DLL_NAME, dll ? "" : ": ", dll ? "" : lastErrorText().c_str()))
        return;

    using VoidFn = void (*)();
    using IntFn = int (*)();
    using ThrowFn = void (*)(const char*);
    // The step through void* avoids the compiler's warning about casts between unlike function
    // pointer types.
    auto start = reinterpret_cast<VoidFn>(reinterpret_cast<void*>(GetProcAddress(dll, "dllStartPlugin")));
    auto stop = reinterpret_cast<VoidFn>(reinterpret_cast<void*>(GetProcAddress(dll, "dllStopPlugin")));
    auto started = reinterpret_cast<IntFn>(reinterpret_cast<void*>(GetProcAddress(dll, "smokePluginStarted")));
    auto selfCheck = reinterpret_cast<IntFn>(reinterpret_cast<void*>(GetProcAddress(dll, "smokeModuleSelfCheck")));
    auto thrower = reinterpret_cast<ThrowFn>(reinterpret_cast<void*>(GetProcAddress(dll, "smokeThrow")));
    // All five pointers are called below, so one missing export ends the test here.
    if (!check(start && stop && started && selfCheck && thrower,
               "GetProcAddress finds the undecorated C exports (dllStartPlugin, dllStopPlugin, ...)"))
        return;

    // The count must read 1 between the calls and 0 after them. Reading it through a third export
    // shows that all three functions share one copy of the variable.
    start();
    const int afterStart = started();
    stop();
    check(afterStart == 1 && started() == 0, "dllStartPlugin/dllStopPlugin act on the DLL's state");
    check(GetModuleHandleA(SMOKE_DLL_NAME) == dll, "GetModuleHandleA(\"%s\") in the exe is the loaded DLL",
          SMOKE_DLL_NAME);
    const int self = selfCheck();
    check(self == 0, "inside the DLL GetModuleHandleA(\"%s\") is its own handle (self-check %d)",
          SMOKE_DLL_NAME, self);

    // Stays false if nothing is thrown, if the text differs, or if the exception arrives but its
    // type is not recognised across the module boundary. The last case lands in catch (...), so it
    // gives a failed check and does not terminate the program.
    bool caught = false;
    try {
        thrower("thrown in the plug-in");
    } catch (const std::runtime_error& e) {
        caught = std::strcmp(e.what(), "thrown in the plug-in") == 0;
    } catch (...) {
    }
    check(caught, "std::runtime_error thrown in the DLL is caught by type in the exe");

    // Asked for while the module is still loaded. The zeroed buffer prints as an empty path if the
    // call fails.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(dll, path, MAX_PATH);
    info("plug-in path: %s", path);
    // The function pointers above point into the DLL and must not be called after this.
    check(FreeLibrary(dll) != 0, "FreeLibrary");
}

// --- displays ----------------------------------------------------------------

void testDisplays() {
    // A set, because the system can list modes that differ only in fields not printed here; those
    // give the same text and are counted once.
    std::set<std::string> modes;
    DEVMODEA dm{};
    // The API reads dmSize to learn which version of the structure it may fill, so it is set
    // before the first call.
    dm.dmSize = sizeof dm;
    // Modes are numbered from 0, and the call returns zero once the index is past the last one.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &dm); ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%lux%lux%lu@%lu", dm.dmPelsWidth, dm.dmPelsHeight,
                      dm.dmBitsPerPel, dm.dmDisplayFrequency);
        modes.insert(buf);
    }
    std::string list;
    for (const auto& m : modes) list += (list.empty() ? "" : " ") + m;
    check(!modes.empty(), "EnumDisplaySettingsA lists %zu distinct mode(s): %s", modes.size(), list.c_str());

    DEVMODEA cur{};
    cur.dmSize = sizeof cur;
    // Also the reference for the rest of this function: the restored mode is compared with cur at
    // the end.
    const bool haveCur = EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &cur) != 0;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    check(haveCur && cur.dmPelsWidth == DWORD(sw) && cur.dmPelsHeight == DWORD(sh),
          "ENUM_CURRENT_SETTINGS %lux%lux%lu@%lu matches the screen metrics %dx%d",
          cur.dmPelsWidth, cur.dmPelsHeight, cur.dmBitsPerPel, cur.dmDisplayFrequency, sw, sh);

    struct Monitor { std::string name; RECT rc; bool primary; };
    std::vector<Monitor> monitors;
    // The lambda captures nothing, so it converts to a plain callback, and the vector travels
    // through the LPARAM. The enumeration finishes before the call returns, so the pointer to a
    // local stays valid.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR mon, HDC, LPRECT, LPARAM param) -> BOOL {
            MONITORINFOEXA mi{};
            // The size of the extended structure tells GetMonitorInfoA to fill in szDevice as
            // well.
            mi.cbSize = sizeof mi;
            if (GetMonitorInfoA(mon, &mi))
                reinterpret_cast<std::vector<Monitor>*>(param)->push_back(
                    {mi.szDevice, mi.rcMonitor, (mi.dwFlags & MONITORINFOF_PRIMARY) != 0});
            // TRUE continues the enumeration, even past a monitor whose details could not be read.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&monitors));
    bool onePrimary = false;
    for (const auto& m : monitors) {
        info("monitor %s (%ld,%ld)-(%ld,%ld)%s", m.name.c_str(), m.rc.left, m.rc.top, m.rc.right,
             m.rc.bottom, m.primary ? " primary" : "");
        onePrimary = onePrimary || m.primary;
    }
    check(!monitors.empty() && onePrimary, "EnumDisplayMonitors reports %zu monitor(s), one primary",
          monitors.size());

    // What a full-screen switch would meet: try another listed mode, then restore.
    DEVMODEA other{};
    other.dmSize = sizeof other;
    // found is tested before the next mode is fetched, so when the loop stops on a match, other
    // still holds the first mode whose resolution differs from the current one.
    bool found = false;
    for (DWORD i = 0; !found && EnumDisplaySettingsA(nullptr, i, &other); ++i)
        found = other.dmPelsWidth != cur.dmPelsWidth || other.dmPelsHeight != cur.dmPelsHeight;
    if (!found) {
        // Still worth knowing how a request for a mode that is not listed fails.
        other = cur;
        other.dmPelsWidth = 1024;
        other.dmPelsHeight = 768;
        info("mode change: no other resolution listed; trying unlisted 1024x768");
    }
    // Names the fields that count: just width and height are requested, while colour depth and
    // refresh rate are left to the system.
    other.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    // CDS_TEST asks whether the mode would be accepted without switching. CDS_FULLSCREEN then
    // makes a temporary change that is not stored in the registry. Both results are reported as
    // facts, not checked.
    const LONG test = ChangeDisplaySettingsExA(nullptr, &other, nullptr, CDS_TEST, nullptr);
    const LONG real = ChangeDisplaySettingsExA(nullptr, &other, nullptr, CDS_FULLSCREEN, nullptr);
    DEVMODEA now{};
    now.dmSize = sizeof now;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now);
    info("mode change to %lux%lu: CDS_TEST=%ld, CDS_FULLSCREEN=%ld (0 = DISP_CHANGE_SUCCESSFUL, -2 = BADMODE), "
         "now %lux%lu",
         other.dmPelsWidth, other.dmPelsHeight, test, real, now.dmPelsWidth, now.dmPelsHeight);
    // A null mode with no flags returns to the mode stored in the registry. This runs whether or
    // not the change above succeeded, and the resolution is then read back and required to equal
    // the one found at the start.
    ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now);
    check(now.dmPelsWidth == cur.dmPelsWidth && now.dmPelsHeight == cur.dmPelsHeight,
          "display mode is %lux%lu again after restoring", now.dmPelsWidth, now.dmPelsHeight);
}

// --- GL helpers --------------------------------------------------------------

constexpr const char* kWindowClass = "VeskWin32Smoke";
// Side of the square client area in pixels. Viewports, readbacks and sample positions on the
// windows derive from it, so they must keep using this constant.
constexpr int kClientSize = 128;

LRESULT CALLBACK windowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(wnd, msg, wp, lp);
}

// PeekMessage does not wait, so this empties the thread's queue for all its windows and returns.
void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Returns a shown window, or null if creation failed. The window class must be registered first,
// which main does.
HWND createWindow(const char* title) {
    RECT rc{0, 0, kClientSize, kClientSize};
    // Windows requires the two clip styles on a window that OpenGL draws to.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // Grows the rectangle by border and caption, so that the client area and not the outer window
    // is 128 by 128. left and top become negative, hence the width right - left.
    AdjustWindowRect(&rc, style, FALSE);
    HWND wnd = CreateWindowExA(0, kWindowClass, title, style, 20, 20, rc.right - rc.left,
                               rc.bottom - rc.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (wnd) {
        ShowWindow(wnd, SW_SHOW);
        UpdateWindow(wnd);
        pumpMessages();
    }
    return wnd;
}

// Holds bytes as ints, so that the differences in rgbaNear can be negative without wrapping.
struct Rgba { int r, g, b, a; };

// Reads from the current context's read buffer, with y counted from the bottom. On a
// double-buffered window that is the back buffer, so it must run before SwapBuffers, which leaves
// the back buffer's contents undefined.
Rgba readPixel(int x, int y) {
    unsigned char px[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2], px[3]};
}

// The tolerance of one step allows for rounding: 0.5 times 255 is 127.5, which may be stored as
// 127 or 128.
bool rgbaNear(const Rgba& got, const Rgba& want, int tol = 1) {
    return std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
           std::abs(got.b - want.b) <= tol && std::abs(got.a - want.a) <= tol;
}

// Fills got even when the comparison fails, so that the caller can print it. GL errors stay set
// until they are read, so one left by an earlier call makes this return false too.
bool clearAndRead(float r, float g, float b, const Rgba& want, Rgba& got) {
    glViewport(0, 0, kClientSize, kClientSize);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    got = readPixel(kClientSize / 2, kClientSize / 2);
    return rgbaNear(got, want) && glGetError() == GL_NO_ERROR;
}

// Returns -1 if the query fails, which equals neither GL_TRUE nor GL_FALSE, so callers compare
// with 1. The function pointer is loaded by glewInit, and the pixel format extension must be
// present.
int pixelFormatAttrib(HDC dc, int format, int attrib) {
    int value = 0;
    return wglGetPixelFormatAttribivARB(dc, format, 0, 1, &attrib, &value) ? value : -1;
}

// --- the GL checks -----------------------------------------------------------

struct Gl {
    // No destructor: main releases the three handles. They start as null, so main can clean up
    // after basicContext stopped at any step.
    HWND wnd = nullptr;
    HDC dc = nullptr;
    HGLRC ctx = nullptr;
};

// Makes the window and context that the other GL tests share and leaves the context current. It
// returns false where nothing further could run. A failed string, extension or clear check counts
// as a failure but does not stop the tests. What was created stays in gl either way.
bool basicContext(Gl& gl) {
    gl.wnd = createWindow("win32-smoke legacy pixel format");
    if (!check(gl.wnd != nullptr, "CreateWindowExA%s%s", gl.wnd ? "" : ": ", gl.wnd ? "" : lastErrorText().c_str()))
        return false;
    gl.dc = GetDC(gl.wnd);

    // These are wishes, not guarantees: ChoosePixelFormat returns the closest match, or 0 on
    // failure. The format is therefore described again, and the flags that the tests rely on are
    // checked in the answer.
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(gl.dc, &pfd);
    PIXELFORMATDESCRIPTOR got{};
    DescribePixelFormat(gl.dc, format, sizeof got, &got);
    if (!check(format > 0 && (got.dwFlags & PFD_SUPPORT_OPENGL) && (got.dwFlags & PFD_DOUBLEBUFFER),
               "ChoosePixelFormat -> format %d: colour %d alpha %d depth %d stencil %d", format,
               got.cColorBits, got.cAlphaBits, got.cDepthBits, got.cStencilBits))
        return false;
    // A window's pixel format can be set just once, which is why the multisampled test makes a
    // window of its own.
    if (!check(SetPixelFormat(gl.dc, format, &got) != 0, "SetPixelFormat %d", format)) return false;
    gl.ctx = wglCreateContext(gl.dc);
    if (!check(gl.ctx != nullptr, "wglCreateContext%s%s", gl.ctx ? "" : ": ", gl.ctx ? "" : lastErrorText().c_str()))
        return false;
    if (!check(wglMakeCurrent(gl.dc, gl.ctx) != 0, "wglMakeCurrent")) return false;

    // Needs a current context: the GL and WGL entry points, and the WGLEW_ flags tested later, are
    // looked up through it.
    const GLenum glewErr = glewInit();
    if (!check(glewErr == GLEW_OK, "glewInit: %s",
               reinterpret_cast<const char*>(glewGetErrorString(glewErr))))
        return false;

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    check(version && vendor && renderer, "GL strings present");
    info("GL_VERSION  %s", version ? version : "(null)");
    info("GL_VENDOR   %s", vendor ? vendor : "(null)");
    info("GL_RENDERER %s", renderer ? renderer : "(null)");

    // The flag is tested first, because the function pointer is null when the extension is absent.
    const char* wglExt = WGLEW_ARB_extensions_string ? wglGetExtensionsStringARB(gl.dc) : nullptr;
    check(wglExt != nullptr, "wglGetExtensionsStringARB");
    info("WGL extensions: %s", wglExt ? wglExt : "(none)");

    Rgba px{};
    // The expected bytes are the colour times 255: 63.75 gives 64, 127.5 gives 128 and 191.25
    // gives 191, each within the tolerance of one.
    const bool cleared = clearAndRead(0.25f, 0.5f, 0.75f, {64, 128, 191, 255}, px);
    check(cleared, "glClear(0.25,0.5,0.75) then glReadPixels gives %d,%d,%d,%d", px.r, px.g, px.b, px.a);
    SwapBuffers(gl.dc);
    return true;
}

void listPixelFormats(HDC dc) {
    if (!WGLEW_ARB_pixel_format) return;
    // The format index is ignored for this attribute, so 0 will do. A failed query gives -1, and
    // the loop below then runs zero times.
    const int count = pixelFormatAttrib(dc, 0, WGL_NUMBER_PIXEL_FORMATS_ARB);
    std::set<int> windowSamples, pbufferSamples;
    int srgbFormats = 0, floatFormats = 0, pbufferFormats = 0;
    // Pixel formats are numbered from 1 up to and including count. Those without OpenGL support
    // are skipped and do not enter the tallies.
    for (int f = 1; f <= count; ++f) {
        if (pixelFormatAttrib(dc, f, WGL_SUPPORT_OPENGL_ARB) != 1) continue;
        const int samples = WGLEW_ARB_multisample ? pixelFormatAttrib(dc, f, WGL_SAMPLES_ARB) : 0;
        if (pixelFormatAttrib(dc, f, WGL_DRAW_TO_WINDOW_ARB) == 1) windowSamples.insert(samples);
        // The extension flag comes first, so that an attribute the driver does not know is not
        // queried.
        if (WGLEW_ARB_pbuffer && pixelFormatAttrib(dc, f, WGL_DRAW_TO_PBUFFER_ARB) == 1) {
            ++pbufferFormats;
            pbufferSamples.insert(samples);
        }
        if (WGLEW_EXT_framebuffer_sRGB && pixelFormatAttrib(dc, f, WGL_FRAMEBUFFER_SRGB_CAPABLE_EXT) == 1)
            ++srgbFormats;
        if (pixelFormatAttrib(dc, f, WGL_PIXEL_TYPE_ARB) == WGL_TYPE_RGBA_FLOAT_ARB) ++floatFormats;
    }
    auto join = [](const std::set<int>& s) {
        std::string out;
        for (int v : s) out += (out.empty() ? "" : ",") + std::to_string(v);
        return out.empty() ? std::string("none") : out;
    };
    info("%d pixel formats; window sample counts {%s}; %d pbuffer formats, sample counts {%s}; "
         "%d sRGB-capable; %d float",
         count, join(windowSamples).c_str(), pbufferFormats, join(pbufferSamples).c_str(), srgbFormats,
         floatFormats);
}

// Counts pixels that are neither background nor fully covered along a
// triangle's slanted edge: only a multisampled resolve produces them.
int partialPixels(const std::vector<unsigned char>& px) {
    // Looks at the red byte of each four-byte pixel, which is enough for white on black. One
    // covered sample out of four gives about 64 and is counted, while 0 and 255 are not. The
    // margins of 20 keep slight deviations from pure black or white out of the count.
    int partial = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] > 20 && px[i] < 235) ++partial;
    return partial;
}

// Reads whichever framebuffer is bound for reading, which lets readClientResolved use it for its
// own framebuffer object. The result is 128 * 128 * 4 = 65536 bytes, bottom row first.
std::vector<unsigned char> readClient() {
    std::vector<unsigned char> px(kClientSize * kClientSize * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kClientSize, kClientSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Mesa's glReadPixels on a multisampled window returns unresolved samples, while
// what reaches the screen is resolved; resolving with a blit into a
// single-sample FBO reads what the user sees.
std::vector<unsigned char> readClientResolved() {
    // Draws nothing itself: the window must hold the picture already. The window's framebuffer is
    // left bound at the end, so callers can go on drawing.
    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kClientSize, kClientSize);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Source and destination have the same size, because a blit that resolves samples may not
    // scale.
    glBlitFramebuffer(0, 0, kClientSize, kClientSize, 0, 0, kClientSize, kClientSize, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // The window is still bound for reading at this point; without this switch readClient would
    // return its unresolved samples.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    std::vector<unsigned char> px = readClient();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &rb);
    glDeleteFramebuffers(1, &fbo);
    return px;
}

// With both matrices set to the identity, the corners are given directly in clip space. None of
// the three edges is horizontal or vertical, so each crosses pixels partway.
void drawSlantedTriangle() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    glVertex2f(-0.9f, -0.9f);
    glVertex2f(0.9f, -0.7f);
    glVertex2f(-0.6f, 0.9f);
    glEnd();
}

// Sets no matrices and relies on the identity ones that drawSlantedTriangle left in the same
// context.
void drawFullQuad(float grey) {
    glColor3f(grey, grey, grey);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}

void testMultisampleSrgb() {
    if (!check(WGLEW_ARB_pixel_format && WGLEW_ARB_multisample && WGLEW_EXT_framebuffer_sRGB,
               "WGL_ARB_pixel_format, WGL_ARB_multisample and WGL_EXT_framebuffer_sRGB present"))
        return;
    // The extension flags and entry points tested above come from the first context, so
    // basicContext must have succeeded before this runs.
    HWND wnd = createWindow("win32-smoke 4x MSAA sRGB");
    HDC dc = GetDC(wnd);
    // Pairs of attribute and value, closed by a single 0. The sample count is a minimum, so the
    // format found may have more than four; the check on GL_SAMPLES accepts that but requires GL
    // to agree with the format.
    const int attribs[] = {
        WGL_DRAW_TO_WINDOW_ARB, GL_TRUE, WGL_SUPPORT_OPENGL_ARB, GL_TRUE,
        WGL_DOUBLE_BUFFER_ARB, GL_TRUE, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
        WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
        WGL_COLOR_BITS_ARB, 24, WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB, 24, WGL_STENCIL_BITS_ARB, 8,
        WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, 4,
        WGL_FRAMEBUFFER_SRGB_CAPABLE_EXT, GL_TRUE,
        0};
    int format = 0;
    UINT n = 0;
    // The call can succeed and still match nothing, so both its result and n are tested.
    const BOOL chose = wglChoosePixelFormatARB(dc, attribs, nullptr, 1, &format, &n);
    if (!check(chose && n > 0, "wglChoosePixelFormatARB(4 samples, sRGB) -> format %d", format)) {
        ReleaseDC(wnd, dc);
        DestroyWindow(wnd);
        return;
    }
    const int fmtSamples = pixelFormatAttrib(dc, format, WGL_SAMPLES_ARB);
    const int fmtSrgb = pixelFormatAttrib(dc, format, WGL_FRAMEBUFFER_SRGB_CAPABLE_EXT);
    info("format %d: WGL_SAMPLES_ARB=%d WGL_FRAMEBUFFER_SRGB_CAPABLE_EXT=%d", format, fmtSamples, fmtSrgb);

    // SetPixelFormat wants a descriptor even for a format chosen through the ARB function, so it
    // is filled in from the format itself.
    PIXELFORMATDESCRIPTOR pfd{};
    DescribePixelFormat(dc, format, sizeof pfd, &pfd);
    HGLRC ctx = nullptr;
    // Each step runs only if the one before succeeded. ctx is assigned inside the condition, so
    // the cleanup below sees null if the format could not be set.
    if (check(SetPixelFormat(dc, format, &pfd) != 0, "SetPixelFormat(ARB format %d)", format) &&
        check((ctx = wglCreateContext(dc)) != nullptr && wglMakeCurrent(dc, ctx), "context on the MSAA window")) {
        GLint samples = 0, sampleBuffers = 0;
        glGetIntegerv(GL_SAMPLES, &samples);
        glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
        check(sampleBuffers == 1 && samples >= 4 && samples == fmtSamples,
              "GL reports GL_SAMPLE_BUFFERS=%d GL_SAMPLES=%d", sampleBuffers, samples);

        glViewport(0, 0, kClientSize, kClientSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_MULTISAMPLE);
        drawSlantedTriangle();
        glFinish();
        // Both reads must come before the next clear, since they compare the same picture read in
        // two ways.
        const int direct = partialPixels(readClient());
        const int withMsaa = partialPixels(readClientResolved());
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_MULTISAMPLE);
        drawSlantedTriangle();
        glFinish();
        // Without GL_MULTISAMPLE the samples of a pixel are all covered or all uncovered, so
        // resolving yields no values in between and the count must be exactly zero.
        const int withoutMsaa = partialPixels(readClientResolved());
        check(withMsaa > 50 && withoutMsaa == 0,
              "anti-aliased edge after blit resolve: %d partly covered pixels with GL_MULTISAMPLE, %d without",
              withMsaa, withoutMsaa);
        info("glReadPixels straight from the multisampled back buffer sees %d partly covered pixels", direct);
        glEnable(GL_MULTISAMPLE);

        GLint encoding = 0;
        // For the window's own framebuffer the attachment is named GL_BACK_LEFT, not
        // GL_COLOR_ATTACHMENT0. The answer is reported but not required.
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT,
                                              GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
        info("back buffer GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING = %s",
             encoding == GL_SRGB ? "GL_SRGB" : encoding == GL_LINEAR ? "GL_LINEAR" : "other");
        // Linear 0.5 written through the sRGB encoder lands at 188/255; without
        // the encoder it stays 128.
        glDisable(GL_FRAMEBUFFER_SRGB);
        // The quad gives all samples of a pixel the same colour, so reading straight from the
        // multisampled window needs no resolve here.
        drawFullQuad(0.5f);
        glFinish();
        const Rgba plain = readPixel(kClientSize / 2, kClientSize / 2);
        glEnable(GL_FRAMEBUFFER_SRGB);
        // Asking GL shows that the switch was accepted; an unknown token would leave it off.
        const bool enabled = glIsEnabled(GL_FRAMEBUFFER_SRGB) == GL_TRUE;
        drawFullQuad(0.5f);
        glFinish();
        const Rgba encoded = readPixel(kClientSize / 2, kClientSize / 2);
        glDisable(GL_FRAMEBUFFER_SRGB);
        // The sRGB curve turns 0.5 into about 0.735, which times 255 is about 187.5. The encoded
        // value gets a tolerance of two, one more than the plain one.
        check(enabled && rgbaNear(plain, {128, 128, 128, 255}, 1) && rgbaNear(encoded, {188, 188, 188, 255}, 2),
              "GL_FRAMEBUFFER_SRGB: grey 0.5 reads %d without, %d with the sRGB encoder", plain.r, encoded.r);
        check(glGetError() == GL_NO_ERROR, "no GL error on the MSAA/sRGB window");
        SwapBuffers(dc);
    }
    // The context is released before it is deleted, and the window goes last. No context is
    // current on return, so main makes the first one current again.
    wglMakeCurrent(nullptr, nullptr);
    if (ctx) wglDeleteContext(ctx);
    ReleaseDC(wnd, dc);
    DestroyWindow(wnd);
}

// Returns false when the format does not exist (reported by the caller).
bool pbufferRoundTrip(HDC windowDc, bool floating) {
    // Double-buffered on purpose: with a single-buffered format that has alpha,
    // Mesa's software winsys pushes a 32-bit image into the 24-bit pbuffer
    // drawable on glFinish and Xlib aborts the process with BadMatch.
    std::vector<int> attribs = {WGL_DRAW_TO_PBUFFER_ARB, GL_TRUE, WGL_SUPPORT_OPENGL_ARB, GL_TRUE,
                                WGL_DOUBLE_BUFFER_ARB, GL_TRUE,
                                WGL_PIXEL_TYPE_ARB,
                                floating ? WGL_TYPE_RGBA_FLOAT_ARB : WGL_TYPE_RGBA_ARB,
                                WGL_RED_BITS_ARB, floating ? 16 : 8, WGL_GREEN_BITS_ARB, floating ? 16 : 8,
                                WGL_BLUE_BITS_ARB, floating ? 16 : 8, WGL_ALPHA_BITS_ARB, floating ? 16 : 8,
                                0};
    int format = 0;
    UINT n = 0;
    const char* kind = floating ? "float RGBA" : "8-bit RGBA";
    // The one place that returns false. Later failures are counted by check and return true, so
    // the caller does not report them a second time as a missing format.
    if (!wglChoosePixelFormatARB(windowDc, attribs.data(), nullptr, 1, &format, &n) || n == 0) return false;
    const int red = pixelFormatAttrib(windowDc, format, WGL_RED_BITS_ARB);

    const int size = 64;
    const int none[] = {0};
    HPBUFFERARB pb = wglCreatePbufferARB(windowDc, format, size, size, none);
    if (!check(pb != nullptr, "wglCreatePbufferARB(%s, format %d, %d red bits)%s%s", kind, format, red,
               pb ? "" : ": ", pb ? "" : lastErrorText().c_str()))
        return true;
    HDC dc = wglGetPbufferDCARB(pb);
    // Zero until the queries fill them, so a failed query or a smaller buffer than requested fails
    // the size check below.
    int w = 0, h = 0;
    wglQueryPbufferARB(pb, WGL_PBUFFER_WIDTH_ARB, &w);
    wglQueryPbufferARB(pb, WGL_PBUFFER_HEIGHT_ARB, &h);
    // The pixel format is already fixed by the pbuffer, so its device context needs no
    // SetPixelFormat.
    HGLRC ctx = dc ? wglCreateContext(dc) : nullptr;
    // Remembered so that the caller's context can be made current again, whatever happens in
    // between.
    HDC prevDc = wglGetCurrentDC();
    HGLRC prevCtx = wglGetCurrentContext();
    if (check(ctx && wglMakeCurrent(dc, ctx) && w == size && h == size,
              "%s pbuffer %dx%d: DC, context, current", kind, w, h)) {
        glViewport(0, 0, size, size);
        if (floating) {
            // Values outside [0,1] survive only in a real float buffer with read
            // clamping off.
            if (GLEW_VERSION_3_0) glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE);
            // One value above the range, one below and one inside. A clamped buffer would give 1,
            // 0 and 0.25. A 16-bit float holds 2.5, -1 and 0.25 exactly, so the tolerance can be
            // small.
            glClearColor(2.5f, -1.0f, 0.25f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            float px[4] = {};
            glReadPixels(size / 2, size / 2, 1, 1, GL_RGBA, GL_FLOAT, px);
            check(std::fabs(px[0] - 2.5f) < 1e-3f && std::fabs(px[1] + 1.0f) < 1e-3f &&
                      std::fabs(px[2] - 0.25f) < 1e-3f,
                  "float pbuffer keeps unclamped clear colour: %.3f %.3f %.3f %.3f", px[0], px[1], px[2], px[3]);
        } else {
            glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            const Rgba px = readPixel(size / 2, size / 2);
            check(rgbaNear(px, {255, 128, 0, 255}), "8-bit pbuffer glClear/glReadPixels gives %d,%d,%d,%d", px.r,
                  px.g, px.b, px.a);
        }
        check(glGetError() == GL_NO_ERROR, "no GL error on the %s pbuffer", kind);
    }
    // The order matters: the context must not be current when it is deleted, and the device
    // context is released before the pbuffer it belongs to is destroyed.
    wglMakeCurrent(prevDc, prevCtx);
    if (ctx) wglDeleteContext(ctx);
    if (dc) wglReleasePbufferDCARB(pb, dc);
    check(wglDestroyPbufferARB(pb) != 0, "wglDestroyPbufferARB(%s)", kind);
    return true;
}

void testPbuffers(const Gl& gl) {
    if (!check(WGLEW_ARB_pbuffer != 0, "WGL_ARB_pbuffer present")) return;
    // The 8-bit format is required, so its absence is a failure.
    if (!pbufferRoundTrip(gl.dc, false)) check(false, "an 8-bit RGBA pbuffer format exists");
    // Float pbuffers are optional. They are tried only with the extension present, and a missing
    // format is reported as information that tells the two cases apart.
    const bool floatExt = WGLEW_ARB_pixel_format_float != 0;
    if (!floatExt || !pbufferRoundTrip(gl.dc, true))
        info("float RGBA pbuffer: not available (WGL_ARB_pixel_format_float %s)", floatExt ? "present" : "absent");
}

void testSharedLists(const Gl& gl) {
    // Made from the same device context, so both contexts have the same pixel format.
    HGLRC other = wglCreateContext(gl.dc);
    if (!check(other != nullptr, "second context on the same window")) return;
    // The receiving context must not own any objects yet.
    if (!check(wglShareLists(gl.ctx, other) != 0, "wglShareLists(A, B)")) {
        wglDeleteContext(other);
        return;
    }
    wglMakeCurrent(gl.dc, gl.ctx);
    // GL takes the first row as the bottom one: red and green below, blue and yellow above. The
    // corner checks further down expect this layout.
    const unsigned char texels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255,
                                             0, 0, 255, 255, 255, 255, 0, 255};
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter needs mipmaps. With just level 0 uploaded, the texture would be
    // incomplete and would not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Completes the upload in context A before context B uses the texture.
    glFinish();

    wglMakeCurrent(gl.dc, other);
    const bool known = glIsTexture(tex) == GL_TRUE;
    unsigned char back[sizeof texels] = {};
    // Binding the name in context B attaches the shared contents there; bindings themselves are
    // not shared between contexts.
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    check(known && std::memcmp(back, texels, sizeof texels) == 0,
          "texture %u made in context A is a texture with the same texels in context B", tex);

    // And it samples: a full-viewport quad shows the four texels in the corners.
    glViewport(0, 0, kClientSize, kClientSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Texturing is fixed-function here: with the default mode the texel is multiplied by the
    // colour, so white leaves it unchanged.
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glFinish();
    // Gives 32 and 96, the centres of the four 64-pixel squares that the texels cover, well away
    // from the borders between them.
    const int q = kClientSize / 4, Q = 3 * kClientSize / 4;
    const Rgba bl = readPixel(q, q), br = readPixel(Q, q), tl = readPixel(q, Q), tr = readPixel(Q, Q);
    check(rgbaNear(bl, {255, 0, 0, 255}) && rgbaNear(br, {0, 255, 0, 255}) && rgbaNear(tl, {0, 0, 255, 255}) &&
              rgbaNear(tr, {255, 255, 0, 255}),
          "context B draws with A's texture (corners %d,%d,%d / %d,%d,%d / %d,%d,%d / %d,%d,%d)", bl.r, bl.g,
          bl.b, br.r, br.g, br.b, tl.r, tl.g, tl.b, tr.r, tr.g, tr.b);
    check(glGetError() == GL_NO_ERROR, "no GL error in the shared context");

    // Context A is made current again so that B can be deleted and the caller finds the context it
    // expects.
    wglMakeCurrent(gl.dc, gl.ctx);
    glDeleteTextures(1, &tex);
    wglDeleteContext(other);
}

void testSecondThread(const Gl& gl) {
    HGLRC worker = wglCreateContext(gl.dc);
    if (!check(worker != nullptr, "context for the worker thread")) return;
    // The first context is deliberately current here while the worker runs, so that the worker can
    // try to take it.
    wglMakeCurrent(gl.dc, gl.ctx);

    // The results are written by the worker and read after join, which makes the plain variables
    // readable as well. They start as failures, so an early return from the worker shows up in the
    // checks below.
    std::atomic<bool> made{false}, released{false}, busyRefused{false};
    Rgba px{};
    bool currentIsWorker = false, renderer = false;
    std::thread t([&] {
        // A context current on another thread must not be stolen.
        busyRefused = wglMakeCurrent(gl.dc, gl.ctx) == FALSE;
        // If the attempt went through, that context is let go before the worker's own is made
        // current.
        if (!busyRefused) wglMakeCurrent(nullptr, nullptr);
        made = wglMakeCurrent(gl.dc, worker) != 0;
        if (!made) return;
        currentIsWorker = wglGetCurrentContext() == worker;
        renderer = glGetString(GL_RENDERER) != nullptr;
        glViewport(0, 0, kClientSize, kClientSize);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        px = readPixel(kClientSize / 2, kClientSize / 2);
        // A context can be current on one thread at a time, so it must be released before the
        // thread ends for the main thread to take it over below.
        released = wglMakeCurrent(nullptr, nullptr) != 0;
    });
    t.join();
    check(made && currentIsWorker && renderer, "wglMakeCurrent on a second thread (std::thread)");
    check(rgbaNear(px, {0, 255, 0, 255}), "second thread glClear/glReadPixels gives %d,%d,%d,%d", px.r, px.g, px.b,
          px.a);
    check(released, "second thread releases its context");
    // The current context is kept per thread, so what the worker did must not have changed it
    // here.
    check(wglGetCurrentContext() == gl.ctx, "main thread's context is still current");
    if (busyRefused)
        info("wglMakeCurrent of a context current on another thread is refused");
    else
        info("wglMakeCurrent of a context current on another thread is NOT refused under this Wine");
    // Succeeds only if the worker really gave the context up. The next line switches back before
    // the worker's context is deleted.
    check(wglMakeCurrent(gl.dc, worker) != 0, "worker's context can be made current on the main thread afterwards");
    wglMakeCurrent(gl.dc, gl.ctx);
    wglDeleteContext(worker);
}

// Reports what it finds and checks nothing, so a driver without a core profile does not fail the
// run.
void reportCoreProfile(const Gl& gl) {
    if (!WGLEW_ARB_create_context || !WGLEW_ARB_create_context_profile) {
        info("WGL_ARB_create_context(_profile) absent");
        return;
    }
    const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3,
                           WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
    // The null argument means that no objects are shared with another context.
    HGLRC core = wglCreateContextAttribsARB(gl.dc, nullptr, attribs);
    if (core && wglMakeCurrent(gl.dc, core)) {
        info("3.3 core profile context: GL_VERSION %s", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    } else {
        info("3.3 core profile context: not created (%s)", lastErrorText().c_str());
    }
    // Restores the shared context on both paths, because the tests after this one draw with it.
    wglMakeCurrent(gl.dc, gl.ctx);
    if (core) wglDeleteContext(core);
}

}  // namespace

// Runs the DLL and display tests first, since they need no GL and so give results even where no
// context can be made. The GL tests depend on basicContext and are skipped if it fails.
int main() {
    std::printf("win32-smoke: plug-in DLL %s\n", SMOKE_DLL_NAME);
    testPluginDll();
    testDisplays();

    WNDCLASSA wc{};
    // Each window of this class keeps its own device context, so the one fetched once with GetDC
    // stays valid for the window's GL work.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    if (check(RegisterClassA(&wc) != 0, "RegisterClassA")) {
        Gl gl;
        if (basicContext(gl)) {
            listPixelFormats(gl.dc);
            reportCoreProfile(gl);
            testMultisampleSrgb();
            // testMultisampleSrgb may return with no context current, and the tests after it need
            // this one.
            wglMakeCurrent(gl.dc, gl.ctx);
            testPbuffers(gl);
            testSharedLists(gl);
            testSecondThread(gl);
        }
        // Undoes basicContext in reverse order; the null tests cover a start that stopped halfway.
        wglMakeCurrent(nullptr, nullptr);
        if (gl.ctx) wglDeleteContext(gl.ctx);
        if (gl.dc) ReleaseDC(gl.wnd, gl.dc);
        if (gl.wnd) DestroyWindow(gl.wnd);
    }

    std::printf("win32-smoke: %d passed, %d failed\n", g_checks - g_failures, g_failures);
    // Only failed checks count here; lines printed by info do not affect the status.
    return g_failures == 0 ? 0 : 1;
}

#endif
