// GLSL programs on the real driver: compile and link errors with the driver's text,
// nothing left behind, a picture per uniform kind, uploads left out where the program
// holds the values already, attribute binding by name, the link cache, and geometry
// shaders both through GL 3.2 layouts (Mesa) and through the GL_EXT_geometry_shader4
// parameters (the driver seam).

#include "VeskGLTestFixture.h"

#include "VeskDriverSeam.h"
#include "VeskTestQuad.h"

#include "VeskException.h"
#include "core/VeskGLEntryPoints.h"
#include "VeskGpuProgramManager.h"
#include "core/VeskGLRenderSystem.h"
#include "programs/glsl/VeskGLSLGpuProgram.h"
#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "programs/glsl/VeskGLSLProgram.h"
#include "programs/glsl/VeskGLSLProgramFactory.h"
#include "VeskHardwarePixelBuffer.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <algorithm>
#include <functional>

using namespace std::string_literals;

using namespace Vesk;
using VeskTest::Quad;
using VeskTest::RGB;

namespace {

// Compares each channel on its own, and the bound is inclusive: with the default tolerance a
// channel may be off by 3 but not by 4. The slack covers the rounding of float colours to 8 bits,
// where 0.25 becomes 63.75 and is read back as 64.
bool closeTo(const RGB& p, int r, int g, int b, int tol = 3)
{
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

::testing::AssertionResult looks(const RGB& p, int r, int g, int b)
{
    // Returns a gtest result instead of a bool, so that a failed EXPECT_TRUE prints the pixel
    // found next to the colour expected. The tolerance is always closeTo's default.
    if (closeTo(p, r, g, b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << p.r << "," << p.g << "," << p.b << " expected " << r << ","
                                         << g << "," << b;
}

// Every shader and program object GL makes, seen through the loader's entry points.
std::vector<GLhandleARB> gShaders, gPrograms;
// The recorders below call the driver through these saved pointers. They must hold the driver's
// functions before a recorder is put in their place, because a recorder that called the loader's
// own pointer would call itself.
PFNGLCREATESHADEROBJECTARBPROC gRealCreateShader;
PFNGLCREATEPROGRAMOBJECTARBPROC gRealCreateProgram;
// The handle is stored as soon as the object exists, before its source is compiled. A test can
// therefore ask glIsShader about it later, even when the compile failed and the engine gave no
// handle out.
GLhandleARB GLAPIENTRY recordShader(GLenum type)
{
    gShaders.push_back(gRealCreateShader(type));
    return gShaders.back();
}
// One entry is added per creation and none is ever taken out on deletion, so the length of
// gPrograms tells how many program objects were made, including those already deleted.
GLhandleARB GLAPIENTRY recordProgram()
{
    gPrograms.push_back(gRealCreateProgram());
    return gPrograms.back();
}

// One recorded glProgramParameteriEXT call, with its arguments in the order they were passed.
struct ProgramParameteri
{
    GLuint program;
    GLenum pname;
    GLint value;
};
std::vector<ProgramParameteri> gParameteri;
// Unlike the shader and program recorders, this one does not pass the call on: it is used on
// drivers that lack the extension, where there is nothing to call. The order of the entries is the
// order of the calls, which the geometry tests rely on.
void GLAPIENTRY recordParameteri(GLuint program, GLenum pname, GLint value)
{
    gParameteri.push_back({program, pname, value});
}

// Uses the vertex as a clip-space position with no matrix, so a quad from -1,-1 to 1,1 covers the
// whole window. With no #version line the source is GLSL 1.10, which has gl_Vertex and
// gl_FragColor built in.
const char* kPassVS = "void main() { gl_Position = gl_Vertex; }\n";
const char* kBlueFS = "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n";

// Common ground of the tests. A test makes programs with program(), binds them with bind() or
// drawWith(), and then looks at pixels, at the link manager or at the recorded handles. Objects
// made through the recorded entry points end up in gShaders and gPrograms, where their deletion
// can be checked after removeAll().
class GLSLPrograms : public VeskTest::GLTest
{
protected:
    GLSLPrograms()
        : GLTest("GLSLProgramTests.log",
                 VeskTest::GLBringUp().window("glsl", size, size).borderless().withViewport().picturesOfFailures())
    {
    }

    // Static, because the constructor hands it to the base class before any member of the object
    // exists.
    static const int size = 64;
    VeskTest::DriverSeam seam;

    void SetUp() override
    {
        // The lists are globals and outlive the fixture object. Handles left from the test before
        // would upset checks such as gPrograms.size() being 1.
        gShaders.clear();
        gPrograms.clear();
        gParameteri.clear();
        GLTest::SetUp();
        drawInClipSpace(false);
        clear();
        // The order matters twice: the base SetUp runs before the pointers are read, since they
        // are only filled once there is a GL context, and they are read before the seam replaces
        // them. Saved after the replacement, they would point at the recorders, which would then
        // recurse without end.
        gRealCreateShader = __glewCreateShaderObjectARB;
        gRealCreateProgram = __glewCreateProgramObjectARB;
        seam.set(__glewCreateShaderObjectARB, recordShader);
        seam.set(__glewCreateProgramObjectARB, recordProgram);
        // links() follows this pointer without a check. A fatal failure in SetUp makes gtest skip
        // the test body, so a missing factory shows up here and not as a crash.
        ASSERT_NE(glrs()->_getGLSLProgramFactory(), nullptr);
    }

    void clear() { e.rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, ColourValue::Black); }
    RGB at(int x, int y) { return pixel(x, y); }
    RGB centre() { return at(size / 2, size / 2); }

    // Creates the program and gives it source and parameters, but does not load it. Loading is
    // left to bind() or to the test, so that a test can catch the compile error. A refused
    // parameter is reported under its name and the remaining ones are still set.
    HighLevelGpuProgramPtr program(const String& name, GpuProgramType type, const String& source,
                                   const NameValuePairList& params = {})
    {
        HighLevelGpuProgramPtr p = HighLevelGpuProgramManager::getSingleton().createProgram(
            name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", type);
        p->setSource(source);
        for (const auto& kv : params)
            EXPECT_TRUE(p->setParameter(kv.first, kv.second)) << kv.first;
        return p;
    }

    static GLSLProgram* glsl(const HighLevelGpuProgramPtr& p) { return static_cast<GLSLProgram*>(p.get()); }
    // The module's manager: the test's own copy of the plug-in code has no instance.
    GLSLLinkProgramManager& links()
    {
        return *glrs()->_getGLSLProgramFactory()->getLinkProgramManager();
    }

    // Loads first, so that the delegate handed to the render system belongs to a loaded program.
    // Binding compiles but does not link: a link error appears only when the active link program
    // is asked for, by a draw, an upload or getActiveLinkProgram().
    void bind(const HighLevelGpuProgramPtr& p)
    {
        p->load();
        e.rs->bindGpuProgram(p->_getBindingDelegate());
    }

    /// Binds the pair, sends the fragment parameters and draws a quad over the window.
    void drawWith(const HighLevelGpuProgramPtr& vs, const HighLevelGpuProgramPtr& fs,
                  const GpuProgramParametersSharedPtr& fsParams)
    {
        // Both shaders are bound before the parameters are sent, since uniforms belong to the link
        // program chosen by the pair. Sent earlier, they would go to whatever pair was bound
        // before.
        bind(vs);
        bind(fs);
        // A null pointer is allowed and means that nothing is uploaded, for shaders without
        // uniforms.
        if (fsParams)
            e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, fsParams, GPV_ALL);
        // Wipes the last picture, so that a draw that does nothing shows black and not the colour
        // of the draw before it.
        clear();
        Quad quad(-1, -1, 1, 1);
        e.rs->_render(quad.op);
    }

    // Covers the geometry stage too, because a shader left bound in any stage would become part of
    // the next combination that is linked.
    void unbindAll()
    {
        e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
        e.rs->unbindGpuProgram(GPT_GEOMETRY_PROGRAM);
        e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    }

    // Unbinds before removing, so that no stage still refers to a program that is going away. Only
    // the high-level manager is emptied; a program made through GpuProgramManager has to be
    // removed separately.
    void removeAll()
    {
        unbindAll();
        HighLevelGpuProgramManager::getSingleton().removeAll();
    }

    // Runs f and returns the description of the Vesk exception it throws, or the text "no
    // exception", which then reads clearly in a failed comparison. The two out values are written
    // only when something is caught, and either may be null. Exceptions of other types pass
    // through to gtest.
    String capture(const std::function<void()>& f, Exception::ExceptionCodes* code = 0, String* source = 0)
    {
        try
        {
            f();
        }
        catch (const Exception& ex)
        {
            if (code)
                *code = static_cast<Exception::ExceptionCodes>(ex.getNumber());
            if (source)
                *source = ex.getSource();
            return ex.getDescription();
        }
        return "no exception";
    }
};

}

// Shows that bring-up made the GLSL factory known to the program manager, so that a program
// created for the language "glsl" reports that language and syntax. Nothing is loaded here.
TEST_F(GLSLPrograms, FactoryRegisteredAtBringUp)
{
    EXPECT_TRUE(e.log->contains("GLSL support detected"));
    EXPECT_TRUE(HighLevelGpuProgramManager::getSingleton().isLanguageSupported("glsl"));
    HighLevelGpuProgramPtr p = program("f", GPT_FRAGMENT_PROGRAM, "void main() { gl_FragColor = vec4(1); }\n");
    EXPECT_EQ(p->getLanguage(), "glsl");
    EXPECT_EQ(p->getSyntaxCode(), "glsl");
    // GL 3.2 gives geometry shaders here; the assembly geometry profiles need the extension.
    const RenderSystemCapabilities* caps = e.rs->getCapabilities();
    EXPECT_TRUE(caps->hasCapability(CAP_GEOMETRY_PROGRAM));
    EXPECT_FALSE(caps->isShaderProfileSupported("nvgp4"));
    EXPECT_GT(caps->getGeometryProgramNumOutputVertices(), 0);
}

// Three ways for a load to fail: the driver rejects the code, the source is empty, and the source
// holds a NUL. Each time a shader object has already been created, so each time the count grows by
// one and the object must be gone afterwards.
TEST_F(GLSLPrograms, CompileErrorCarriesTheDriverTextAndLeavesNothing)
{
    HighLevelGpuProgramPtr bad = program("broken.frag", GPT_FRAGMENT_PROGRAM,
                                         "void main() { gl_FragColor = undefinedThing; }\n");
    // Starts with a code that none of the checked errors carries. If nothing were thrown, the
    // variable would keep it and the comparison below would fail.
    Exception::ExceptionCodes code = Exception::ERR_CANNOT_WRITE_TO_FILE;
    String source;
    const String text = capture([&] { bad->load(); }, &code, &source);
    EXPECT_EQ(code, Exception::ERR_INTERNAL_ERROR) << text;
    EXPECT_EQ(source, "GLSLProgram::compile");
    // Position 0 means that the message starts with the engine's own words. The driver's wording
    // differs between drivers, so from that part only the undefined name is looked for.
    EXPECT_EQ(text.find("Cannot compile GLSL high-level shader : broken.frag "), 0u) << text;
    EXPECT_NE(text.find("undefinedThing"), String::npos) << "the driver's message: " << text;
    EXPECT_TRUE(e.log->contains(text));
    EXPECT_FALSE(bad->isLoaded());
    ASSERT_EQ(gShaders.size(), 1u);
    // A shader that was never attached to a program disappears at once when it is deleted. An
    // attached one would only be marked for deletion and glIsShader would still return true.
    EXPECT_FALSE(glIsShader(gShaders[0])) << "the failed shader object was deleted";
    EXPECT_FALSE(bad->isSupported());

    HighLevelGpuProgramPtr empty = program("empty.vert", GPT_VERTEX_PROGRAM, "");
    EXPECT_EQ(capture([&] { empty->load(); }, &code, &source), "Failed to preprocess shader empty.vert");
    EXPECT_EQ(code, Exception::ERR_RENDERINGAPI_ERROR);
    EXPECT_EQ(source, "loadFromSource");
    // The count rises from 1 to 2 although the driver never compiled anything: the shader object
    // is made before the preprocessor runs, so this way out has an object to delete as well.
    ASSERT_EQ(gShaders.size(), 2u);
    EXPECT_FALSE(glIsShader(gShaders[1]));

    // The driver would read the text only up to a NUL and compile the rest away unseen.
    HighLevelGpuProgramPtr nul = program("nul.frag", GPT_FRAGMENT_PROGRAM,
                                         "void main() { gl_FragColor = vec4(1.0); }\n\0 garbage\n"s);
    // Empties the log so that the message looked for below can only come from this load.
    e.log->clear();
    EXPECT_EQ(capture([&] { nul->load(); }, &code, &source), "Failed to preprocess shader nul.frag");
    EXPECT_TRUE(e.log->contains("line 2: Null character in source\n"));
    EXPECT_FALSE(nul->isLoaded());
    ASSERT_EQ(gShaders.size(), 3u);
    EXPECT_FALSE(glIsShader(gShaders[2]));
}

TEST_F(GLSLPrograms, LinkErrorIsReportedOnceAndNothingLeaks)
{
    HighLevelGpuProgramPtr vs = program("lonely.vert", GPT_VERTEX_PROGRAM, kPassVS);
    // Reads a varying no vertex shader writes: the link fails.
    HighLevelGpuProgramPtr fs = program("needy.frag", GPT_FRAGMENT_PROGRAM,
                                        "varying vec4 fromNowhere; void main() { gl_FragColor = fromNowhere; }\n");
    // Each shader compiles by itself, so neither bind is expected to throw. The mismatch shows
    // only when the two are put together in getActiveLinkProgram(), which is why only that call is
    // wrapped in capture().
    bind(vs);
    bind(fs);
    Exception::ExceptionCodes code = Exception::ERR_CANNOT_WRITE_TO_FILE;
    String source;
    const String text = capture([&] { links().getActiveLinkProgram(); }, &code, &source);
    EXPECT_EQ(code, Exception::ERR_INTERNAL_ERROR);
    EXPECT_EQ(source, "GLSLLinkProgram::Activate");
    EXPECT_EQ(text.find("Error linking GLSL Program Object : "), 0u) << text;
    EXPECT_NE(text.find("lonely.vert"), String::npos) << text;
    EXPECT_NE(text.find("needy.frag"), String::npos) << text;
    EXPECT_NE(text.find("fromNowhere"), String::npos) << "the driver's message: " << text;

    // Frames go on: no second link, no second report, and GL draws with no program.
    GpuProgramParametersSharedPtr params = fs->createParameters();
    // Unbinding makes every frame pick its link program afresh, so the failed one has to be found
    // again and not linked again. These draws are not wrapped in capture(), so an error thrown a
    // second time would fail the test.
    for (int frame = 0; frame < 3; ++frame)
    {
        unbindAll();
        drawWith(vs, fs, params);
    }
    // The same call that threw the first time now returns the failed link program without
    // throwing, and the flag on it tells callers that it cannot be used.
    GLSLLinkProgram* link = links().getActiveLinkProgram();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getLinkCount(), 1u);
    EXPECT_TRUE(link->hasLinkFailed());
    // Adds 1 for each log line that holds the text. The exception above and the three frames
    // together must have left exactly one.
    size_t reports = 0;
    for (const String& line : e.log->texts())
        reports += line.find("Error linking GLSL Program Object") != String::npos;
    EXPECT_EQ(reports, 1u);
    // Starts at -1 so that a query that wrote nothing could not pass for 0, which is GL's value
    // for no program.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);

    removeAll();
    // One program object in total, although the pair was asked for again in every frame. The
    // failed object was kept and is deleted only now, when its shaders are removed.
    ASSERT_EQ(gPrograms.size(), 1u);
    EXPECT_FALSE(glIsProgram(gPrograms[0])) << "link programs go with their shaders";
    for (GLhandleARB s : gShaders)
        EXPECT_FALSE(glIsShader(s));
    EXPECT_EQ(links().getLinkProgramCount(), 0u);
}

namespace {

// The uniform calls uploads make, by location, passed on to the driver.
std::vector<GLint> gUniformCalls;
// Filled by the test that uses these recorders and not in SetUp, again before the seam replaces
// the entry points.
PFNGLUNIFORM4FVARBPROC gRealUniform4fv;
PFNGLUNIFORM1FVARBPROC gRealUniform1fv;
// Passes the call on after noting the location, so that the values do reach the program and can be
// read back. Only the float and vec4 calls are recorded; a matrix upload leaves no entry in
// gUniformCalls.
void GLAPIENTRY recordUniform4fv(GLint location, GLsizei count, const GLfloat* values)
{
    gUniformCalls.push_back(location);
    gRealUniform4fv(location, count, values);
}
void GLAPIENTRY recordUniform1fv(GLint location, GLsizei count, const GLfloat* values)
{
    gUniformCalls.push_back(location);
    gRealUniform1fv(location, count, values);
}

// One uniform type to try. The fragment shader turns the uniform into a colour, and two settings
// with different colours show both that the first value arrives and that a change made after
// linking arrives too.
struct UniformCase
{
    const char* name;
    const char* fragment;
    std::function<void(GpuProgramParameters&)> first;
    RGB firstColour;
    std::function<void(GpuProgramParameters&)> second;
    RGB secondColour;
};

// All four texels are the same, so neither the coordinates nor the filtering can change the colour
// sampled. The value is written as a 32-bit word, which on a little-endian machine puts its lowest
// byte, the red one, first in memory.
TexturePtr solid(const String& name, uint32 abgr)
{
    TexturePtr t = TextureManager::getSingleton().createManual(name, "General", TEX_TYPE_2D, 2, 2, 0, PF_BYTE_RGBA,
                                                                TU_STATIC_WRITE_ONLY);
    std::vector<uint32> texels(4, abgr);
    t->getBuffer(0, 0)->blitFromMemory(PixelBox(2, 2, 1, PF_BYTE_RGBA, texels.data()));
    return t;
}

// The count passed is the number of floats in the list, not of vectors or rows: 9 for a mat3 and
// 12 for three vec4 elements.
void setFloats(GpuProgramParameters& p, const char* name, std::vector<float> v)
{
    p.setNamedConstant(name, v.data(), v.size());
}
// The same for integers. It also serves sampler arrays, whose values are texture unit numbers.
void setInts(GpuProgramParameters& p, const char* name, std::vector<int> v)
{
    p.setNamedConstant(name, v.data(), v.size());
}

}

// Runs every case twice through the same parameter object. The textures stay bound for all cases,
// though only the sampler cases read them; as the units hold different colours, a wrong unit
// number gives a wrong picture.
TEST_F(GLSLPrograms, EveryUniformKindReachesThePicture)
{
    // Red on unit 0, green on unit 1 (texels are R, G, B, A in memory).
    TexturePtr red = solid("red", 0xFF0000FF), green = solid("green", 0xFF00FF00);
    e.rs->_setTexture(0, true, red);
    e.rs->_setTexture(1, true, green);

    // The matrix values are chosen so that a transposed upload shows. In the first mat3 set only
    // m[3] is 1, which makes the first column (0, 1, 0), so green; read the other way round the
    // column would be (0, 0, 0), so black. In the array case a[2] is made of values 8 to 11, (0,
    // 1, 1, 1), so cyan, while the elements before it hold another colour.
    const UniformCase cases[] = {
        {"float", "uniform float f; void main() { gl_FragColor = vec4(f, 0.0, 0.0, 1.0); }",
         [](GpuProgramParameters& p) { p.setNamedConstant("f", 1.0f); }, {255, 0, 0},
         [](GpuProgramParameters& p) { p.setNamedConstant("f", 0.0f); }, {0, 0, 0}},
        {"vec3", "uniform vec3 v; void main() { gl_FragColor = vec4(v, 1.0); }",
         [](GpuProgramParameters& p) { setFloats(p, "v", {0, 1, 1}); }, {0, 255, 255},
         [](GpuProgramParameters& p) { setFloats(p, "v", {1, 0, 1}); }, {255, 0, 255}},
        {"int", "uniform int i; void main() { gl_FragColor = vec4(0.0, float(i) / 4.0, 0.0, 1.0); }",
         [](GpuProgramParameters& p) { p.setNamedConstant("i", 4); }, {0, 255, 0},
         [](GpuProgramParameters& p) { p.setNamedConstant("i", 0); }, {0, 0, 0}},
        {"ivec2", "uniform ivec2 i; void main() { gl_FragColor = vec4(float(i.x), float(i.y), 0.0, 1.0); }",
         [](GpuProgramParameters& p) { setInts(p, "i", {0, 1}); }, {0, 255, 0},
         [](GpuProgramParameters& p) { setInts(p, "i", {1, 0}); }, {255, 0, 0}},
        // Kept row by row: the first column is (m[0], m[3], m[6]).
        {"mat3", "uniform mat3 m; void main() { gl_FragColor = vec4(m * vec3(1.0, 0.0, 0.0), 1.0); }",
         [](GpuProgramParameters& p) { setFloats(p, "m", {0, 0, 0, 1, 0, 0, 0, 0, 0}); }, {0, 255, 0},
         [](GpuProgramParameters& p) { setFloats(p, "m", {1, 0, 0, 0, 0, 0, 1, 0, 0}); }, {255, 0, 255}},
        {"mat4", "uniform mat4 m; void main() { gl_FragColor = m * vec4(0.0, 0.0, 0.0, 1.0); }",
         [](GpuProgramParameters& p) {
             // The translation sits in the last column, which multiplying by (0, 0, 0, 1) picks
             // out: (0, 0, 1, 1) is blue. A transposed matrix would give its bottom row instead,
             // (0, 0, 0, 1), which is black.
             Matrix4 t = Matrix4::IDENTITY;
             t.setTrans(Vector3(0, 0, 1));
             p.setNamedConstant("m", t);
         },
         {0, 0, 255},
         [](GpuProgramParameters& p) {
             Matrix4 t = Matrix4::IDENTITY;
             t.setTrans(Vector3(1, 1, 0));
             p.setNamedConstant("m", t);
         },
         {255, 255, 0}},
        // Two columns of three rows, row by row: the second column is (m[1], m[3], m[5]).
        {"mat2x3",
         "#version 120\nuniform mat2x3 m; void main() { gl_FragColor = vec4(m * vec2(0.0, 1.0), 1.0); }",
         [](GpuProgramParameters& p) { setFloats(p, "m", {0, 1, 0, 0, 0, 1}); }, {255, 0, 255},
         [](GpuProgramParameters& p) { setFloats(p, "m", {1, 0, 1, 1, 0, 0}); }, {0, 255, 0}},
        {"array element 2", "uniform vec4 a[3]; void main() { gl_FragColor = a[2]; }",
         [](GpuProgramParameters& p) { setFloats(p, "a", {1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1}); }, {0, 255, 255},
         [](GpuProgramParameters& p) { setFloats(p, "a", {0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1}); }, {255, 255, 0}},
        {"struct member",
         "struct Lamp { float k; vec4 colour; };\nuniform Lamp lamp;\n"
         "void main() { gl_FragColor = lamp.colour * lamp.k; }",
         [](GpuProgramParameters& p) {
             // Members are set one at a time under dotted names. The second setting changes only
             // the colour, so lamp.k must still hold 1.0 from the first for the picture to be red.
             p.setNamedConstant("lamp.k", 1.0f);
             setFloats(p, "lamp.colour", {0, 0, 1, 1});
         },
         {0, 0, 255},
         [](GpuProgramParameters& p) { setFloats(p, "lamp.colour", {1, 0, 0, 1}); }, {255, 0, 0}},
        {"struct array element",
         "struct Lamp { vec4 colour; };\nuniform Lamp lamps[2];\nvoid main() { gl_FragColor = lamps[1].colour; }",
         [](GpuProgramParameters& p) { setFloats(p, "lamps[1].colour", {0, 1, 0, 1}); }, {0, 255, 0},
         [](GpuProgramParameters& p) { setFloats(p, "lamps[1].colour", {1, 1, 1, 1}); }, {255, 255, 255}},
        {"sampler", "uniform sampler2D t; void main() { gl_FragColor = texture2D(t, vec2(0.5)); }",
         [](GpuProgramParameters& p) { p.setNamedConstant("t", 1); }, {0, 255, 0},
         [](GpuProgramParameters& p) { p.setNamedConstant("t", 0); }, {255, 0, 0}},
        {"sampler array", "uniform sampler2D ts[2]; void main() { gl_FragColor = texture2D(ts[1], vec2(0.5)); }",
         [](GpuProgramParameters& p) { setInts(p, "ts", {0, 1}); }, {0, 255, 0},
         [](GpuProgramParameters& p) { setInts(p, "ts", {1, 0}); }, {255, 0, 0}},
    };

    HighLevelGpuProgramPtr vs = program("pass.vert", GPT_VERTEX_PROGRAM, kPassVS);
    for (const UniformCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fragment shader of its own gives each case its own link program, so no uniform value
        // carries over from one case to the next.
        HighLevelGpuProgramPtr fs = program(String("uniform ") + c.name, GPT_FRAGMENT_PROGRAM, c.fragment);
        GpuProgramParametersSharedPtr params = fs->createParameters();
        c.first(*params);
        drawWith(vs, fs, params);
        EXPECT_TRUE(looks(centre(), c.firstColour.r, c.firstColour.g, c.firstColour.b));
        c.second(*params);
        drawWith(vs, fs, params);
        EXPECT_TRUE(looks(centre(), c.secondColour.r, c.secondColour.g, c.secondColour.b));
        // GL keeps an error until it is read. Reading it at the end of each case ties it to the
        // right uniform type in the trace.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    e.rs->_disableTextureUnitsFrom(0);
    removeAll();
}

// Checks first that positions reach index 0 whatever the order of declarations, and then that
// other vertex elements arrive under the engine's attribute names.
TEST_F(GLSLPrograms, AttributesGoByNameToTheirFixedIndices)
{
    // "vertex" comes after a name that begins with it: still bound to 0, so the quad
    // lands where its positions say.
    HighLevelGpuProgramPtr vs = program("scaled.vert", GPT_VERTEX_PROGRAM,
                                        "attribute vec4 vertexScale;\nattribute vec4 vertex;\n"
                                        "void main() { gl_Position = vec4(vertex.xy * vertexScale.w, 0.0, 1.0); }\n");
    HighLevelGpuProgramPtr white = program("white.frag", GPT_FRAGMENT_PROGRAM,
                                           "void main() { gl_FragColor = vec4(1.0); }\n");
    bind(vs);
    bind(white);
    clear();
    // Covers x from 0 to 1, the right half, so pixel column 48 is white and column 16 stays black.
    // The quad carries no data for vertexScale, so the shader relies on GL's default for an
    // attribute without an array, (0, 0, 0, 1), whose w of 1 leaves the positions as they are.
    Quad right(0, -1, 1, 1);
    e.rs->_render(right.op);
    EXPECT_TRUE(looks(at(size * 3 / 4, size / 2), 255, 255, 255));
    EXPECT_TRUE(looks(at(size / 4, size / 2), 0, 0, 0));
    GLSLLinkProgram* link = links().getActiveLinkProgram();
    ASSERT_NE(link, nullptr);
    // The link program's own view comes first and then the driver's answer for the same attribute.
    // The normal is not valid because this shader does not declare it.
    EXPECT_TRUE(link->isAttributeValid(VES_POSITION, 0));
    EXPECT_EQ(glGetAttribLocation(link->getGLHandle(), "vertex"), 0);
    EXPECT_FALSE(link->isAttributeValid(VES_NORMAL, 0));

    // Generic attributes of the engine's names reach the shader.
    struct AttributeCase
    {
        const char* name;
        VertexElementSemantic semantic;
    } attributes[] = {{"tangent", VES_TANGENT}, {"uv0", VES_TEXTURE_COORDINATES}, {"colour", VES_DIFFUSE},
                      {"blendWeights", VES_BLEND_WEIGHTS}};
    HighLevelGpuProgramPtr fs = program("varying.frag", GPT_FRAGMENT_PROGRAM,
                                        "varying vec4 c; void main() { gl_FragColor = c; }\n");
    for (const AttributeCase& a : attributes)
    {
        SCOPED_TRACE(a.name);
        HighLevelGpuProgramPtr av = program(String("attr ") + a.name, GPT_VERTEX_PROGRAM,
                                            String("attribute vec4 ") + a.name + ";\nvarying vec4 c;\n" +
                                                "void main() { c = " + a.name + "; gl_Position = gl_Vertex; }\n");
        bind(av);
        bind(fs);
        clear();
        // The element under test holds (0, 1, 1, 1), which the shader passes on as the colour, so
        // the centre is cyan. Bound to an index without data, the attribute would read (0, 0, 0,
        // 1) and the centre would be black.
        Quad quad(-1, -1, 1, 1, {{a.semantic, Vector4(0, 1, 1, 1)}});
        e.rs->_render(quad.op);
        EXPECT_TRUE(looks(centre(), 0, 255, 255));
    }
    removeAll();
}

// Follows link programs through their life: made on the first draw of a pair, found again on later
// draws, made current again after GL was changed from outside, and dropped when one of their
// shaders is unloaded.
TEST_F(GLSLPrograms, LinkCacheLinksEachCombinationOnce)
{
    HighLevelGpuProgramPtr vs = program("v.vert", GPT_VERTEX_PROGRAM, kPassVS);
    HighLevelGpuProgramPtr red = program("red.frag", GPT_FRAGMENT_PROGRAM,
                                         "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    HighLevelGpuProgramPtr blue = program("blue.frag", GPT_FRAGMENT_PROGRAM, kBlueFS);
    for (int round = 0; round < 3; ++round)
    {
        drawWith(vs, red, 0);
        EXPECT_TRUE(looks(centre(), 255, 0, 0));
        drawWith(vs, blue, 0);
        EXPECT_TRUE(looks(centre(), 0, 0, 255));
    }
    // Six draws with two pairs leave two link programs. The recorder agrees with the manager, so
    // none was made and then thrown away.
    EXPECT_EQ(links().getLinkProgramCount(), 2u);
    EXPECT_EQ(gPrograms.size(), 2u);
    GLSLLinkProgram* link = links().getActiveLinkProgram();
    EXPECT_EQ(link->getLinkCount(), 1u);

    // Binding the bound shader again keeps the active link program.
    e.rs->bindGpuProgram(blue->_getBindingDelegate());
    EXPECT_EQ(links().getActiveLinkProgram(), link);

    // GL changed behind the render system's back: after forgetGLState the program is made current again.
    glUseProgram(0);
    glrs()->forgetGLState();
    unbindAll();
    drawWith(vs, blue, 0);
    EXPECT_TRUE(looks(centre(), 0, 0, 255));
    glUseProgram(0);
    glrs()->forgetGLState();
    // This time only the vertex stage is dropped and bound again, while the fragment shader stays
    // bound throughout. The program must be made current again in this case as well.
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    drawWith(vs, blue, 0);
    EXPECT_TRUE(looks(centre(), 0, 0, 255)) << "the same program, made current again";

    // Unbinding every stage leaves GL with no program.
    unbindAll();
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(links().getActiveLinkProgram(), nullptr);

    // A reload makes a new serial number, so a new link; the old one is gone with its shader.
    const GLuint before = static_cast<GLSLGpuProgram*>(vs->_getBindingDelegate())->getProgramID();
    vs->unload();
    vs->load();
    EXPECT_EQ(static_cast<GLSLGpuProgram*>(vs->_getBindingDelegate())->getProgramID(), before + 1);
    // Both pairs used this vertex shader, so its unload takes the count from 2 to 0. The reload
    // alone links nothing; the draw that follows brings the count to 1.
    EXPECT_EQ(links().getLinkProgramCount(), 0u);
    drawWith(vs, red, 0);
    EXPECT_TRUE(looks(centre(), 255, 0, 0));
    EXPECT_EQ(links().getLinkProgramCount(), 1u);
    removeAll();
}

// Each vertex shader sets the red level and each fragment shader the green one, so the colour of a
// pixel names the pair that drew it. A lookup that returned the wrong link program would show in
// the picture.
TEST_F(GLSLPrograms, SwitchingAmongManyCombinationsDrawsWithEachOnesProgram)
{
    // Nine of each stage: more combinations than the manager keeps at hand, some of them
    // sharing a place there, visited in two orders. Each draws its own colour and links once.
    const int n = 9;
    HighLevelGpuProgramPtr vs[n], fs[n];
    for (int i = 0; i < n; ++i)
    {
        const String k = std::to_string(i);
        vs[i] = program("many" + k + ".vert", GPT_VERTEX_PROGRAM,
                        "varying vec4 c; void main() { gl_Position = gl_Vertex; c = vec4(" + k + ".0 / 8.0); }\n");
        fs[i] = program("many" + k + ".frag", GPT_FRAGMENT_PROGRAM,
                        "varying vec4 c; void main() { gl_FragColor = vec4(c.r, " + k + ".0 / 8.0, 0.0, 1.0); }\n");
    }
    // Gives k eighths of 255 rounded to the nearest whole number; the 4 is half the divisor. For k
    // = 3 this is 769 / 8 = 96, for k = 8 it is 255.
    const auto level = [](int k) { return (k * 255 + 4) / 8; };
    for (int round = 0; round < 2; ++round)
    {
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
            {
                // The first round keeps the vertex shader while the fragment shader runs through
                // all nine. The second changes both on every draw: a = 1 and b = 2 give vertex 2
                // with fragment (4 + 2) % 9 = 6. As 4 and 9 share no factor, the second round also
                // meets each of the 81 pairs exactly once.
                const int v = round ? b : a, f = round ? (a * 4 + b) % n : b;
                SCOPED_TRACE(std::to_string(v) + " with " + std::to_string(f));
                drawWith(vs[v], fs[f], 0);
                // ASSERT and not EXPECT, so that one wrong lookup stops the test and does not
                // report up to 162 draws.
                ASSERT_TRUE(looks(centre(), level(v), level(f), 0));
                ASSERT_EQ(links().getActiveLinkProgram()->getLinkCount(), 1u);
            }
    }
    EXPECT_EQ(links().getLinkProgramCount(), static_cast<size_t>(n * n));
    EXPECT_EQ(gPrograms.size(), static_cast<size_t>(n * n));

    // A shader going away takes its link programs out of every place they were kept.
    vs[0]->unload();
    // Of the 81 link programs the nine that used vs[0] are gone, which leaves 72.
    EXPECT_EQ(links().getLinkProgramCount(), static_cast<size_t>(n * (n - 1)));
    // Drawing loads vs[0] again and links a new program for the pair. The draw after it uses a
    // pair that the unload did not touch and must still find the right program.
    drawWith(vs[0], fs[3], 0);
    EXPECT_TRUE(looks(centre(), 0, level(3), 0));
    drawWith(vs[8], fs[3], 0);
    EXPECT_TRUE(looks(centre(), 255, level(3), 0));
    removeAll();
}

// Unlike the link cache test, nothing is unbound here before the second draw. Binding the same
// shaders again is no change, so the program has to be made current for another reason than a new
// pair.
TEST_F(GLSLPrograms, TheProgramIsMadeCurrentAgainWithTheSameShadersStillBound)
{
    HighLevelGpuProgramPtr vs = program("v.vert", GPT_VERTEX_PROGRAM, kPassVS);
    HighLevelGpuProgramPtr blue = program("blue.frag", GPT_FRAGMENT_PROGRAM, kBlueFS);
    drawWith(vs, blue, 0);
    ASSERT_TRUE(looks(centre(), 0, 0, 255));
    // What a context switch does to the record, without the shaders changing: the next
    // draw must not trust the program it made current before.
    glUseProgram(0);
    glrs()->forgetGLState();
    drawWith(vs, blue, 0);
    EXPECT_TRUE(looks(centre(), 0, 0, 255));
    // Compared with the handle of the active link program, since a nonzero value alone could be
    // some other program. The start value of 0 makes a query that wrote nothing fail.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLhandleARB>(current), links().getActiveLinkProgram()->getGLHandle());
    removeAll();
}

// Uses three sets of values for one linked program: a full one, one restricted by the variability
// mask, and one from a program with fewer constants. Uniforms are read back from the driver,
// because what was left out matters as much as what was sent.
TEST_F(GLSLPrograms, UploadsFollowTheMaskAndStayInsideTheParameters)
{
    HighLevelGpuProgramPtr vs = program("v.vert", GPT_VERTEX_PROGRAM, kPassVS);
    HighLevelGpuProgramPtr fs = program("ab.frag", GPT_FRAGMENT_PROGRAM,
                                        "uniform vec4 a; uniform vec4 b; void main() { gl_FragColor = a + b; }\n");
    HighLevelGpuProgramPtr small = program("small.frag", GPT_FRAGMENT_PROGRAM,
                                           "uniform vec4 only; void main() { gl_FragColor = only; }\n");
    GpuProgramParametersSharedPtr params = fs->createParameters();
    params->setNamedConstant("a", Vector4(0.25f, 0, 0, 1));
    params->setNamedConstant("b", Vector4(0, 0.25f, 0, 0));
    drawWith(vs, fs, params);
    // The shader adds the two vectors: 0.25 red from a and 0.25 green from b, each read back as
    // about 64.
    ASSERT_TRUE(looks(centre(), 64, 64, 0));
    const GLhandleARB handle = links().getActiveLinkProgram()->getGLHandle();
    // Asks the driver and not the parameter object. GL writes four floats starting at x, so this
    // relies on Vector4 keeping its components next to each other.
    const auto uniform = [&](const char* name) {
        Vector4 v;
        glGetUniformfv(handle, glGetUniformLocation(handle, name), &v.x);
        return v;
    };

    // Linked already when "b" becomes a per-light constant: later uploads follow the change.
    params->setNamedAutoConstant("b", GpuProgramParameters::ACT_LIGHT_DIFFUSE_COLOUR);
    params->setNamedConstant("a", Vector4(0.5f, 0, 0, 1));
    // Nothing in this test runs the automatic update of constants, so the value written by hand is
    // the one that gets uploaded, even though b is now tied to the lights.
    params->setNamedConstant("b", Vector4(0, 0.5f, 0, 0));
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_GLOBAL);
    EXPECT_EQ(uniform("a"), Vector4(0.5f, 0, 0, 1));
    EXPECT_EQ(uniform("b"), Vector4(0, 0.25f, 0, 0)) << "not sent: not of the variability asked for";
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_LIGHTS);
    EXPECT_EQ(uniform("b"), Vector4(0, 0.5f, 0, 0));

    // Parameters of a program with fewer constants: what lies inside them is sent, nothing past their end.
    GpuProgramParametersSharedPtr shorter = small->createParameters();
    shorter->setNamedConstant("only", Vector4(0, 0, 1, 1));
    // The shorter set holds four floats, the place that a takes in the linked program, so a
    // receives the value of "only". The values for b would start at the fifth float, past the end,
    // so b must keep what it had.
    ASSERT_EQ(shorter->getFloatConstantList().size(), 4u);
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, shorter, GPV_ALL);
    EXPECT_EQ(uniform("a"), Vector4(0, 0, 1, 1));
    EXPECT_EQ(uniform("b"), Vector4(0, 0.5f, 0, 0));
    removeAll();
}

