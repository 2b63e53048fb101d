// Render to vertex buffer on the real driver (GL 3.0 transform feedback) and, through
// the driver seam, on the NV path Mesa lacks: the recorded attributes and calls, the
// alternating buffers, the GL errors reported, and a draw that throws inside the capture.

#include "VeskGLTestFixture.h"

#include "VeskDriverSeam.h"

#include "VeskException.h"
#include "programs/VeskGLGpuProgram.h"
#include "buffers/VeskGLHardwareVertexBuffer.h"
#include "core/VeskGLRenderSystem.h"
#include "buffers/VeskGLRenderToVertexBuffer.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskHardwareBufferManager.h"
#include "VeskRenderToVertexBuffer.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskSceneManager.h"
#include "VeskViewport.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <memory>
#include <sstream>

using namespace Vesk;

namespace {

/// Points given by position, in a GL vertex buffer.
struct PointSource : Renderable
{
    // Owned here and only lent out as a raw pointer by getRenderOperation, so a source has to
    // outlive every update that draws it.
    std::unique_ptr<VertexData> data{new VertexData()};
    RenderOperation::OperationType type;

    explicit PointSource(const std::vector<float>& xyz,
                         RenderOperation::OperationType t = RenderOperation::OT_POINT_LIST)
        : type(t)
    {
        data->vertexDeclaration->addElement(0, 0, VET_FLOAT3, VES_POSITION);
        // A vertex is three floats, 12 bytes, so nine floats make three vertices and 36 bytes. The
        // list must hold whole triples, because the buffer is sized from size() / 3 while the
        // write below copies every float.
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            12, xyz.size() / 3, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        vb->writeData(0, xyz.size() * sizeof(float), xyz.data());
        data->vertexBufferBinding->setBinding(0, vb);
        data->vertexCount = xyz.size() / 3;
    }

    void getRenderOperation(RenderOperation& op) override
    {
        op.vertexData = data.get();
        op.operationType = type;
        op.useIndexes = false;
        op.indexData = 0;
    }
};

// The uppercase flag changes only the digits, since the prefix is written as plain text: 35980
// becomes "0x8C8C". The expected call strings in the tests are spelled the same way.
String hex(unsigned v)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

/// What the NV entry points were asked, in order.
struct NVRecord
{
    // One string per entry point call, arguments included, so a test can compare both the order
    // and the values with a single vector comparison.
    std::vector<String> calls;
    // Holds three values per attribute when recordAttribs filled it, but one location per output
    // when recordVaryings did.
    std::vector<GLint> attribs;
    bool discardOnAtBegin = false;
    // Makes recordAttribs leave a real GL error behind. Assigning a fresh NVRecord switches it off
    // again, so it has to be set after such a reset.
    bool raiseErrorInAttribs = false;
};
// GL entry points are plain functions with no user argument, so the recorders reach the current
// test's record through this pointer. They do not check it for null: prepare() must have run
// before one of them is called.
NVRecord* gRecord = 0;

// Each attribute takes three GLints, hence 3 * count values: two attributes give six. They are
// copied because the array belongs to the caller and need not survive the call.
void GLAPIENTRY recordAttribs(GLuint count, const GLint* attribs, GLenum mode)
{
    gRecord->calls.push_back("TransformFeedbackAttribsNV " + std::to_string(count) + " " + hex(mode));
    gRecord->attribs.assign(attribs, attribs + 3 * count);
    // Raised after the call has been logged, so a test still sees this call as the last one before
    // the update stopped.
    if (gRecord->raiseErrorInAttribs)
        glEnable(0xFFFF); // GL_INVALID_ENUM, as a driver would for an attribute it does not know
}
// The GL buffer name goes into the string, which lets a test tell which of the two output buffers
// was bound by comparing with nameOf().
void GLAPIENTRY recordBindOffset(GLenum target, GLuint index, GLuint buffer, GLintptr offset)
{
    gRecord->calls.push_back("BindBufferOffsetNV " + hex(target) + " " + std::to_string(index) + " buffer" +
                             std::to_string(buffer) + " " + std::to_string(offset));
}
void GLAPIENTRY recordBegin(GLenum primitive)
{
    // The discard state has to be sampled here, at the moment of the call; after the update it
    // could no longer be told what it was when capture began.
    gRecord->discardOnAtBegin = glIsEnabled(GL_RASTERIZER_DISCARD) != 0;
    gRecord->calls.push_back("BeginTransformFeedbackNV " + hex(primitive));
}
GLint GLAPIENTRY recordVaryingLocation(GLuint, const GLchar* name)
{
    gRecord->calls.push_back(String("GetVaryingLocationNV ") + name);
    // This driver's program writes everything but the secondary colour, at made-up locations.
    const String n = name;
    // The location is 10 plus the length of the name, so different outputs can be told apart:
    // gl_Position has 11 characters and gets 21. The -1 stands for an output that the program does
    // not have.
    return n == "gl_FrontSecondaryColor" ? -1 : static_cast<GLint>(10 + n.size());
}
void GLAPIENTRY recordVaryings(GLuint, GLsizei count, const GLint* locations, GLenum mode)
{
    gRecord->calls.push_back("TransformFeedbackVaryingsNV " + std::to_string(count) + " " + hex(mode));
    gRecord->attribs.assign(locations, locations + count);
}
void GLAPIENTRY recordEnd() { gRecord->calls.push_back("EndTransformFeedbackNV"); }
// Installed in place of a real entry point that the draw goes through, so the exception comes from
// between the begin and the end of a capture.
void GLAPIENTRY throwingClientActiveTexture(GLenum)
{
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "the draw failed", "test");
}

