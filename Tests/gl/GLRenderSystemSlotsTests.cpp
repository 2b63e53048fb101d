// The render-system operations an application reaches only through the host's
// RenderSystem, called through a RenderSystem pointer on the real driver, each with
// its effect read back (GL state, returned values, the host objects it changes).

#include "VeskGLTestFixture.h"

#include "VeskCamera.h"
#include "VeskException.h"
#include "core/VeskGLRenderSystem.h"
#include "programs/VeskGLGpuProgram.h"
#include "textures/VeskGLTexture.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <functional>
#include <limits>

using namespace Vesk;
using VeskTest::Engine;

namespace {

// Fixture for the tests that go through the host's interface. It holds the same render system
// twice: rs is the base-class pointer the operations are called on, while glrs() gives the
// plug-in's class for what the base does not offer. The tests ask glGetError themselves after each
// step, so an error is tied to the step that raised it.
class Slots : public VeskTest::GLTest
{
protected:
    Slots()
        : GLTest("GLRenderSystemSlotsTests.log",
                 VeskTest::GLBringUp().window("main", 32, 32).noErrorCheckAtEnd().removingTexturesAtEnd())
    {
    }

    // Through the host's interface, never the plug-in's class.
    RenderSystem* rs = 0;

    // Needs e.rs and win to exist already. The window is made the current target here, so a test
    // may add viewports and open frames without choosing a target first.
    void prepare() override
    {
        rs = e.rs;
        rs->_setRenderTarget(win);
    }

    // The name matters to the caller: the table's by-name row finds its texture as "b" through the
    // name given here.
    TexturePtr texture(const String& name)
    {
        return TextureManager::getSingleton().createManual(name, "General", TEX_TYPE_2D, 4, 4, 0, PF_BYTE_RGBA,
                                                           TU_STATIC_WRITE_ONLY);
    }
};

// Starts from 0 because glGetIntegerv leaves the variable alone when GL rejects the name; the
// caller then gets 0 and the error waits for the next glGetError.
GLint integer(GLenum name)
{
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// GL_TEXTURE_BINDING_2D answers for the active unit, so the unit is switched first. Unit 0 is
// active afterwards, whichever was active before the call.
GLuint bound2D(size_t unit)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    const GLuint name = static_cast<GLuint>(integer(GL_TEXTURE_BINDING_2D));
    glActiveTexture(GL_TEXTURE0);
    return name;
}

// The cast is unchecked: t must be non-null and made by the GL texture manager.
GLuint nameOf(const TexturePtr& t) { return static_cast<GLTexture*>(t.get())->getGLTextureName(); }

// A result of 0 means that no program object is bound to the target, only GL's default one.
GLint arbBinding(GLenum target)
{
    GLint id = 0;
    glGetProgramivARB(target, GL_PROGRAM_BINDING_ARB, &id);
    return id;
}

/// Whether GL has an ARB program of the target enabled or bound.
bool arbInGL(GLenum target) { return glIsEnabled(target) || arbBinding(target) != 0; }

}