// Counts the uniform calls of each upload through the recorders. The steps share one program and
// one parameter object and build on each other, so a step cannot be moved or dropped without
// changing what the later ones expect.
TEST_F(GLSLPrograms, UniformsAreSentOnlyWhereTheProgramHoldsOtherValues)
{
    HighLevelGpuProgramPtr vs = program("v.vert", GPT_VERTEX_PROGRAM, kPassVS);
    HighLevelGpuProgramPtr fs = program(
        "abp.frag", GPT_FRAGMENT_PROGRAM,
        "uniform vec4 a; uniform vec4 b; uniform float pass; uniform mat2 m;\n"
        "void main() { gl_FragColor = a + b + vec4(0.0, 0.0, pass * 0.25, m[0][1] - m[1][0]); }\n");
    HighLevelGpuProgramPtr other = program("other.frag", GPT_FRAGMENT_PROGRAM,
                                           "uniform vec4 a; void main() { gl_FragColor = a; }\n");
    fs->load();
    GpuProgramParametersSharedPtr params = fs->createParameters();
    params->setNamedConstant("a", Vector4(0.25f, 0, 0, 1));
    params->setNamedConstant("b", Vector4(0, 0.25f, 0, 0));
    params->setNamedAutoConstant("pass", GpuProgramParameters::ACT_PASS_ITERATION_NUMBER);
    // Rows 1 2 / 3 4 (only the alpha sees it): what GL gives back is column by column.
    setFloats(*params, "m", {1, 2, 3, 4});
    // Only the alpha uses m. Stored row by row as 1 2 / 3 4, GLSL's m[0][1] is column 0, row 1, so
    // 3, and m[1][0] is 2, which makes the alpha 1. Using both entries also keeps the driver from
    // dropping the uniform as unused.
    gUniformCalls.clear();
    gRealUniform4fv = __glewUniform4fvARB;
    gRealUniform1fv = __glewUniform1fvARB;
    seam.set(__glewUniform4fvARB, recordUniform4fv);
    seam.set(__glewUniform1fvARB, recordUniform1fv);
    drawWith(vs, fs, params);
    ASSERT_TRUE(looks(centre(), 64, 64, 0));
    // Three and not four: a, b and pass go through recorded calls, while the matrix is sent by a
    // call that is not recorded.
    EXPECT_EQ(gUniformCalls.size(), 3u) << "the first upload sends every uniform";
    const GLhandleARB handle = links().getActiveLinkProgram()->getGLHandle();
    const auto location = [&](const char* name) { return glGetUniformLocation(handle, name); };
    // Starts from -1 so that a query that wrote nothing is noticed. The driver writes as many
    // floats as the uniform has, one for pass and four for a vec4, so the component asked for must
    // exist in that uniform.
    const auto value = [&](const char* name, int component) {
        float v[4] = {-1, -1, -1, -1};
        glGetUniformfv(handle, location(name), v);
        return v[component];
    };

    // The values decide, not the parameter set: a copy of the same values sends nothing.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<const char*> sent;
    };
    // Holds the same values in a second object. The swap in the second step exchanges the two
    // pointers for good: from then on the changes go to this object, while "copy" names the first
    // one, which still has b at 0.25.
    GpuProgramParametersSharedPtr copy = fs->createParameters();
    copy->copyConstantsFrom(*params);
    const Step steps[] = {
        {"the same set again", [] {}, {}},
        {"another set with the same values", [&] { params.swap(copy); }, {}},
        {"one value changed", [&] { params->setNamedConstant("b", Vector4(0, 0.5f, 0, 0)); }, {"b"}},
        {"back from another program: it kept its values",
         [&] {
             // Drawing with another fragment shader makes another program current. Uniform values
             // belong to the program object in GL, so when fs is bound again its program still
             // holds them and nothing needs to be sent.
             drawWith(vs, other, params);
             bind(fs);
         },
         {}},
        {"GL changed behind the render system", [&] { glrs()->forgetGLState(); },
         {"a", "b", "pass"}},
        {"a value that changes with every object",
         [&] { params->setNamedAutoConstant("b", GpuProgramParameters::ACT_CAMERA_POSITION_OBJECT_SPACE); },
         {"b"}},
        {"which is sent every time, unchanged", [] {}, {"b"}},
    };
    for (const Step& step : steps)
    {
        // The change runs before the list is cleared, because a step may draw and so make uniform
        // calls of its own. Only the upload that follows is measured.
        step.change();
        gUniformCalls.clear();
        e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
        std::vector<GLint> expected;
        for (const char* name : step.sent)
            expected.push_back(location(name));
        // Both lists are sorted, since the driver chooses the locations and the order of the
        // uploads is not part of the rule.
        std::sort(expected.begin(), expected.end());
        std::sort(gUniformCalls.begin(), gUniformCalls.end());
        EXPECT_EQ(gUniformCalls, expected) << step.what;
        // Checked after every step: leaving an upload out is correct only as long as the recorded
        // values match what the driver holds.
        EXPECT_TRUE(links().getActiveLinkProgram()->_checkUniformRecord()) << step.what;
    }
    clear();
    Quad quad(-1, -1, 1, 1);
    e.rs->_render(quad.op);
    // The b set to 0.5 in the third step gives 128 in green, while a is still 0.25. This shows
    // that leaving uploads out did not leave old values in the picture.
    EXPECT_TRUE(looks(centre(), 64, 128, 0));

    // The check sees a uniform set behind the render system's back.
    const float behind[4] = {0, 0, 0, 1};
    // Calls the core function directly. It changes the program that is current from the draw
    // above, and passes by both the ARB recorder and the engine's record of values.
    glUniform4fv(location("a"), 1, behind);
    EXPECT_FALSE(links().getActiveLinkProgram()->_checkUniformRecord());
    // Puts back the value that the record holds, so that the steps below start from a record that
    // agrees with the driver.
    const float before[4] = {0.25f, 0, 0, 1};
    glUniform4fv(location("a"), 1, before);
    ASSERT_TRUE(links().getActiveLinkProgram()->_checkUniformRecord());

    // A pass-iteration upload changes a uniform outside the uploads: a set holding the
    // value sent before it must send it again.
    params->incPassIterationNumber();
    e.rs->bindGpuProgramPassIterationParameters(GPT_FRAGMENT_PROGRAM);
    // The driver now holds 1 for pass, sent by the pass-iteration call and not by a normal upload.
    ASSERT_EQ(value("pass", 0), 1.0f);
    GpuProgramParametersSharedPtr first = fs->createParameters();
    // Takes the values of the first object, with b at 0.25 and pass at 0. The program holds 0.5
    // and 1, so exactly these two must be sent, while a is equal and is left out.
    first->copyConstantsFrom(*copy);
    gUniformCalls.clear();
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, first, GPV_ALL);
    std::sort(gUniformCalls.begin(), gUniformCalls.end());
    // The smaller location goes first to match the sorted list, as it is up to the driver which of
    // the two uniforms that is.
    EXPECT_EQ(gUniformCalls, (std::vector<GLint>{std::min(location("b"), location("pass")),
                                                 std::max(location("b"), location("pass"))}));
    EXPECT_EQ(value("pass", 0), 0.0f);
    EXPECT_EQ(value("b", 1), 0.25f);
    EXPECT_TRUE(links().getActiveLinkProgram()->_checkUniformRecord());
    removeAll();
}