// Shared set-up for all the tests: a small window, a scene manager, a one-pass material and a call
// record. Google Test builds a new fixture object for each test, so neither recorded calls nor
// pass programs carry over through these members.
class RenderToVertexBuffer_ : public VeskTest::GLTest
{
protected:
    RenderToVertexBuffer_()
        : GLTest("GLRenderToVertexBufferTests.log", VeskTest::GLBringUp().window("r2vb", 32, 32).borderless().withViewport())
    {
    }

    std::unique_ptr<SceneManager> sm;
    MaterialPtr material{new Material("r2vb")};
    // Tests clear it by assigning a new NVRecord, which keeps its address, so gRecord stays valid
    // across such resets.
    NVRecord record;

    // Creates the single technique and pass that pass() looks up by index, and connects the
    // recorders to this fixture's record.
    void prepare() override
    {
        sm.reset(new SceneManager("r2vb"));
        material->createTechnique()->createPass();
        gRecord = &record;
    }

    void TearDown() override
    {
        GLTest::TearDown();
        // The record dies with the fixture object, so the global pointer is cleared before that
        // happens and after the base class has finished its own tear-down.
        gRecord = 0;
    }

    Pass* pass() { return material->getTechnique(0)->getPass(0); }

    /// The NV extension, its calls recorded (Mesa has no NV transform feedback).
    void simulateNV(VeskTest::DriverSeam& seam)
    {
        // The replacements last as long as the caller's seam, which therefore has to stay in scope
        // for the updates as well. Call this before make(), because the capture path is settled
        // when the object is created.
        seam.enable(__GLEW_NV_transform_feedback);
        seam.set(__glewTransformFeedbackAttribsNV, &recordAttribs);
        seam.set(__glewBindBufferOffsetNV, &recordBindOffset);
        seam.set(__glewBeginTransformFeedbackNV, &recordBegin);
        seam.set(__glewEndTransformFeedbackNV, &recordEnd);
    }

    // Every object starts with room for eight vertices and the fixture's material. The caller
    // still has to declare the output elements and set a source before the first update.
    std::shared_ptr<GLRenderToVertexBuffer> make(RenderOperation::OperationType type = RenderOperation::OT_POINT_LIST)
    {
        std::shared_ptr<GLRenderToVertexBuffer> r2vb = std::dynamic_pointer_cast<GLRenderToVertexBuffer>(
            HardwareBufferManager::getSingleton().createRenderToVertexBuffer());
        EXPECT_TRUE(r2vb);
        r2vb->setOperationType(type);
        r2vb->setRenderToBufferMaterial(material);
        r2vb->setMaxVertexCount(8);
        return r2vb;
    }

    /// Records positions (four floats) of what the source draws.
    std::shared_ptr<GLRenderToVertexBuffer> positionsOf(Renderable& source)
    {
        // One FLOAT4 element makes an output vertex of 16 bytes, the figure behind the buffer
        // sizes and float counts expected from objects made here.
        auto r2vb = make();
        r2vb->getVertexDeclaration()->addElement(0, 0, VET_FLOAT4, VES_POSITION);
        r2vb->setSourceRenderable(&source);
        return r2vb;
    }

    /// An update whose draw throws leaves no capture running, and the next one starts from the source.
    void expectAThrowingDrawEndsTheCapture(GLRenderToVertexBuffer& r2vb)
    {
        {
            // The inner scope ends the seam before the second update below, which needs the real
            // entry point back in order to succeed.
            VeskTest::DriverSeam failingDraw;
            failingDraw.set(__glewClientActiveTextureARB, &throwingClientActiveTexture);
            EXPECT_THROW(r2vb.update(sm.get()), RenderingAPIException);
        }
        // The capture must be closed even though the exception left the draw early; otherwise
        // later GL work would run with transform feedback or rasterizer discard still on. The
        // pending reset then makes the next update begin with buffer 0 again.
        EXPECT_FALSE(captureActive());
        EXPECT_TRUE(r2vb.isResetRequested());
        r2vb.update(sm.get());
        EXPECT_EQ(r2vb._getFrontBufferIndex(), 0);
    }

    // The downcast is unchecked and relies on the buffer having come from the GL render system
    // this fixture starts. The pointer must not be null, so call it only once an update has
    // created the buffer.
    static GLuint nameOf(const HardwareVertexBufferSharedPtr& vb)
    {
        return static_cast<GLHardwareVertexBuffer*>(vb.get())->getGLBufferName();
    }