// Runs a table of operations in order on one window and one GL state. Rows build on those above
// them: the second expects the translation left by the first, and the target iterator expects
// exactly the windows made so far. Moving or adding a row can therefore change what a later one
// finds.
TEST_F(Slots, EachSlotThroughTheHostInterfaceHasItsEffect)
{
    TexturePtr a = texture("a"), b = texture("b");
    Matrix4 moved;
    moved.makeTrans(Vector3(3, 4, 5));
    // The identity comes second, so a translation read back from GL can only have come from the
    // first matrix.
    const Matrix4 matrices[2] = {moved, Matrix4::IDENTITY};
    Camera camera("camera"), other("other");
    // Two viewports with different cameras let the camera row show both sides: the viewport of the
    // removed camera is cleared and the other keeps its own.
    Viewport* seesCamera = win->addViewport(0);
    Viewport* seesOther = win->addViewport(1);
    seesCamera->setCamera(&camera);
    seesOther->setCamera(&other);

    // Each row acts in call and reads the effect back in check. The lambdas capture by reference,
    // so they share the textures, cameras and viewports above.
    const struct
    {
        const char* slot;
        std::function<void()> call;
        std::function<void()> check;
    } rows[] = {
        {"_setWorldMatrices: the first matrix is the world",
         [&] { rs->_setWorldMatrices(matrices, 2); },
         [&] {
             // GL returns matrices column by column, so the translation sits in elements 12, 13
             // and 14. The model-view matrix also includes the view, which has to add no
             // translation for these numbers to hold.
             GLfloat m[16];
             glGetFloatv(GL_MODELVIEW_MATRIX, m);
             EXPECT_FLOAT_EQ(m[12], 3);
             EXPECT_FLOAT_EQ(m[13], 4);
             EXPECT_FLOAT_EQ(m[14], 5);
         }},
        {"_setWorldMatrices with none leaves the world",
         [&] { rs->_setWorldMatrices(matrices, 0); },
         [&] {
             // The 3 is left over from the row before; a count of 0 that loaded an identity would
             // give 0 here.
             GLfloat m[16];
             glGetFloatv(GL_MODELVIEW_MATRIX, m);
             EXPECT_FLOAT_EQ(m[12], 3);
         }},
        {"_setTexture by name binds the named texture",
         [&] { rs->_setTexture(1, true, String("b")); },
         [&] {
             EXPECT_EQ(bound2D(1), nameOf(b));
             // The GL_TEXTURE_2D enable belongs to a unit, so unit 1 has to be active for the
             // question and unit 0 is put back after it.
             glActiveTexture(GL_TEXTURE1);
             EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
             glActiveTexture(GL_TEXTURE0);
         }},
        {"_setVertexTexture binds on the shared unit",
         [&] { rs->_setVertexTexture(2, a); },
         [&] { EXPECT_EQ(bound2D(2), nameOf(a)); }},
        {"_pauseFrame ends the frame",
         [&] {
             // The scissor test serves as the sign of an open frame: on after _beginFrame, off
             // once paused, on again after resuming. The paused state ends with _resumeFrame, so
             // it has to be checked inside call.
             rs->_setViewport(seesCamera);
             rs->_beginFrame();
             RenderSystemContext* paused = rs->_pauseFrame();
             EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
             rs->_resumeFrame(paused);
         },
         [&] {
             EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "_resumeFrame began it again";
             // Closes the frame that _resumeFrame opened, so the following rows run outside a
             // frame.
             rs->_endFrame();
         }},
        {"convertColourValue packs as GL takes vertex colours (red in the low byte)",
         [] {},
         [&] {
             // Worked through: red 1.0 is FF in the low byte, green 0.5 is 127.5 rounded to 80,
             // blue is 00, and alpha 0.25 is 63.75 rounded to 40 in the top byte, giving
             // 0x400080FF.
             uint32 packed = 0;
             rs->convertColourValue(ColourValue(1.0f, 0.5f, 0.0f, 0.25f), &packed);
             EXPECT_EQ(packed, 0x400080FFu);
             EXPECT_EQ(rs->getColourVertexElementType(), VET_COLOUR_ABGR);
             // NaN becomes 0 and infinities the ends of the range, as the image conversions make them.
             const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
             // Only green is positive infinity, so only the second byte is FF; the NaN channels
             // and the negative infinity give 00.
             rs->convertColourValue(ColourValue(nan, inf, -inf, -nan), &packed);
             EXPECT_EQ(packed, 0x0000FF00u);
         }},
        {"setVertexDeclaration and setVertexBufferBinding leave GL alone",
         [&] {
             rs->setVertexDeclaration(0);
             rs->setVertexBufferBinding(0);
         },
         [&] { EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0); }},
        {"_notifyCameraRemoved clears the viewports showing it",
         [&] { rs->_notifyCameraRemoved(&camera); },
         [&] {
             EXPECT_EQ(seesCamera->getCamera(), nullptr);
             EXPECT_EQ(seesOther->getCamera(), &other);
         }},
        {"getRenderTargetIterator walks the targets by name",
         [&] { e.root->createRenderWindow("second", 16, 16, false); },
         [&] {
             StringVector names;
             // Key and value are both peeked before getNext, which moves the iterator on; peeking
             // after it would compare the following entry or run off the end.
             RenderSystem::RenderTargetIterator it = rs->getRenderTargetIterator();
             while (it.hasMoreElements())
             {
                 EXPECT_EQ(it.peekNextValue()->getName(), it.peekNextKey());
                 names.push_back(it.getNext()->getName());
             }
             EXPECT_EQ(names, (StringVector{"main", "second"}));
         }},
        {"_initRenderTargets starts the statistics again",
         [&] {
             // Draws a frame first, so the count is above 0 and the 0 in check can only come from
             // the reset.
             win->update(false);
             EXPECT_GT(win->getFrameCount(), 0u);
             rs->_initRenderTargets();
         },
         [&] { EXPECT_EQ(win->getFrameCount(), 0u); }},
        {"the geometry counts and the driver version are the host's",
         [&] { rs->_beginGeometryCount(); },
         [&] {
             // Nothing is drawn between _beginGeometryCount and these reads, so all three counts
             // must be 0.
             EXPECT_EQ(rs->_getFaceCount(), 0u);
             EXPECT_EQ(rs->_getBatchCount(), 0u);
             EXPECT_EQ(rs->_getVertexCount(), 0u);
             EXPECT_GE(rs->getDriverVersion().major, 1);
             EXPECT_TRUE(rs->getRenderSystemEvents().empty()) << "GL fires no device events";
         }},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.slot);
        r.call();
        r.check();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Brings the engine up twice, because custom capabilities have to be in place before a bring-up.