// An assembly fragment program and a GLSL shader take turns in the fragment stage. GL ignores the
// assembly program while a GLSL program with a fragment shader is current, so each side has to be
// switched off when the other is bound.
TEST_F(GLSLPrograms, AnotherKindOfProgramTakesTheStageOverAndGivesItBack)
{
    GpuProgramPtr arb = GpuProgramManager::getSingleton().createProgramFromString(
        "red.fp", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
        "!!ARBfp1.0\nMOV result.color, {1.0, 0.0, 0.0, 1.0};\nEND\n", GPT_FRAGMENT_PROGRAM, "arbfp1");
    arb->load();
    HighLevelGpuProgramPtr blue = program("blue.frag", GPT_FRAGMENT_PROGRAM, kBlueFS);
    blue->load();
    GLSLGpuProgram* shader = static_cast<GLSLGpuProgram*>(blue->_getBindingDelegate());
    // Draws with what is bound, without drawWith(), because that would bind a vertex shader too.
    // Here only the fragment stage is meant to change hands.
    const auto drawQuad = [&] {
        clear();
        Quad quad(-1, -1, 1, 1);
        e.rs->_render(quad.op);
    };
    GLint current = -1;
    // The second round is the one that tests the way back: in the first, no GLSL program has been
    // current yet when the assembly program is bound.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        e.rs->bindGpuProgram(arb.get());
        EXPECT_EQ(links().getActiveFragmentShader(), nullptr);
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0) << "the GLSL stage handed over";
        drawQuad();
        EXPECT_TRUE(looks(centre(), 255, 0, 0));

        e.rs->bindGpuProgram(shader);
        EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB)) << "the assembly program handed over";
        EXPECT_EQ(links().getActiveFragmentShader(), shader);
        drawQuad();
        EXPECT_TRUE(looks(centre(), 0, 0, 255));
    }
    removeAll();
    // removeAll() empties only the high-level manager, so the assembly program is removed here
    // from its own. It is no longer bound by then, because removeAll() unbinds first.
    GpuProgramManager::getSingleton().remove(arb);
}