    // A parameter that the program refuses fails the test and names the key, but the program is
    // still returned and the test goes on.
    HighLevelGpuProgramPtr glsl(const String& name, GpuProgramType type, const String& source,
                                const NameValuePairList& params = {})
    {
        HighLevelGpuProgramPtr p = HighLevelGpuProgramManager::getSingleton().createProgram(
            name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", type);
        p->setSource(source);
        for (const auto& kv : params)
            EXPECT_TRUE(p->setParameter(kv.first, kv.second)) << kv.first;
        return p;
    }

    /// The floats of the output as the render operation draws them.
    static std::vector<float> output(GLRenderToVertexBuffer& r2vb)
    {
        // The length comes from the render operation's vertex count, not from the buffer's
        // capacity. Three points in a buffer for eight give 3 * 16 / 4 = 12 floats, so the unused
        // tail is never compared.
        RenderOperation op;
        r2vb.getRenderOperation(op);
        const HardwareVertexBufferSharedPtr& vb = op.vertexData->vertexBufferBinding->getBuffer(0);
        std::vector<float> v(op.vertexData->vertexCount * vb->getVertexSize() / sizeof(float));
        vb->readData(0, v.size() * sizeof(float), v.data());
        return v;
    }

    static bool captureActive()
    {
        // Looks for three separate traces of an unfinished capture: a primitives-written query
        // still current, transform feedback still active, or rasterizer discard still on. Both
        // values start at -1, so if GL rejects a query and leaves its value alone, the result is
        // "active" and the test fails instead of passing by accident.
        GLint query = -1;
        glGetQueryiv(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, GL_CURRENT_QUERY, &query);
        GLint active = -1;
        glGetIntegerv(GL_TRANSFORM_FEEDBACK_BUFFER_ACTIVE, &active);
        return query != 0 || active != 0 || glIsEnabled(GL_RASTERIZER_DISCARD);
    }
};

// Capture path selection, checked by changing GLEW's flags before each creation. The core path is
// used on the driver as it is, NV takes precedence as soon as its flag is set, and with none of
// the three flags creation throws.
TEST_F(RenderToVertexBuffer_, TheDriverOffersTheCorePath)
{
    EXPECT_TRUE(e.rs->getCapabilities()->hasCapability(CAP_HWRENDER_TO_VERTEX_BUFFER));
    EXPECT_EQ(make()->getCapturePath(), GLRenderToVertexBuffer::CAPTURE_CORE);
    VeskTest::DriverSeam seam;
    seam.enable(__GLEW_NV_transform_feedback);
    EXPECT_EQ(make()->getCapturePath(), GLRenderToVertexBuffer::CAPTURE_NV);
    // Takes the simulated NV flag away again. Otherwise the object could still be made through NV
    // once the other two flags are off, and no exception would come.
    seam.restore();
    seam.disable(__GLEW_VERSION_3_0);
    seam.disable(__GLEW_EXT_transform_feedback);
    try
    {
        make();
        ADD_FAILURE() << "made without transform feedback";
    }
    catch (const RenderingAPIException& x)
    {
        EXPECT_EQ(x.getSource(), "GLRenderToVertexBuffer::GLRenderToVertexBuffer");
    }
}

// Each row declares output elements, runs one update and compares the array handed to the NV entry
// point with the expected triples. The last part shows that an unsupported semantic is refused.
TEST_F(RenderToVertexBuffer_, NVAttributesOfATableOfDeclarationsInOrder)
{
    struct Element
    {
        VertexElementType type;
        VertexElementSemantic semantic;
        unsigned short index;
    };
    struct Row
    {
        const char* name;
        std::vector<Element> elements;
        // Three numbers per element: the GL name for the semantic, the component count and the
        // index. Two floats of texture set 2 therefore end in 2, 2, while a packed colour counts
        // as one component, not four.
        std::vector<GLint> triples;
    };
    const Row rows[] = {
        {"position", {{VET_FLOAT4, VES_POSITION, 0}}, {0x1203, 4, 0}},
        {"position and packed colour",
         {{VET_FLOAT3, VES_POSITION, 0}, {VET_COLOUR, VES_DIFFUSE, 0}},
         {0x1203, 3, 0, 0x8577, 1, 0}},
        {"colours and texture sets out of order",
         {{VET_FLOAT3, VES_SPECULAR, 0}, {VET_FLOAT2, VES_TEXTURE_COORDINATES, 2}, {VET_FLOAT4, VES_POSITION, 0},
          {VET_FLOAT1, VES_TEXTURE_COORDINATES, 0}, {VET_FLOAT4, VES_DIFFUSE, 0}},
         {0x852D, 3, 0, 0x8C79, 2, 2, 0x1203, 4, 0, 0x8C79, 1, 0, 0x8577, 4, 0}},
    };
    PointSource source({0, 0, 0, 0.5f, 0.5f, 0});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        VeskTest::DriverSeam seam;
        simulateNV(seam);
        // Cleared for each row, since the comparison below is against the complete list of calls.
        record = NVRecord();
        auto r2vb = make();
        // Packs the elements without gaps. In the last row they start at 0, 12, 20, 36 and 40,
        // giving a vertex of 56 bytes and, with room for eight vertices, a buffer of 448 bytes.
        size_t offset = 0;
        for (const Element& el : row.elements)
        {
            r2vb->getVertexDeclaration()->addElement(0, offset, el.type, el.semantic, el.index);
            offset += VertexElement::getTypeSize(el.type);
        }
        r2vb->setSourceRenderable(&source);
        r2vb->update(sm.get());

        // Read after the update, because the output buffer is not created until an update needs
        // it.
        const GLuint name = nameOf(r2vb->_getVertexBuffer(0));
        // The order matters: the attributes are described first, then the buffer is bound, and
        // only then does capture begin.
        const std::vector<String> expected = {
            "TransformFeedbackAttribsNV " + std::to_string(row.elements.size()) + " 0x8C8C",
            "BindBufferOffsetNV 0x8C8E 0 buffer" + std::to_string(name) + " 0", "BeginTransformFeedbackNV 0x0",
            "EndTransformFeedbackNV"};
        EXPECT_EQ(record.calls, expected);
        EXPECT_EQ(record.attribs, row.triples);
        EXPECT_FALSE(record.discardOnAtBegin);
        EXPECT_EQ(r2vb->_getVertexBuffer(0)->getSizeInBytes(), offset * 8);
        EXPECT_FALSE(captureActive());
    }

