// Render to vertex buffer without a GL context: the GL names of outputs and primitives,
// the capability from either transform-feedback path, the EXT entry points behind the
// core names, the system-memory managers' refusal, and the host's material lookup.

// gtest first: the GL headers pull in X11's macros (None), which break its templates.
#include <gtest/gtest.h>

#include "VeskDriverSeam.h"

#include "VeskDefaultHardwareBufferManager.h"
#include "VeskException.h"
#include "core/VeskGLCapabilities.h"
#include "buffers/VeskGLDefaultHardwareBufferManager.h"
#include "core/VeskGLEntryPoints.h"
#include "buffers/VeskGLRenderToVertexBuffer.h"
#include "VeskMaterial.h"
#include "VeskRenderToVertexBuffer.h"

using namespace Vesk;

namespace {

// Holds copies of what a thrown Exception reported, so a test can compare the fields after the
// handler has ended and the exception object is gone. The number is -1 when nothing was thrown.
struct Raised
{
    int number = -1;
    String description, source;
    int getNumber() const { return number; }
    const String& getDescription() const { return description; }
    const String& getSource() const { return source; }
};

// Runs f and copies the exception out of the handler. Only Exception and types derived from it are
// caught; anything else travels on to gtest and fails the test there. If f returns normally, the
// failure is recorded without leaving the test, and the default Raised lets the caller's
// comparisons run.
template <typename F>
Raised caught(F f)
{
    try
    {
        f();
    }
    catch (const Exception& e)
    {
        return Raised{e.getNumber(), e.getDescription(), e.getSource()};
    }
    ADD_FAILURE() << "no exception";
    return Raised();
}

TEST(RenderToVertexBufferNames, SemanticsToNVAttributesAndGLSLOutputs)
{
    struct Row
    {
        VertexElementSemantic semantic;
        unsigned short index;
        GLint attribute;
        const char* varying;
    };
    // The three texture coordinate rows expect one and the same attribute, since getGLSemanticType
    // takes the semantic alone. The index shows up only in the varying name, and 12 checks that
    // two digits are written out.
    const Row rows[] = {
        {VES_POSITION, 0, 0x1203, "gl_Position"},
        {VES_DIFFUSE, 0, 0x8577, "gl_FrontColor"},
        {VES_SPECULAR, 0, 0x852D, "gl_FrontSecondaryColor"},
        {VES_TEXTURE_COORDINATES, 0, 0x8C79, "gl_TexCoord[0]"},
        {VES_TEXTURE_COORDINATES, 2, 0x8C79, "gl_TexCoord[2]"},
        {VES_TEXTURE_COORDINATES, 12, 0x8C79, "gl_TexCoord[12]"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.varying);
        EXPECT_EQ(GLRenderToVertexBuffer::getGLSemanticType(r.semantic), r.attribute);
        EXPECT_EQ(GLRenderToVertexBuffer::getSemanticVaryingName(r.semantic, r.index), r.varying);
    }

    // These semantics have no output on either path. Both functions raise the same description, so
    // the source is what tells which of the two refused.
    for (VertexElementSemantic s : {VES_BLEND_WEIGHTS, VES_BLEND_INDICES, VES_NORMAL, VES_BINORMAL, VES_TANGENT})
    {
        Raised a = caught([&] { GLRenderToVertexBuffer::getGLSemanticType(s); });
        EXPECT_EQ(a.getNumber(), Exception::ERR_RENDERINGAPI_ERROR);
        EXPECT_EQ(a.getDescription(), "Unsupported vertex element sematic in render to vertex buffer");
        EXPECT_EQ(a.getSource(), "VeskGLRenderToVertexBuffer::getGLSemanticType");
        Raised v = caught([&] { GLRenderToVertexBuffer::getSemanticVaryingName(s, 0); });
        EXPECT_EQ(v.getDescription(), "Unsupported vertex element sematic in render to vertex buffer");
        EXPECT_EQ(v.getSource(), "VeskGLRenderToVertexBuffer::getSemanticVaryingName");
    }
}

TEST(RenderToVertexBufferNames, OnlyListsOfPointsLinesAndTrianglesAreRecorded)
{
    struct Row
    {
        RenderOperation::OperationType type;
        GLenum primitive;
        unsigned int vertices;
    };
    // The vertex count is what one recorded primitive takes up: three triangles recorded as a list
    // are 3 * 3 = 9 vertices.
    const Row rows[] = {{RenderOperation::OT_POINT_LIST, GL_POINTS, 1},
                        {RenderOperation::OT_LINE_LIST, GL_LINES, 2},
                        {RenderOperation::OT_TRIANGLE_LIST, GL_TRIANGLES, 3}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(GLRenderToVertexBuffer::getR2VBPrimitiveType(r.type), r.primitive);
        EXPECT_EQ(GLRenderToVertexBuffer::getVertexCountPerPrimitive(r.type), r.vertices);
    }
    // Strips and fans share vertices between neighbouring primitives, so they have no fixed count
    // per primitive and are refused by the type lookup.
    for (RenderOperation::OperationType t : {RenderOperation::OT_LINE_STRIP, RenderOperation::OT_TRIANGLE_STRIP,
                                             RenderOperation::OT_TRIANGLE_FAN})
    {
        Raised e = caught([&] { GLRenderToVertexBuffer::getR2VBPrimitiveType(t); });
        EXPECT_EQ(e.getNumber(), Exception::ERR_INVALIDPARAMS);
        EXPECT_EQ(e.getDescription(),
                  "GL RenderToVertexBuffercan only output point lists, line lists, or triangle lists");
        EXPECT_EQ(e.getSource(), "VeskGLRenderToVertexBuffer::getR2VBPrimitiveType");
    }
}

TEST(RenderToVertexBufferCapability, EitherTransformFeedbackPathWithGLSL)
{
    struct Row
    {
        const char* driver;
        bool gl20, gl30, ext, nv, expected;
    };
    // The expected value is gl20 && (gl30 || ext || nv). The first row has GLSL but nothing to
    // record with, the last has both extensions but no GLSL, so each half of the condition is
    // tested alone.
    const Row rows[] = {
        {"GL 2.0 alone", true, false, false, false, false},
        {"GL 2.0 + NV", true, false, false, true, true},
        {"GL 2.0 + EXT", true, false, true, false, true},
        {"GL 3.0", true, true, false, false, true},
        {"GL 3.0 + EXT + NV", true, true, true, true, true},
        // No GLSL, so no programs for the core path and (as before) none for NV either.
        {"GL 1.5 + NV + EXT", false, false, true, true, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.driver);
        // New facts for each row, so that no flag carries over from the row before.
        GLDriverFacts f;
        f.renderSystemName = "OpenGL Rendering Subsystem";
        // The same base for every row; only the four flags set from the row below may change the
        // outcome.
        f.GL_1_3 = f.GL_1_4 = f.GL_1_5 = true;
        f.ARB_vertex_buffer_object = true;
        f.GL_2_0 = r.gl20;
        f.GL_3_0 = r.gl30;
        f.EXT_transform_feedback = r.ext;
        f.NV_transform_feedback = r.nv;
        RenderSystemCapabilities caps;
        fillGLCapabilities(f, caps);
        EXPECT_EQ(caps.hasCapability(CAP_HWRENDER_TO_VERTEX_BUFFER), r.expected);
    }
}

// Empty functions that are only compared by address, not called. GLAPIENTRY must stay: on Windows
// it sets the calling convention, and without it the addresses would not match the GL pointer
// types.
void GLAPIENTRY extBegin(GLenum) {}
void GLAPIENTRY extEnd() {}
void GLAPIENTRY extBindBase(GLenum, GLuint, GLuint) {}

TEST(RenderToVertexBufferEntryPoints, TheEXTCallsStandBehindTheCoreNames)
{
    VeskTest::DriverSeam seam;
    // The core pointers start null and the EXT ones at the stubs, so a core pointer that equals a
    // stub afterwards can only have been filled by the call under test.
    seam.set(__glewBeginTransformFeedback, nullptr);
    seam.set(__glewEndTransformFeedback, nullptr);
    seam.set(__glewBindBufferBase, nullptr);
    seam.set(__glewBeginTransformFeedbackEXT, &extBegin);
    seam.set(__glewEndTransformFeedbackEXT, &extEnd);
    seam.set(__glewBindBufferBaseEXT, &extBindBase);
    // A missing EXT call leaves the core one as it was.
    seam.set(__glewTransformFeedbackVaryingsEXT, nullptr);
    // Read just before the call, whatever it holds, because the test claims only that the value
    // does not change.
    PFNGLTRANSFORMFEEDBACKVARYINGSPROC coreVaryings = __glewTransformFeedbackVaryings;

    useEXTTransformFeedbackEntryPoints();
    // Core and EXT pointers have separately declared types; as void* both sides have one type that
    // gtest can compare and print.
    EXPECT_EQ(reinterpret_cast<void*>(__glewBeginTransformFeedback), reinterpret_cast<void*>(&extBegin));
    EXPECT_EQ(reinterpret_cast<void*>(__glewEndTransformFeedback), reinterpret_cast<void*>(&extEnd));
    EXPECT_EQ(reinterpret_cast<void*>(__glewBindBufferBase), reinterpret_cast<void*>(&extBindBase));
    EXPECT_EQ(__glewTransformFeedbackVaryings, coreVaryings);
}

TEST(RenderToVertexBufferManagers, SystemMemoryCannotRecord)
{
    GLDefaultHardwareBufferManagerBase gl;
    Raised e = caught([&] { gl.createRenderToVertexBuffer(); });
    EXPECT_EQ(e.getNumber(), Exception::ERR_RENDERINGAPI_ERROR);
    EXPECT_EQ(e.getDescription(), "Cannot create RenderToVertexBuffer in GLDefaultHardwareBufferManagerBase");
    EXPECT_EQ(e.getSource(), "GLDefaultHardwareBufferManagerBase::createRenderToVertexBuffer");

    // The host's singleton forwards to the implementation it was given.
    DefaultHardwareBufferManager host;
    // The call goes through the base class's singleton, so host must be constructed first. The
    // source expected below names the Base class, which shows that the refusal comes from the
    // implementation behind the host and not from the host itself.
    Raised h = caught([&] { HardwareBufferManager::getSingleton().createRenderToVertexBuffer(); });
    EXPECT_EQ(h.getDescription(), "Cannot create RenderToVertexBuffer in DefaultHardwareBufferManagerBase");
    EXPECT_EQ(h.getSource(), "DefaultHardwareBufferManagerBase::createRenderToVertexBuffer");
}

TEST(RenderToVertexBufferMaterial, TechniquesAndPassesByIndex)
{
    Material m("particles");
    // Nothing to choose from.
    EXPECT_EQ(m.getBestTechnique(), nullptr);

    // The test holds plain pointers to the technique and its passes and never deletes them; they
    // are used only while m is alive.
    Technique* t = m.createTechnique();
    Pass* p0 = t->createPass();
    Pass* p1 = t->createPass();
    // Passes keep the order of their creation and are numbered from 0.
    EXPECT_EQ(t->getPass(0), p0);
    EXPECT_EQ(t->getPass(1), p1);
    EXPECT_EQ(p1->getIndex(), 1);
    // Passes without programs run the fixed pipeline and are always supported.
    EXPECT_EQ(m.getBestTechnique(), t);
    // A pass without a vertex program answers the parameter query with null instead of raising, so
    // callers must check before they use the pointer.
    EXPECT_FALSE(p0->hasVertexProgram());
    EXPECT_EQ(p0->getVertexProgramParameters(), nullptr);

    // Two passes make 0 and 1 valid, so 2 is the first index out of range. The message carries
    // both the index and the count.
    Raised e = caught([&] { t->getPass(2); });
    EXPECT_EQ(e.getNumber(), Exception::ERR_INVALIDPARAMS);
    EXPECT_EQ(e.getDescription(), "Pass index 2 out of range (2 passes)");
    Raised g = caught([&] { m.getTechnique(1); });
    EXPECT_EQ(g.getDescription(), "Technique index 1 out of range (1 techniques)");
    // The pass has no vertex program and the pointer is null; the call must raise and not be
    // silently ignored.
    Raised s = caught([&] { p0->setGpuProgramParameters(GPT_VERTEX_PROGRAM, GpuProgramParametersSharedPtr()); });
    EXPECT_EQ(s.getNumber(), Exception::ERR_INVALIDPARAMS);
}

}