// The first round, with a probe window, serves to get the driver's real capabilities; the second
// runs on a copy with one flag removed.
TEST(SlotsWithCustomCapabilities, VertexTexturesNeedTheCapability)
{
    // Capabilities without vertex texture fetch: the slot refuses instead of binding.
    Engine e("GLRenderSystemSlotsTests-novtf.log");
    RenderSystem* rs = e.rs;
    rs->_initialise(false, "x");
    rs->_createRenderWindow("probe", 16, 16, false);
    // A copy by value, so clearing the flag leaves the render system's own record as it is.
    RenderSystemCapabilities caps = *rs->getCapabilities();
    caps.unsetCapability(CAP_VERTEX_TEXTURE_FETCH);
    rs->shutdown();
    rs->useCustomRenderSystemCapabilities(&caps);
    rs->_initialise(false, "x");
    rs->_createRenderWindow("novtf", 16, 16, false);
    try
    {
        rs->_setVertexTexture(0, TexturePtr());
        ADD_FAILURE() << "no exception";
    }
    catch (const InvalidParametersException& ex)
    {
        // The source tells this refusal from an InvalidParametersException raised somewhere else.
        EXPECT_EQ(ex.getSource(), "RenderSystem::_setVertexTexture");
    }
    rs->shutdown();
    // Takes back the pointer to the local caps. The engine was declared before caps and so is
    // destroyed after it, when the pointer would dangle.
    rs->useCustomRenderSystemCapabilities(0);
}