    // A semantic transform feedback cannot name is refused before anything is recorded.
    VeskTest::DriverSeam seam;
    simulateNV(seam);
    record = NVRecord();
    auto r2vb = make();
    r2vb->getVertexDeclaration()->addElement(0, 0, VET_FLOAT3, VES_POSITION);
    // The position before it is acceptable on its own, so the empty call list below shows that the
    // whole declaration is checked before the driver is told about any of it.
    r2vb->getVertexDeclaration()->addElement(0, 12, VET_FLOAT3, VES_NORMAL);
    r2vb->setSourceRenderable(&source);
    EXPECT_THROW(r2vb->update(sm.get()), RenderingAPIException);
    EXPECT_TRUE(record.calls.empty());
    EXPECT_FALSE(captureActive());
}

TEST_F(RenderToVertexBuffer_, BuffersAlternateFromTheSecondUpdateAndAResetStartsAgain)
{
    VeskTest::DriverSeam seam;
    simulateNV(seam);
    PointSource source({0, 0, 0});
    auto r2vb = positionsOf(source);
    // -1 means that no update has completed yet, so there is no output to draw.
    EXPECT_EQ(r2vb->_getFrontBufferIndex(), -1);

    // The buffer each update writes, and the front index after it.
    const struct
    {
        bool reset;
        // The index flips with each update: 0, 1, 0, 1. The fifth entry asks for a reset, which
        // makes buffer 0 the target, and the sixth flips to 1 as a second update does.
        int front;
    } steps[] = {{false, 0}, {false, 1}, {false, 0}, {false, 1}, {true, 0}, {false, 1}};
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        SCOPED_TRACE("update " + std::to_string(i + 1));
        if (steps[i].reset)
            r2vb->reset();
        record = NVRecord();
        r2vb->update(sm.get());
        const HardwareVertexBufferSharedPtr& front = r2vb->_getVertexBuffer(steps[i].front);
        ASSERT_TRUE(front);
        EXPECT_EQ(r2vb->_getFrontBufferIndex(), steps[i].front);
        // An assertion rather than an expectation, because the next line indexes the list. Entry 1
        // is the bind call, which shows that the buffer written is the one that became the front.
        ASSERT_EQ(record.calls.size(), 4u);
        EXPECT_EQ(record.calls[1], "BindBufferOffsetNV 0x8C8E 0 buffer" + std::to_string(nameOf(front)) + " 0");
        EXPECT_FALSE(r2vb->isResetRequested());

        RenderOperation op;
        r2vb->getRenderOperation(op);
        EXPECT_EQ(op.operationType, RenderOperation::OT_POINT_LIST);
        EXPECT_FALSE(op.useIndexes);
        // Changing the front must replace the binding at source 0; a second binding would mean
        // that the previous buffer was still attached to the output.
        EXPECT_EQ(op.vertexData->vertexBufferBinding->getBufferCount(), 1u);
        EXPECT_EQ(op.vertexData->vertexBufferBinding->getBuffer(0), front);
    }
    // Both buffers exist from the second update on, and stay the same objects.
    EXPECT_NE(nameOf(r2vb->_getVertexBuffer(0)), nameOf(r2vb->_getVertexBuffer(1)));
}

