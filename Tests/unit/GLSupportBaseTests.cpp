// The support base without a context: driver version parsing, the extension set and
// the defaults a platform inherits.

// Before the GL headers, whose X11 macros clash with its names.
#include <gtest/gtest.h>

#include "core/VeskGLRenderSystem.h"
#include "platform/VeskGLContext.h"
#include "VeskException.h"
#include "platform/VeskGLSupport.h"

using namespace Vesk;

TEST(DriverVersion, ParsedFromTheVersionText)
{
    DriverVersion v;
    parseGLVersion("2.1.2", v);
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 1);
    EXPECT_EQ(v.release, 2);
    EXPECT_EQ(v.build, 0);

    // Values other than 0 are set first, so that a component left alone can be told from one that
    // is reset. With "3.0" the release stays 7, but the build goes back to 0.
    v.release = 7;
    v.build = 9;
    parseGLVersion("3.0", v);
    EXPECT_EQ(v.major, 3);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(v.release, 7) << "a missing component keeps its value";
    EXPECT_EQ(v.build, 0);
}

namespace {
// Fills in the overrides with bodies that do next to nothing, so what the test sees is the base's
// own behaviour. addExtension writes straight to the inherited set, which needs no GL context.
struct BareSupport : GLSupport
{
    void addConfig() override { mOptions["A"].name = "A"; }
    String validateConfig() override { return ""; }
    RenderWindow* createWindow(bool, GLRenderSystem*, const String&) override { return 0; }
    RenderWindow* newWindow(const String&, unsigned int, unsigned int, bool, const NameValuePairList*) override { return 0; }
    void start() override {}
    void stop() override {}
    void* getProcAddress(const String&) override { return 0; }
    void addExtension(const String& e) { mExtensionList.insert(e); }
};
}

TEST(GLSupportBase, ExtensionsExactAndDefaults)
{
    BareSupport s;
    s.addExtension("GL_ARB_multisample");
    EXPECT_TRUE(s.checkExtension("GL_ARB_multisample"));
    // A shorter name that begins a listed one must not match, as it would in a plain substring
    // search.
    EXPECT_FALSE(s.checkExtension("GL_ARB_multi"));
    EXPECT_FALSE(s.checkExtension("gl_arb_multisample"));
    EXPECT_EQ(s.createPBuffer(PCT_BYTE, 64, 64), nullptr);
    EXPECT_EQ(s.getDisplayMonitorCount(), 1u);
    s.addConfig();
    s.setConfigOption("A", "x");
    // Setting an option that was not added is ignored: it neither throws nor creates an entry.
    s.setConfigOption("Unknown", "y");
    EXPECT_EQ(s.getConfigOptions().at("A").currentValue, "x");
    EXPECT_EQ(s.getConfigOptions().count("Unknown"), 0u);
}

namespace {
/// A platform context whose release goes through the base's body, as platforms may.
struct ChainingContext : GLContext
{
    int released = 0;
    void setCurrent() override {}
    void endCurrent() override
    {
        GLContext::endCurrent();
        ++released;
    }
    GLContext* clone() const override { return new ChainingContext; }
};
}

TEST(GLContextBase, EndCurrentHasABaseBodyToChainTo)
{
    ChainingContext c;
    // Called through a base reference, the override runs, and its qualified call reaches the
    // base's body without dispatching back to itself.
    GLContext& base = c;
    base.endCurrent();
    EXPECT_EQ(c.released, 1);
    EXPECT_FALSE(c.getInitialized());
}

TEST(GLEWInitialisation, AFailureRaisesWithGLEWsText)
{
    EXPECT_NO_THROW(checkGLEWInit(GLEW_OK));
    const GLenum failures[] = {GLEW_ERROR_NO_GL_VERSION, GLEW_ERROR_GL_VERSION_10_ONLY};
    for (GLenum f : failures)
    {
        try
        {
            // checkGLEWInit has to throw here. ADD_FAILURE records the miss without throwing, so
            // the remaining codes are still tried.
            checkGLEWInit(f);
            ADD_FAILURE() << "no exception for " << f;
        }
        catch (const RenderingAPIException& ex)
        {
            EXPECT_EQ(ex.getSource(), "GLRenderSystem::initialiseContext");
            EXPECT_EQ(ex.getDescription(), String("GLEW initialisation failed: ") +
                                               reinterpret_cast<const char*>(glewGetErrorString(f)));
            // Were the GLEW text empty, the comparison above would pass on the prefix alone.
            EXPECT_NE(String(reinterpret_cast<const char*>(glewGetErrorString(f))), "");
        }
    }
}