// Takes each kind of program through both ways of going, ten rounds in all. A round binds the
// program and its parameters, lets it go while bound, and then expects the render system's record
// and GL to have dropped it.
TEST_F(Slots, AProgramThatGoesWhileBoundLeavesItsStage)
{
    const String group = ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    // Returns a maker that runs later, in the loop. The inner lambda copies what it captures,
    // since the arguments of this call are gone by then; the copied source pointers stay good
    // because they point to string literals.
    auto assembly = [group](const char* source, GpuProgramType stage, const char* syntax) {
        return [=](const String& name) {
            return GpuProgramManager::getSingleton().createProgramFromString(name, group, source, stage, syntax);
        };
    };
    // The program comes back with its source set but not loaded; the loop calls load() for all
    // kinds alike.
    auto glsl = [group](const char* source, GpuProgramType stage) {
        return [=](const String& name) -> GpuProgramPtr {
            HighLevelGpuProgramPtr p =
                HighLevelGpuProgramManager::getSingleton().createProgram(name, group, "glsl", stage);
            p->setSource(source);
            return p;
        };
    };
    const struct
    {
        const char* kind;
        GpuProgramType stage;
        std::function<GpuProgramPtr(const String&)> make;
        // Whether GL has a program of the kind on for the stage.
        std::function<bool()> inGL;
    } kinds[] = {
        {"ARB vertex", GPT_VERTEX_PROGRAM,
         assembly("!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n", GPT_VERTEX_PROGRAM, "arbvp1"),
         [] { return arbInGL(GL_VERTEX_PROGRAM_ARB); }},
        {"ARB fragment", GPT_FRAGMENT_PROGRAM,
         assembly("!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", GPT_FRAGMENT_PROGRAM, "arbfp1"),
         [] { return arbInGL(GL_FRAGMENT_PROGRAM_ARB); }},
        {"PS 1.4 as an ATI fragment shader", GPT_FRAGMENT_PROGRAM,
         assembly("ps.1.4\nmov r0, v0\n", GPT_FRAGMENT_PROGRAM, "ps_1_4"),
         [] { return glIsEnabled(GL_FRAGMENT_SHADER_ATI) != GL_FALSE; }},
        {"GLSL vertex shader", GPT_VERTEX_PROGRAM, glsl("void main() { gl_Position = gl_Vertex; }\n", GPT_VERTEX_PROGRAM),
         [] { return integer(GL_CURRENT_PROGRAM) != 0; }},
        // The geometry stage outlives the frame's end: its next bind reaches what was bound.
        {"geometry program no class serves", GPT_GEOMETRY_PROGRAM,
         assembly("", GPT_GEOMETRY_PROGRAM, "no_such_syntax"), [] { return false; }},
    };
    // Unloading leaves the object alive with its manager. Destroying takes it out of the manager
    // and then drops the test's own reference, which leaves p null for the rest of the round.
    const struct
    {
        const char* how;
        std::function<void(GpuProgramPtr&)> go;
    } ways[] = {
        {"unloaded", [](GpuProgramPtr& p) { p->unload(); }},
        {"destroyed",
         [](GpuProgramPtr& p) {
             p->getCreator()->remove(p);
             p.reset();
         }},
    };
    int made = 0;
    for (const auto& k : kinds)
        for (const auto& w : ways)
        {
            SCOPED_TRACE(String(k.kind) + ", " + w.how);
            // The counter gives each round a new name, as an unloaded program keeps its own name
            // in the manager until the round ends.
            GpuProgramPtr p = k.make("going" + std::to_string(++made));
            p->load();
            // The delegate is what gets bound, which for a high-level program need not be the
            // object p points to.
            rs->bindGpuProgram(p->_getBindingDelegate());
            rs->bindGpuProgramParameters(k.stage, p->createParameters(), GPV_ALL);
            ASSERT_TRUE(rs->isGpuProgramBound(k.stage));
            // The geometry entry's inGL is a constant false, so the stage is let through by name;
            // only the render system's own record can be checked for it.
            EXPECT_TRUE(k.inGL() || k.stage == GPT_GEOMETRY_PROGRAM);

            w.go(p);
            EXPECT_EQ(glrs()->_getBoundProgram(k.stage), nullptr);
            EXPECT_FALSE(rs->isGpuProgramBound(k.stage));
            EXPECT_EQ(rs->getActiveGpuProgramParameters(k.stage), nullptr);
            EXPECT_FALSE(k.inGL());
            EXPECT_NO_THROW(glrs()->_getStateCache().checkProgramState());
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

            // Neither the frame's end nor the next program of the stage finds the one that went.
            rs->_endFrame();
            GpuProgramPtr next = k.make("next" + std::to_string(made));
            next->load();
            rs->bindGpuProgram(next->_getBindingDelegate());
            rs->unbindGpuProgram(k.stage);
            next->getCreator()->remove(next);
            // Null after the destroying way. After unloading, the program is still registered and
            // is removed here, once another program has been through the stage.
            if (p)
                p->getCreator()->remove(p);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
}