// Covers what happens to the source before the driver sees it: names defined through a parameter,
// a second shader joined in by name, and the cleaned-up text that the host reads back.
TEST_F(GLSLPrograms, DefinesAttachedShadersAndThePreprocessedSource)
{
    // Has no main() of its own and only supplies a function to main.frag. It is created first,
    // because attaching looks the name up at the moment the parameter is set.
    HighLevelGpuProgramPtr child = program("colour.lib", GPT_FRAGMENT_PROGRAM,
                                           "vec4 libraryColour() { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
    HighLevelGpuProgramPtr fs = program(
        "main.frag", GPT_FRAGMENT_PROGRAM,
        "vec4 libraryColour();\n// a comment\n#ifdef BLUE\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n"
        "#else\nvoid main() { gl_FragColor = libraryColour() * float(LEVEL); }\n#endif\n",
        {{"preprocessor_defines", "LEVEL=1;SECOND"}, {"attach", "colour.lib\tnot.there"}});
    // The tab is accepted as a separator. The unknown name is left out with a warning and the
    // parameter is still accepted, so the list read back holds just the one name, followed by a
    // space.
    EXPECT_EQ(fs->getParameter("attach"), "colour.lib ");
    EXPECT_TRUE(e.log->contains("GLSLProgram: Warning: cannot attach 'not.there' to main.frag: no high-level "
                                "program of that name exists"));
    HighLevelGpuProgramPtr vs = program("v.vert", GPT_VERTEX_PROGRAM, kPassVS);
    drawWith(vs, fs, 0);
    // BLUE is not defined, so the other branch is compiled. It multiplies the library's green by
    // LEVEL, which is 1; an undefined LEVEL would not compile.
    EXPECT_TRUE(looks(centre(), 0, 255, 0));
    // After loading, getSource() returns the preprocessed text. The comment and the test for BLUE
    // are therefore both gone.
    EXPECT_EQ(fs->getSource().find("comment"), String::npos) << fs->getSource();
    EXPECT_EQ(fs->getSource().find("BLUE"), String::npos) << fs->getSource();

    // "A;B" defines both names.
    HighLevelGpuProgramPtr both = program(
        "both.frag", GPT_FRAGMENT_PROGRAM,
        "#if defined(FIRST) && defined(SECOND)\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
        {{"preprocessor_defines", "FIRST;SECOND"}});
    // If either name were not defined, the whole body would drop out and there would be no main()
    // to link.
    drawWith(vs, both, 0);
    EXPECT_TRUE(looks(centre(), 255, 255, 255));
    removeAll();
}

namespace {

// Emits the triangle it gets and a copy moved right by one (half the window).
const char* kTwinGS = "#version 150 compatibility\n"
                      "void twin(float dx) {\n"
                      "  gl_Position = gl_in[0].gl_Position + vec4(dx, 0.0, 0.0, 0.0); EmitVertex();\n"
                      "  gl_Position = gl_in[1].gl_Position + vec4(dx, 0.0, 0.0, 0.0); EmitVertex();\n"
                      "  gl_Position = gl_in[2].gl_Position + vec4(dx, 0.0, 0.0, 0.0); EmitVertex();\n"
                      "  EndPrimitive();\n"
                      "}\n"
                      "void main() { twin(0.0); twin(1.0); }\n";
// gl_in in the geometry shader needs version 150, and gl_Vertex and gl_FragColor are then
// available only in the compatibility profile. All three stages ask for the same version and
// profile.
const char* kVS150 = "#version 150 compatibility\nvoid main() { gl_Position = gl_Vertex; }\n";
const char* kFS150 = "#version 150 compatibility\nvoid main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }\n";

}

// The primitive types and the vertex limit are given as parameters and not in the shader text. Six
// vertices are two calls of twin() with three each, which is the least this shader needs.
TEST_F(GLSLPrograms, GeometryShaderEmitsTwoTrianglesPerTriangle)
{
    ASSERT_FALSE(GLEW_EXT_geometry_shader4) << "this driver has the extension: the layout path is not taken";
    HighLevelGpuProgramPtr vs = program("gs.vert", GPT_VERTEX_PROGRAM, kVS150);
    HighLevelGpuProgramPtr gs = program("twin.geom", GPT_GEOMETRY_PROGRAM, kTwinGS,
                                        {{"input_operation_type", "triangle_list"},
                                         {"output_operation_type", "triangle_strip"},
                                         {"max_output_vertices", "6"}});
    HighLevelGpuProgramPtr fs = program("gs.frag", GPT_FRAGMENT_PROGRAM, kFS150);
    // With the extension absent its entry point must never be called.
    seam.set(__glewProgramParameteriEXT, recordParameteri);
    bind(vs);
    bind(gs);
    bind(fs);
    clear();
    Quad left(-1, -1, 0, 1);  // the left half: its twin covers the right half
    e.rs->_render(left.op);
    EXPECT_TRUE(looks(at(size / 4, size / 2), 255, 255, 0));
    EXPECT_TRUE(looks(at(size * 3 / 4, size / 2), 255, 255, 0)) << "the second triangle pair";
    EXPECT_TRUE(gParameteri.empty());
    EXPECT_EQ(gs->getSource().find("layout"), String::npos) << "the host sees the source as written";

    // An output type GL cannot emit is refused before linking.
    HighLevelGpuProgramPtr listOut = program("list.geom", GPT_GEOMETRY_PROGRAM, kTwinGS,
                                             {{"max_output_vertices", "6"}});
    // No output type was set for this program, so it reports the default, a triangle list. GL
    // geometry shaders emit only points, line strips and triangle strips.
    EXPECT_EQ(listOut->getParameter("output_operation_type"), "triangle_list");
    // Binding the shader is accepted. The refusal comes when the link program is activated, with
    // the vertex and fragment shaders from above still bound.
    bind(listOut);
    Exception::ExceptionCodes code = Exception::ERR_CANNOT_WRITE_TO_FILE;
    String source;
    EXPECT_EQ(capture([&] { links().getActiveLinkProgram(); }, &code, &source),
              "Geometry shader output operation type can only be point list,line strip or triangle strip");
    EXPECT_EQ(code, Exception::ERR_RENDERINGAPI_ERROR);
    EXPECT_EQ(source, "GLSLLinkProgram::activate");
    removeAll();
}

// Makes the engine believe that the extension exists and looks at the calls it then makes. Nothing
// is drawn, and the recorder does not pass the calls on.
TEST_F(GLSLPrograms, GeometrySettingsGoThroughTheExtensionWhereItExists)
{
    seam.enable(__GLEW_EXT_geometry_shader4);
    seam.set(__glewProgramParameteriEXT, recordParameteri);
    HighLevelGpuProgramPtr vs = program("gs.vert", GPT_VERTEX_PROGRAM, kVS150);
    HighLevelGpuProgramPtr gs = program("twin.geom", GPT_GEOMETRY_PROGRAM, kTwinGS,
                                        {{"input_operation_type", "line_strip"},
                                         {"output_operation_type", "point_list"},
                                         {"max_output_vertices", "7"}});
    bind(vs);
    bind(gs);
    // Mesa cannot link a geometry shader without its layout: only the calls are looked at.
    capture([&] { links().getActiveLinkProgram(); });
    // One call per setting, in the order input type, output type, vertex limit. The checks below
    // go by position.
    ASSERT_EQ(gParameteri.size(), 3u);
    ASSERT_FALSE(gPrograms.empty());
    EXPECT_EQ(gParameteri[0].program, gPrograms.back());
    EXPECT_EQ(gParameteri[0].pname, static_cast<GLenum>(GL_GEOMETRY_INPUT_TYPE_EXT));
    // A line strip is set as GL_LINES, because a geometry shader gets its input one line at a time
    // whether the lines come from a list or from a strip.
    EXPECT_EQ(gParameteri[0].value, GL_LINES);
    EXPECT_EQ(gParameteri[1].pname, static_cast<GLenum>(GL_GEOMETRY_OUTPUT_TYPE_EXT));
    EXPECT_EQ(gParameteri[1].value, GL_POINTS);
    EXPECT_EQ(gParameteri[2].pname, static_cast<GLenum>(GL_GEOMETRY_VERTICES_OUT_EXT));
    EXPECT_EQ(gParameteri[2].value, 7);
    removeAll();
    // Reads off an error that the link attempt may have left, so that it is not blamed on a later
    // check.
    glGetError();
}

// Takes the ARB entry points away, has them filled from the core ones, and then runs the normal
// course: a draw with a uniform, a compile error, a link error and the deletion of everything.
TEST_F(GLSLPrograms, CoreEntryPointsServeTheShaderObjectCalls)
{
    // A GL 2.0 driver without GL_ARB_shader_objects: the ARB names lead to the core calls.
    // The recorders stand in for glCreateShader/glCreateProgram, calling the core ones.
    gRealCreateShader = reinterpret_cast<PFNGLCREATESHADEROBJECTARBPROC>(__glewCreateShader);
    // Both saved pointers must be changed before the core entry points are replaced just below, or
    // the recorders would call themselves. The two ARB creation pointers are not set to null here:
    // they still hold the recorders from SetUp, which now lead to the core functions.
    gRealCreateProgram = reinterpret_cast<PFNGLCREATEPROGRAMOBJECTARBPROC>(__glewCreateProgram);
    seam.set(__glewCreateShader, reinterpret_cast<PFNGLCREATESHADERPROC>(recordShader));
    seam.set(__glewCreateProgram, reinterpret_cast<PFNGLCREATEPROGRAMPROC>(recordProgram));
    seam.set(__glewShaderSourceARB, nullptr);
    seam.set(__glewCompileShaderARB, nullptr);
    seam.set(__glewAttachObjectARB, nullptr);
    seam.set(__glewDetachObjectARB, nullptr);
    seam.set(__glewLinkProgramARB, nullptr);
    seam.set(__glewUseProgramObjectARB, nullptr);
    seam.set(__glewBindAttribLocationARB, nullptr);
    seam.set(__glewGetAttribLocationARB, nullptr);
    seam.set(__glewGetActiveUniformARB, nullptr);
    seam.set(__glewGetUniformLocationARB, nullptr);
    seam.set(__glewUniform1fvARB, nullptr);
    seam.set(__glewUniform2fvARB, nullptr);
    seam.set(__glewUniform3fvARB, nullptr);
    seam.set(__glewUniform4fvARB, nullptr);
    seam.set(__glewUniform1ivARB, nullptr);
    seam.set(__glewUniform2ivARB, nullptr);
    seam.set(__glewUniform3ivARB, nullptr);
    seam.set(__glewUniform4ivARB, nullptr);
    seam.set(__glewUniformMatrix2fvARB, nullptr);
    seam.set(__glewUniformMatrix3fvARB, nullptr);
    seam.set(__glewUniformMatrix4fvARB, nullptr);
    seam.set(__glewGetObjectParameterivARB, nullptr);
    seam.set(__glewGetInfoLogARB, nullptr);
    seam.set(__glewDeleteObjectARB, nullptr);
    useCoreShaderObjectEntryPoints();
    ASSERT_NE(__glewUseProgramObjectARB, nullptr);
    // Remembers the count, so that the check after the draw sees just the two shaders made from
    // here on. A count above two would mean that one creation was recorded twice.
    const size_t shadersBefore = gShaders.size();

    HighLevelGpuProgramPtr vs = program("core.vert", GPT_VERTEX_PROGRAM, kPassVS);
    HighLevelGpuProgramPtr fs = program("core.frag", GPT_FRAGMENT_PROGRAM,
                                        "uniform vec4 c; void main() { gl_FragColor = c; }\n");
    GpuProgramParametersSharedPtr params = fs->createParameters();
    params->setNamedConstant("c", Vector4(0, 1, 0, 1));
    drawWith(vs, fs, params);
    EXPECT_TRUE(looks(centre(), 0, 255, 0));
    EXPECT_EQ(gShaders.size(), shadersBefore + 2);

    // The calls that take any object tell shaders and programs apart: a compile error's
    // log comes from the shader, a link error's from the program.
    HighLevelGpuProgramPtr bad = program("core bad.frag", GPT_FRAGMENT_PROGRAM, "void main() { nonsense; }\n");
    EXPECT_NE(capture([&] { bad->load(); }).find("nonsense"), String::npos);
    // Core GL has separate delete calls for shaders and programs, so the deletion too must find
    // out which kind of object it was given.
    EXPECT_FALSE(glIsShader(gShaders.back()));
    HighLevelGpuProgramPtr needy = program("core needy.frag", GPT_FRAGMENT_PROGRAM,
                                           "varying vec4 v; void main() { gl_FragColor = v; }\n");
    bind(vs);
    bind(needy);
    EXPECT_NE(capture([&] { links().getActiveLinkProgram(); }).find("Error linking GLSL Program Object"),
              String::npos);
    removeAll();
    // Includes the program whose link failed. It must be deleted along with the one that drew.
    for (GLhandleARB p : gPrograms)
        EXPECT_FALSE(glIsProgram(p));
}

// Tries one unit number below the range and one just above it. Each is followed by a good value,
// to show that a refused upload leaves the program usable.
TEST_F(GLSLPrograms, ASamplerOutsideTheDriversTextureUnitsIsRefused)
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    ASSERT_GT(units, 1);
    HighLevelGpuProgramPtr vs = program("pass.vert", GPT_VERTEX_PROGRAM, kPassVS);
    HighLevelGpuProgramPtr fs = program("sampled.frag", GPT_FRAGMENT_PROGRAM,
                                        "uniform sampler2D ts[2];\n"
                                        "void main() { gl_FragColor = texture2D(ts[1], vec2(0.5)); }\n");
    bind(vs);
    bind(fs);
    GpuProgramParametersSharedPtr params = fs->createParameters();
    // Units count from 0, so the number of units is itself the first value that is too high.
    for (int unit : {-1, units})
    {
        SCOPED_TRACE(unit);
        // Only the second element is bad, and the message must name its value, not the 0 before
        // it.
        setInts(*params, "ts", {0, unit});
        EXPECT_EQ(capture([&] { e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL); }),
                  "Cannot set the sampler ts of GLSL program sampled.frag to texture unit " + std::to_string(unit) +
                      ": the driver has " + std::to_string(units) + " texture units for shaders");
        // No GL error is pending, so the refusal came from the engine before the bad value reached
        // the driver.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLSLLinkProgram* link = links().getActiveLinkProgram();
        ASSERT_NE(link, nullptr);
        // The record must still match the driver: had the refused values been noted as sent, it
        // would now differ.
        EXPECT_TRUE(link->_checkUniformRecord());

        // The next good value is sent, whatever the record saw of the refused one.
        setInts(*params, "ts", {0, 1});
        e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
        // Starts from -7, which is neither the value expected nor one that the test sends, so a
        // query that wrote nothing cannot pass.
        GLint value = -7;
        glGetUniformiv(link->getGLHandle(), glGetUniformLocation(link->getGLHandle(), "ts[1]"), &value);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    removeAll();
}
