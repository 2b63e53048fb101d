// The driver's debug messages in the engine log, with the option "Debug Output".

#include "VeskTestSupport.h"

#include "core/VeskGLDebugOutput.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"

#include <GL/glew.h>

using namespace Vesk;
using VeskTest::Engine;

namespace {

// The first two tests bring up an engine with the option on or off, make GL refuse an unknown
// capability, and compare what glGetError says with what reached the captured log. driverLines
// picks the driver's messages out of that log by their prefix. The option is set before the root
// is initialised and a window is made, because a context's debug flag is fixed when the context is
// created. The last test needs no context: it hands made-up messages straight to the formatter.
const GLenum kNoSuchCapability = 0xBEEF;

/// Lines the driver's messages became.
std::vector<VeskTest::LogCapture::Line> driverLines(const Engine& e)
{
    // The prefix is ten characters long, which is the 10 given to compare. Set-up lines starting
    // with "Debug Output" are therefore not counted. The lines are copied, so the result outlives
    // a later clear of the log.
    std::vector<VeskTest::LogCapture::Line> out;
    for (const auto& l : e.log->lines())
        if (l.text.compare(0, 10, "GL debug: ") == 0)
            out.push_back(l);
    return out;
}

RenderWindow* window(Engine& e, const String& name)
{
    NameValuePairList params;
    params["border"] = "none";
    return e.root->createRenderWindow(name, 32, 32, false, &params);
}

}

TEST(DebugOutput, DriverErrorsReachTheLogFromEveryContext)
{
    Engine e("GLDebugOutputTests-on.log");
    e.rs->setConfigOption("Debug Output", "Yes");
    e.root->initialise(false);
    RenderWindow* first = window(e, "first");

    // llvmpipe has GL_KHR_debug, and both platforms here can make debug contexts.
    EXPECT_TRUE(e.log->contains("Debug Output: driver messages through GL_KHR_debug (debug context)"));
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    EXPECT_TRUE(flags & GL_CONTEXT_FLAG_DEBUG_BIT);
    // The driver may remark on what the bring-up's probes try; it reports no error.
    for (const auto& l : driverLines(e))
        EXPECT_EQ(l.text.find(", type Error,"), String::npos) << l.text;

    e.log->clear();
    glEnable(kNoSuchCapability);
    // Reading the error also clears it in GL, so the check on the second context does not depend
    // on this one.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    std::vector<VeskTest::LogCapture::Line> lines = driverLines(e);
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 can match at the very start alone. The id is left open because the
    // driver chooses it.
    EXPECT_EQ(lines[0].text.rfind("GL debug: source API, type Error, severity High, id ", 0), 0u) << lines[0].text;
    EXPECT_NE(lines[0].text.find("GL_INVALID_ENUM"), String::npos) << lines[0].text;
    EXPECT_EQ(lines[0].level, LML_CRITICAL);

    // A later window's context gets the callback when the render system first switches to it.
    RenderWindow* second = window(e, "second");
    e.rs->_setRenderTarget(second);
    // Dropping what the new window and the switch logged makes the count of one belong to the
    // glEnable below.
    e.log->clear();
    glEnable(kNoSuchCapability);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(driverLines(e).size(), 1u);
    e.rs->_setRenderTarget(first);
}

TEST(DebugOutput, OffByDefault)
{
    Engine e("GLDebugOutputTests-off.log");
    // The test build may turn the option on for every suite; this one is about the default.
    e.rs->setConfigOption("Debug Output", e.rs->getConfigOptions()["Debug Output"].possibleValues.front());
    EXPECT_EQ(e.rs->getConfigOptions()["Debug Output"].currentValue, "No");
    e.root->initialise(false);
    window(e, "main");

    glEnable(kNoSuchCapability);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_TRUE(driverLines(e).empty());
    EXPECT_FALSE(glIsEnabled(GL_DEBUG_OUTPUT));
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    EXPECT_FALSE(flags & GL_CONTEXT_FLAG_DEBUG_BIT);
    for (const String& line : e.log->texts())
        EXPECT_NE(line.rfind("Debug Output", 0), 0u) << line;
}

TEST(DebugOutput, MessageLines)
{
    // The length follows GL's callback convention: a negative one means the text ends at its null,
    // otherwise it counts characters, so "slow path" with length 4 gives "slow". Line ends are cut
    // off, and a null message of length 0 gives an empty text.
    struct Case
    {
        GLenum source, type, severity;
        GLuint id;
        const char* message;
        GLsizei length;
        const char* line;
    };
    const Case cases[] = {
        {GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, 1280, "bad enum\n", -1,
         "GL debug: source API, type Error, severity High, id 1280: bad enum"},
        {GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_MEDIUM, 7, "slow path", 4,
         "GL debug: source Shader compiler, type Performance, severity Medium, id 7: slow"},
        {GL_DEBUG_SOURCE_WINDOW_SYSTEM, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_SEVERITY_LOW, 0, "", -1,
         "GL debug: source Window system, type Deprecated behaviour, severity Low, id 0: "},
        {GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_NOTIFICATION, 3, 0, 0,
         "GL debug: source Application, type Marker, severity Notification, id 3: "},
        {0x1234, 0x1234, 0x1234, 9, "odd\r\n", -1, "GL debug: source Unknown, type Unknown, severity Unknown, id 9: odd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatGLDebugMessage(c.source, c.type, c.id, c.severity, c.message, c.length), c.line);
}