// After the first update the front is 0, and the reallocation restarts at 0 too. Rebinding only
// when the index changes would miss this case and leave the output drawing the old buffer.
TEST_F(RenderToVertexBuffer_, ASizeChangeRebindsTheOutputEvenWhenTheFrontWasAlreadyZero)
{
    VeskTest::DriverSeam seam;
    simulateNV(seam);
    PointSource source({0, 0, 0});
    auto r2vb = positionsOf(source);
    r2vb->update(sm.get());
    ASSERT_EQ(r2vb->_getFrontBufferIndex(), 0);
    // A weak pointer, so that the test does not itself keep the old buffer alive and spoil the
    // expired() check at the end.
    std::weak_ptr<HardwareVertexBuffer> old = r2vb->_getVertexBuffer(0);

    // Going from 8 to 32 vertices of 16 bytes calls for a 512-byte buffer in place of the 128-byte
    // one.
    r2vb->setMaxVertexCount(32);
    r2vb->update(sm.get());
    EXPECT_EQ(r2vb->_getFrontBufferIndex(), 0);
    EXPECT_EQ(r2vb->_getVertexBuffer(0)->getSizeInBytes(), 32u * 16u);
    RenderOperation op;
    r2vb->getRenderOperation(op);
    // The output draws the new buffer; the old one is released, not kept alive by the binding.
    EXPECT_EQ(op.vertexData->vertexBufferBinding->getBuffer(0), r2vb->_getVertexBuffer(0));
    EXPECT_TRUE(old.expired());
}

