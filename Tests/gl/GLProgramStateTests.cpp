// Program state owned by the state record: what the render system knows of every kind of
// program binding (ARB targets, the GLSL program in use, the ATI fragment shader) is
// forgotten with the rest of the record, and the plug-in's own draws (texture-to-texture
// blits) take programs off for themselves and put them back, whatever the application bound.

#include "VeskGLTestFixture.h"
#include "VeskTestQuad.h"

#include "core/VeskGLRenderSystem.h"
#include "VeskGpuProgramManager.h"
#include "VeskHardwarePixelBuffer.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <functional>

using namespace Vesk;
using VeskTest::Quad;
using VeskTest::RGB;

namespace {

/// One kind of fragment program that writes a constant green.
struct ProgramKind
{
    const char* name;
    /// Whether the driver here has what the kind needs.
    std::function<bool()> available;
    /// Makes the (loaded) fragment program.
    std::function<GpuProgram*(const String& name)> make;
    /// Turns the kind off with the application's own GL, behind the render system.
    std::function<void()> offBehindTheRecord;
};

GpuProgram* assembly(const String& name, const String& syntax, const String& source)
{
    GpuProgramPtr p = GpuProgramManager::getSingleton().createProgramFromString(
        name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, source, GPT_FRAGMENT_PROGRAM, syntax);
    p->load();
    return p.get();
}

GpuProgram* glslFragment(const String& name)
{
    HighLevelGpuProgramPtr p = HighLevelGpuProgramManager::getSingleton().createProgram(
        name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", GPT_FRAGMENT_PROGRAM);
    p->setSource("void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    p->load();
    return p->_getBindingDelegate();
}

const ProgramKind kKinds[] = {
    {"ARB fragment program", [] { return GLEW_ARB_fragment_program != 0; },
     [](const String& n) {
         return assembly(n, "arbfp1", "!!ARBfp1.0\nMOV result.color, {0, 1, 0, 1};\nEND\n");
     },
     [] { glDisable(GL_FRAGMENT_PROGRAM_ARB); }},
    {"GLSL program", [] { return GLEW_ARB_shader_objects != 0; }, glslFragment,
     [] { glUseProgramObjectARB(0); }},
    {"PS 1.4 on the ATI fragment shader", [] { return GLEW_ATI_fragment_shader != 0; },
     [](const String& n) { return assembly(n, "ps_1_4", "ps.1.4\ndef c0, 0, 1, 0, 1\nmov r0, c0\n"); },
     [] { glDisable(GL_FRAGMENT_SHADER_ATI); }},
};

class ProgramState : public VeskTest::GLTest
{
protected:
    ProgramState()
        : GLTest("GLProgramStateTests.log",
                 VeskTest::GLBringUp().window("programs", 32, 32).borderless().withViewport().picturesOfFailures())
    {
    }
    void prepare() override { drawInClipSpace(); }

    void TearDown() override
    {
        e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        HighLevelGpuProgramManager::getSingleton().removeAll();
        GpuProgramManager::getSingleton().removeAll();
        GLTest::TearDown();
    }

    /// Clears to black, draws the quad over the window, reads the centre.
    RGB draw()
    {
        e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Black);
        Quad quad(-1, -1, 1, 1);
        e.rs->_render(quad.op);
        return pixel(16, 16);
    }
};

bool isGreen(const RGB& p) { return p.r < 3 && p.g > 252 && p.b < 3; }

TEST_F(ProgramState, ForgettingTheRecordForgetsWhatWasBoundOfEveryProgramKind)
{
    for (const ProgramKind& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        if (!kind.available())
            continue;
        GpuProgram* p = kind.make(String("forget ") + kind.name);
        e.rs->bindGpuProgram(p);
        ASSERT_TRUE(isGreen(draw()));

        // The application turns the program off with its own GL and says so.
        kind.offBehindTheRecord();
        glrs()->forgetGLState();
        e.rs->bindGpuProgram(p);
        const RGB after = draw();
        EXPECT_TRUE(isGreen(after)) << after.r << " " << after.g << " " << after.b;
        e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    }
}

TEST_F(ProgramState, ABlitCopiesTheSourceWhateverProgramIsBoundAndLeavesItBound)
{
    if (!GLEW_EXT_framebuffer_object)
        GTEST_SKIP() << "texture-to-texture blits draw through frame buffer objects";
    const uint32 blue = 0xFF0000FFu, orange = 0xFFFF8000u;  // A8R8G8B8 words
    TextureManager& tm = TextureManager::getSingleton();
    for (const ProgramKind& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        if (!kind.available())
            continue;
        const String n = kind.name;
        TexturePtr src = tm.createManual("blit source " + n, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                         TEX_TYPE_2D, 8, 8, 0, PF_A8R8G8B8);
        TexturePtr dst = tm.createManual("blit destination " + n, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                         TEX_TYPE_2D, 8, 8, 0, PF_A8R8G8B8);
        std::vector<uint32> texels(64, blue);
        texels[9] = orange;  // one texel that must land exactly, not filtered
        src->getBuffer()->blitFromMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, texels.data()));

        GpuProgram* p = kind.make("blit " + n);
        e.rs->_beginFrame();
        e.rs->bindGpuProgram(p);
        // A draw first, so that GL has the program in use (GLSL programs are made current
        // by the draw), then the blit between draws of the frame.
        ASSERT_TRUE(isGreen(draw()));
        dst->getBuffer()->blit(src->getBuffer(), Box(0, 0, 8, 8), Box(0, 0, 8, 8));
        // The program stays the stage's program for the draws after the blit.
        const RGB drawn = draw();
        e.rs->_endFrame();
        EXPECT_TRUE(isGreen(drawn)) << drawn.r << " " << drawn.g << " " << drawn.b;

        std::vector<uint32> back(64, 0);
        dst->getBuffer()->blitToMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, back.data()));
        EXPECT_EQ(back, texels);
        e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        tm.remove(src->getName());
        tm.remove(dst->getName());
    }
}

}
