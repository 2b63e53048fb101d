#ifndef VESK_TEST_SUPPORT_H
#define VESK_TEST_SUPPORT_H

#include "VeskLogManager.h"
#include "VeskPixelFormat.h"
#include "VeskRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace VeskTest {

using Vesk::String;

/// Every line of the default log, with its level.
class LogCapture : public Vesk::LogListener
{
public:
    struct Line
    {
        String text;
        Vesk::LogMessageLevel level;
    };
    LogCapture();
    ~LogCapture() override;
    void messageLogged(const String& message, Vesk::LogMessageLevel lml, bool, const String&, bool&) override;
    std::vector<Line> lines() const;
    std::vector<String> texts() const;
    bool contains(const String& text) const;
    /// Index of the first line equal to text at or after `from`, or -1.
    int indexOf(const String& text, size_t from = 0) const;
    void clear();

private:
    mutable std::mutex mMutex;
    std::vector<Line> mLines;
};

/// Makes sure there is an X display: starts a private Xvfb when DISPLAY is not set.
void ensureDisplay();

/// The GL context current on this thread (GLX or WGL), null when none.
void* currentGLContext();

/// A root with the GL plug-in loaded and selected, windowed, not yet initialised.
struct Engine
{
    std::unique_ptr<Vesk::Root> root;
    Vesk::RenderSystem* rs = 0;
    std::unique_ptr<LogCapture> log;

    explicit Engine(const String& logName);
    ~Engine();

    /** A windowed window named "w0", "w1", ... with the parameters (the root initialised
        first when it is not), made the render target. */
    Vesk::RenderWindow* window(const Vesk::NameValuePairList& params, unsigned int width = 64,
                               unsigned int height = 64);

private:
    int mWindowCount = 0;
};

/// Where a test writes a file of its own (logs, media): the build tree's test-output
/// folder, wherever the test was started from.
String outputPath(const String& name);
/// Where a failing picture test writes what it saw.
String artifactPath(const String& name);

}

#endif