// GL errors are treated in two ways. One already pending when update() starts is logged and
// dropped, while one raised by setting up the attributes is logged and thrown.
TEST_F(RenderToVertexBuffer_, GLErrorsAreLoggedAndThoseOfTheAttributeSetUpStopTheUpdate)
{
    const String invalidEnum = reinterpret_cast<const char*>(gluErrorString(GL_INVALID_ENUM));
    VeskTest::DriverSeam seam;
    simulateNV(seam);
    PointSource source({0, 0, 0});
    {
        // Left by earlier code: said, and the update goes on.
        auto r2vb = positionsOf(source);
        // Emptied first, so that the message found below can only come from this update.
        e.log->clear();
        glEnable(0xFFFF);
        r2vb->update(sm.get());
        EXPECT_TRUE(e.log->contains("GL Error : " + invalidEnum + " in start of GLRenderToVertexBuffer::update"));
        EXPECT_EQ(r2vb->_getFrontBufferIndex(), 0);
        // The stale error has been consumed, so it cannot be blamed on a later GL call.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // An error from the attribute set-up stops the update before transform feedback begins.
    record = NVRecord();
    // Has to follow the reset above, which would set the flag back to false.
    record.raiseErrorInAttribs = true;
    auto r2vb = positionsOf(source);
    try
    {
        r2vb->update(sm.get());
        ADD_FAILURE() << "no exception";
    }
    catch (const RenderingAPIException& x)
    {
        EXPECT_EQ(x.getDescription(), "GL Error : " + invalidEnum + " in GLRenderToVertexBuffer::bindVerticesOutput");
        EXPECT_EQ(x.getSource(), "VeskGLRenderToVertexBuffer");
    }
    EXPECT_TRUE(e.log->contains("GL Error : " + invalidEnum + " in GLRenderToVertexBuffer::bindVerticesOutput"));
    // Neither the buffer binding nor the begin call was reached, so there was nothing to end.
    EXPECT_EQ(record.calls, std::vector<String>{"TransformFeedbackAttribsNV 1 0x8C8C"});
    EXPECT_FALSE(captureActive());
}

TEST_F(RenderToVertexBuffer_, ADrawThatThrowsEndsTheCapture)
{
    VeskTest::DriverSeam seam;
    simulateNV(seam);
    PointSource source({0, 0, 0});
    auto r2vb = positionsOf(source);
    expectAThrowingDrawEndsTheCapture(*r2vb);
    // Four calls from the update that threw and four from the one that followed. Entries 2 and 3
    // belong to the first, so its capture was ended although the draw between them failed.
    ASSERT_EQ(record.calls.size(), 8u);
    EXPECT_EQ(record.calls[2], "BeginTransformFeedbackNV 0x0");
    EXPECT_EQ(record.calls[3], "EndTransformFeedbackNV");
}

// No NV simulation here, so the object takes the core path. It is tried first with a pass that has
// no program and then with an assembly program; each refusal names what the pass has.
TEST_F(RenderToVertexBuffer_, TheCorePathRefusesSourcesWithoutGLSL)
{
    PointSource source({0, 0, 0});
    auto r2vb = positionsOf(source);
    try
    {
        r2vb->update(sm.get());
        ADD_FAILURE() << "fixed function accepted";
    }
    catch (const RenderingAPIException& x)
    {
        EXPECT_EQ(x.getSource(), "VeskGLRenderToVertexBuffer::bindVerticesOutput");
        EXPECT_NE(x.getDescription().find("needs a GLSL vertex or geometry program; this pass has no program"),
                  String::npos)
            << x.getDescription();
    }

    GpuProgramPtr vp = GpuProgramManager::getSingleton().createProgramFromString(
        "r2vb.vp", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
        "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n", GPT_VERTEX_PROGRAM, "arbvp1");
    pass()->setVertexProgram(vp);
    try
    {
        r2vb->update(sm.get());
        ADD_FAILURE() << "assembly program accepted";
    }
    catch (const RenderingAPIException& x)
    {
        EXPECT_NE(x.getDescription().find("this pass has an assembly program (arbvp1)"), String::npos)
            << x.getDescription();
    }
    // Refused before anything was made or begun.
    EXPECT_FALSE(r2vb->_getVertexBuffer(0));
    EXPECT_EQ(r2vb->_getFrontBufferIndex(), -1);
    EXPECT_FALSE(captureActive());
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

}

namespace {

// Reads a FLOAT3 source on the first update and the recorded FLOAT4 output afterwards. GL fills a
// missing w with 1, so both inputs work, and a step whose w is 0 keeps it at 1.
const char* kStepVS = "#version 120\n"
                      "uniform vec4 step;\n"
                      "void main() { gl_Position = gl_Vertex + step; }\n";

// Each update after the first draws the previous update's output, so the step adds up. After n
// updates a point lies at its start plus n steps: the second point, (1, 2, 3), ends at (2.25,
// -0.5, 8) after five.
TEST_F(RenderToVertexBuffer_, CoreUpdatesMovePointsByTheirStepAndTheBuffersAlternate)
{
    HighLevelGpuProgramPtr vs = glsl("step.vert", GPT_VERTEX_PROGRAM, kStepVS);
    pass()->setVertexProgram(vs);
    pass()->getVertexProgramParameters()->setNamedConstant("step", Vector4(0.25f, -0.5f, 1.0f, 0.0f));

    const std::vector<float> start = {0, 0, 0, 1, 2, 3, -1, 0.5f, 4};
    PointSource source(start);
    auto r2vb = positionsOf(source);

    const int updates = 5;
    for (int n = 1; n <= updates; ++n)
    {
        SCOPED_TRACE("update " + std::to_string(n));
        r2vb->update(sm.get());
        // Updates count from 1 but buffers from 0, so odd updates leave buffer 0 in front and even
        // ones buffer 1.
        EXPECT_EQ(r2vb->_getFrontBufferIndex(), (n - 1) % 2);
        const std::vector<float> out = output(*r2vb);
        ASSERT_EQ(out.size(), 12u);
        // The strides differ: the start list has three floats per point, while the output has four
        // because of w.
        for (size_t p = 0; p < 3; ++p)
        {
            EXPECT_FLOAT_EQ(out[p * 4 + 0], start[p * 3 + 0] + 0.25f * n);
            EXPECT_FLOAT_EQ(out[p * 4 + 1], start[p * 3 + 1] - 0.5f * n);
            EXPECT_FLOAT_EQ(out[p * 4 + 2], start[p * 3 + 2] + 1.0f * n);
            EXPECT_FLOAT_EQ(out[p * 4 + 3], 1.0f);
        }
        EXPECT_FALSE(captureActive());
    }
    ASSERT_TRUE(r2vb->_getVertexBuffer(1));
    EXPECT_NE(nameOf(r2vb->_getVertexBuffer(0)), nameOf(r2vb->_getVertexBuffer(1)));

    // A reset starts from the source again: one step.
    r2vb->reset();
    // Five updates left buffer 0 in front, so merely carrying on would give buffer 1 and x = 1.5
    // for the first point. Front 0 and x = 0.25 show that the source was drawn again.
    r2vb->update(sm.get());
    EXPECT_EQ(r2vb->_getFrontBufferIndex(), 0);
    EXPECT_FLOAT_EQ(output(*r2vb)[0], 0.25f);

    // A larger maximum reallocates and restarts as well.
    r2vb->update(sm.get());
    // The update just above took the first point to x = 0.5, so the 0.25 expected below can only
    // come from a restart, not from a kept result.
    r2vb->setMaxVertexCount(64);
    r2vb->update(sm.get());
    EXPECT_EQ(r2vb->_getVertexBuffer(0)->getNumVertices(), 64u);
    EXPECT_FLOAT_EQ(output(*r2vb)[0], 0.25f);
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

// The vertex count of the output follows what was actually captured, not the allowed maximum, and
// a triangle without room for all three corners is left out entirely.
TEST_F(RenderToVertexBuffer_, CoreTenTrianglesGiveThirtyVerticesAndTheMaximumHolds)
{
    pass()->setVertexProgram(
        glsl("through.vert", GPT_VERTEX_PROGRAM, "void main() { gl_Position = gl_Vertex; }\n"));
    std::vector<float> tris;
    // x is the vertex number, which makes a lost or reordered vertex visible in the output. The
    // corners of each triangle lie on one line, which does no harm because transform feedback
    // records primitives before they are rasterized.
    for (int i = 0; i < 30; ++i)
        tris.insert(tris.end(), {float(i), float(i % 3), 0.0f});
    PointSource source(tris, RenderOperation::OT_TRIANGLE_LIST);
    auto r2vb = make(RenderOperation::OT_TRIANGLE_LIST);
    r2vb->getVertexDeclaration()->addElement(0, 0, VET_FLOAT4, VES_POSITION);
    r2vb->setSourceRenderable(&source);
    // Replaces the eight set by make(), which would hold only two of the ten triangles.
    r2vb->setMaxVertexCount(30);
    r2vb->update(sm.get());
    RenderOperation op;
    r2vb->getRenderOperation(op);
    EXPECT_EQ(op.operationType, RenderOperation::OT_TRIANGLE_LIST);
    EXPECT_EQ(op.vertexData->vertexCount, 30u);
    const std::vector<float> out = output(*r2vb);
    // Four floats per vertex, so index 116 is the x of the last vertex, number 29.
    EXPECT_FLOAT_EQ(out[29 * 4], 29.0f);

    // Room for four triangles: whole primitives only, and the count says so.
    r2vb->setMaxVertexCount(13);
    r2vb->update(sm.get());
    r2vb->getRenderOperation(op);
    EXPECT_EQ(op.vertexData->vertexCount, 12u);
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

TEST_F(RenderToVertexBuffer_, CoreRecordsTheBuiltInOutputsAsDeclared)
{
    pass()->setVertexProgram(glsl("outputs.vert", GPT_VERTEX_PROGRAM,
                                  "void main() {\n"
                                  "  gl_Position = gl_Vertex;\n"
                                  "  gl_FrontColor = vec4(0.1, 0.2, 0.3, 0.4);\n"
                                  "  gl_FrontSecondaryColor = vec4(0.5, 0.6, 0.7, 0.8);\n"
                                  "  gl_TexCoord[0] = vec4(1.0, 2.0, 3.0, 4.0);\n"
                                  "  gl_TexCoord[2] = gl_Vertex * 2.0;\n"
                                  "}\n"));
    PointSource source({1, 2, 3, 4, 5, 6});
    auto r2vb = make();
    VertexDeclaration* decl = r2vb->getVertexDeclaration();
    // Out of semantic order on purpose: the buffer follows the declaration.
    decl->addElement(0, 0, VET_FLOAT4, VES_TEXTURE_COORDINATES, 2);
    decl->addElement(0, 16, VET_FLOAT4, VES_POSITION);
    decl->addElement(0, 32, VET_FLOAT4, VES_DIFFUSE);
    decl->addElement(0, 48, VET_FLOAT4, VES_SPECULAR);
    decl->addElement(0, 64, VET_FLOAT4, VES_TEXTURE_COORDINATES, 0);
    r2vb->setSourceRenderable(&source);
    r2vb->update(sm.get());
    const std::vector<float> out = output(*r2vb);
    // One row per point, in declaration order. For (1, 2, 3), whose w is 1, texture set 2 is
    // doubled to 2, 4, 6, 2, followed by the position, the two colours and texture set 0.
    const std::vector<float> expected = {
        2, 4, 6, 2, 1, 2, 3, 1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1, 2, 3, 4,
        8, 10, 12, 2, 4, 5, 6, 1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1, 2, 3, 4};
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-6) << i;

    // A declaration that says otherwise than GL records is refused with both sizes.
    auto narrow = make();
    narrow->getVertexDeclaration()->addElement(0, 0, VET_FLOAT4, VES_POSITION);
    // GL records gl_TexCoord[2] as a whole vec4 on this path. With only two floats declared, the
    // recorded data would not match the declared layout, so the update throws before capturing.
    narrow->getVertexDeclaration()->addElement(0, 16, VET_FLOAT2, VES_TEXTURE_COORDINATES, 2);
    narrow->setSourceRenderable(&source);
    try
    {
        narrow->update(sm.get());
        ADD_FAILURE() << "two floats of four accepted";
    }
    catch (const RenderingAPIException& x)
    {
        EXPECT_EQ(x.getDescription(), "GLSL link program records gl_TexCoord[2] as 4 floats, but the vertex "
                                      "declaration has 2 floats there");
    }
    EXPECT_FALSE(captureActive());
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

TEST_F(RenderToVertexBuffer_, CoreRecordsTheGeometryStage)
{
    // Geometry shaders come with GL 3.2 or with the extension; a driver that has neither skips the
    // test instead of failing it.
    if (!GLEW_VERSION_3_2 && !GLEW_EXT_geometry_shader4)
        GTEST_SKIP() << "no geometry shaders";
    pass()->setVertexProgram(
        glsl("gs.vert", GPT_VERTEX_PROGRAM, "void main() { gl_Position = gl_Vertex; }\n"));
    // Emits two points for each one received, so an output of four vertices from two source points
    // proves that the capture takes place after the geometry stage.
    pass()->setGeometryProgram(glsl("twice.geom", GPT_GEOMETRY_PROGRAM,
                                    "#version 150 compatibility\n"
                                    "void main() {\n"
                                    "  gl_Position = gl_in[0].gl_Position; EmitVertex();\n"
                                    "  gl_Position = gl_in[0].gl_Position + vec4(10.0); EmitVertex();\n"
                                    "}\n",
                                    {{"input_operation_type", "point_list"},
                                     {"output_operation_type", "point_list"},
                                     {"max_output_vertices", "2"}}));
    PointSource source({1, 2, 3, -1, -2, -3});
    auto r2vb = positionsOf(source);
    r2vb->update(sm.get());
    const std::vector<float> out = output(*r2vb);
    // Each point is followed by its copy with 10 added to all four components, w included: (-1,
    // -2, -3, 1) gives (9, 8, 7, 11). Small whole numbers are exact in floats, so plain equality
    // is enough.
    const std::vector<float> expected = {1, 2, 3, 1, 11, 12, 13, 11, -1, -2, -3, 1, 9, 8, 7, 11};
    EXPECT_EQ(out, expected);
    e.rs->unbindGpuProgram(GPT_GEOMETRY_PROGRAM);
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

// The same check as on the NV path, now against the real driver, where captureActive() reads the
// state of a genuine capture.
TEST_F(RenderToVertexBuffer_, CoreDrawThatThrowsEndsTheCapture)
{
    pass()->setVertexProgram(glsl("step.vert", GPT_VERTEX_PROGRAM, kStepVS));
    PointSource source({0, 0, 0});
    auto r2vb = positionsOf(source);
    expectAThrowingDrawEndsTheCapture(*r2vb);
    // One point of four floats, written by the update that followed the failure. Only the amount
    // is checked, which is why the step uniform is never set here.
    EXPECT_EQ(output(*r2vb).size(), 4u);
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

}

namespace {

// With a GLSL program the NV path asks for the location of each declared output and passes those
// locations on, instead of the attribute triples used for fixed function.
TEST_F(RenderToVertexBuffer_, NVRecordsGLSLOutputsByTheirLocations)
{
    VeskTest::DriverSeam seam;
    simulateNV(seam);
    // These two entry points serve only GLSL programs, so simulateNV() leaves them out and they
    // are added here.
    seam.set(__glewGetVaryingLocationNV, &recordVaryingLocation);
    seam.set(__glewTransformFeedbackVaryingsNV, &recordVaryings);
    pass()->setVertexProgram(glsl("nv.vert", GPT_VERTEX_PROGRAM,
                                  "void main() { gl_Position = gl_Vertex; gl_TexCoord[2] = gl_Vertex; }\n"));
    PointSource source({0, 0, 0});
    auto r2vb = make();
    r2vb->getVertexDeclaration()->addElement(0, 0, VET_FLOAT4, VES_POSITION);
    // Two floats of a vec4 output are accepted here, whereas the core path refuses the same
    // declaration.
    r2vb->getVertexDeclaration()->addElement(0, 16, VET_FLOAT2, VES_TEXTURE_COORDINATES, 2);
    r2vb->setSourceRenderable(&source);
    r2vb->update(sm.get());
    // All the locations are looked up, in declaration order, before the single call that sets
    // them; the rest of the sequence matches fixed function.
    const std::vector<String> expected = {
        "GetVaryingLocationNV gl_Position", "GetVaryingLocationNV gl_TexCoord[2]", "TransformFeedbackVaryingsNV 2 0x8C8C",
        "BindBufferOffsetNV 0x8C8E 0 buffer" + std::to_string(nameOf(r2vb->_getVertexBuffer(0))) + " 0",
        "BeginTransformFeedbackNV 0x0", "EndTransformFeedbackNV"};
    EXPECT_EQ(record.calls, expected);
    // From recordVaryingLocation: 10 + 11 characters for gl_Position and 10 + 14 for
    // gl_TexCoord[2].
    EXPECT_EQ(record.attribs, (std::vector<GLint>{21, 24}));

    // An output the program does not write is named, before anything is recorded.
    record = NVRecord();
    auto secondary = make();
    secondary->getVertexDeclaration()->addElement(0, 0, VET_FLOAT4, VES_SPECULAR);
    secondary->setSourceRenderable(&source);
    try
    {
        secondary->update(sm.get());
        ADD_FAILURE() << "no exception";
    }
    catch (const RenderingAPIException& x)
    {
        EXPECT_EQ(x.getDescription(), "GLSL link program does not output gl_FrontSecondaryColor so it cannot fill "
                                      "the requested vertex buffer");
        EXPECT_EQ(x.getSource(), "VeskGLRenderToVertexBuffer::bindVerticesOutput");
    }
    // The lookup is the only call made: a missing output stops the update before any varyings are
    // set or a buffer is bound.
    EXPECT_EQ(record.calls, std::vector<String>{"GetVaryingLocationNV gl_FrontSecondaryColor"});
    EXPECT_FALSE(captureActive());
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

}
