// ARB assembly programs on the real driver: loading from the resource groups with
// the driver's error position, constants reaching the local parameters, binding
// through the render system, generic attributes and pass iterations in pictures.

#include "VeskGLTestFixture.h"

#include "VeskDriverSeam.h"
#include "VeskTestMedia.h"
#include "VeskTestQuad.h"

#include "VeskException.h"
#include "programs/VeskGLGpuProgram.h"
#include "programs/VeskGLGpuProgramManager.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskHardwareBufferManager.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>

using namespace std::string_literals;

using namespace Vesk;
using VeskTest::Quad;
using VeskTest::RGB;

namespace {

// Passes the position through untransformed, so vertices must already be in clip space, and writes
// local parameter 0 as the colour. A picture or a readback of register 0 therefore shows directly
// which constant arrived.
const char* kConstantColourVP = "!!ARBvp1.0\n"
                                "PARAM colour = program.local[0];\n"
                                "MOV result.position, vertex.position;\n"
                                "MOV result.color, colour;\n"
                                "END\n";

// Ignores the interpolated colour, so what is drawn depends on local parameter 0 of the fragment
// target alone, whatever the vertex stage writes.
const char* kConstantColourFP = "!!ARBfp1.0\n"
                                "PARAM colour = program.local[0];\n"
                                "MOV result.color, colour;\n"
                                "END\n";

// Loads p and turns the outcome into text: the description of an InternalErrorException, or a
// phrase for any other result. The callers search that text for the expected message, so a wrong
// outcome fails their checks and is printed with them. Handlers are tried in order, so the
// specific one has to stand first.
String loadError(const GpuProgramPtr& p)
{
    try
    {
        p->load();
    }
    catch (const InternalErrorException& e)
    {
        // Checked here so that each failed load in the tests also proves that the exception names
        // its program as the source.
        EXPECT_EQ(e.getSource(), p->getName());
        return e.getDescription();
    }
    catch (const Exception& e)
    {
        return "unexpected " + e.getFullDescription();
    }
    return "no exception";
}

// Asks GL itself, not the render system's record. The start value -1 keeps a query that wrote
// nothing apart from 0, which means that no program is bound.
GLint boundProgram(GLenum target)
{
    GLint id = -1;
    glGetProgramivARB(target, GL_PROGRAM_BINDING_ARB, &id);
    return id;
}

// Local parameters belong to a program object, so this reads those of the program bound to target
// at the moment; bind the right one first. The -7 shows a query that wrote nothing and differs
// from the -1 that the tests store as their mark for "not sent".
std::vector<float> local(GLenum target, GLuint index)
{
    GLfloat v[4] = {-7, -7, -7, -7};
    glGetProgramLocalParameterfvARB(target, index, v);
    return std::vector<float>(v, v + 4);
}

// Compares channel by channel. The tolerance absorbs the rounding to 8 bits: 0.5 may be stored as
// 127 or 128, and both pass against 128 with the default of 2.
bool looksLike(const RGB& p, int r, int g, int b, int tol = 2)
{
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

// Gives each test a small borderless window and short ways to make programs, from memory or from
// files in a temporary directory that is made on first use. The tests alternate between the render
// system, whose behaviour is under test, and raw GL calls that check the driver's state behind it.
class ArbPrograms : public VeskTest::GLTest
{
protected:
    ArbPrograms()
        : GLTest("GLArbProgramTests.log",
                 VeskTest::GLBringUp().window("programs", size, size).borderless().withViewport().picturesOfFailures())
    {
    }

    // Stays empty until fromFile() makes the directory; TearDown() takes that emptiness as the
    // sign that no resource location was added and nothing has to be removed.
    String dir;
    // Side of the square window in pixels. The picture tests rely on it: (32, 32) is the middle,
    // while x = 16 and x = 48 lie in the left and right halves.
    static const int size = 64;

    void prepare() override
    {
        drawInClipSpace(false);
        e.rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, ColourValue::Black);
        // mgr() fetches this singleton for every program made here, so its absence is reported
        // once at the start and not as a crash inside a helper.
        ASSERT_NE(GpuProgramManager::getSingletonPtr(), nullptr);
    }

    void TearDown() override
    {
        // The base goes first so that failures it records count in HasFailure() below. The
        // resource group manager has to outlive this call, since the location is removed from it
        // afterwards.
        GLTest::TearDown();
        if (!dir.empty())
        {
            // The location is taken out before its files go. After a failure the directory stays
            // on disk, so the program files that led to it can be looked at.
            ResourceGroupManager::getSingleton().removeResourceLocation(dir);
            if (!HasFailure())
                std::filesystem::remove_all(dir);
        }
    }

    GpuProgramManager& mgr() { return GpuProgramManager::getSingleton(); }
    RGB at(int x, int y) { return pixel(x, y); }

    /// Writes a program file into a resource location of its own and creates the program from it.
    GpuProgramPtr fromFile(const String& name, const String& source, GpuProgramType type, const String& syntax)
    {
        // One directory serves all files of a test, and the location is registered just once,
        // together with it.
        if (dir.empty())
        {
            dir = VeskTest::makeTempDir("programs");
            ResourceGroupManager::getSingleton().addResourceLocation(dir);
        }
        // Binary mode keeps each newline a single byte, which the tests comparing the source and
        // its length need. The temporary stream closes at the end of this statement, so the file
        // is complete before the program that refers to it is created.
        std::ofstream(dir + "/" + name, std::ios::binary) << source;
        return mgr().createProgram(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, name, type, syntax);
    }

    // Hands the source over in memory, so no file or resource location is involved and load() can
    // fail only on the program itself or the driver's state.
    GpuProgramPtr fromText(const String& name, const String& source, GpuProgramType type, const String& syntax)
    {
        return mgr().createProgramFromString(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, source, type,
                                             syntax);
    }

    // An unchecked cast, valid only where the program's class is known to be GLArbGpuProgram. The
    // program made for a syntax code without a class must not go through it.
    static GLArbGpuProgram* arb(const GpuProgramPtr& p) { return static_cast<GLArbGpuProgram*>(p.get()); }
};

}

// Ties three things together: the profiles in the capabilities, the factories named in the log and
// the class a program gets. The log text is matched as one string, so the order of the codes
// counts as well as their presence.
TEST_F(ArbPrograms, FactoriesFollowTheDetectedProfiles)
{
    const RenderSystemCapabilities* caps = e.rs->getCapabilities();
    ASSERT_TRUE(caps->isShaderProfileSupported("arbvp1"));
    ASSERT_TRUE(caps->isShaderProfileSupported("arbfp1"));
    EXPECT_TRUE(e.log->contains("GL program factories for: arbvp1 ps_1_4 ps_1_3 ps_1_2 ps_1_1 arbfp1"));
    EXPECT_TRUE(mgr().isSyntaxSupported("arbvp1"));
    // The detected driver offers no NV profile. NVProfilesAndTheGeometryTargetThroughTheSeam adds
    // this code by hand to reach its factory.
    EXPECT_FALSE(mgr().isSyntaxSupported("vp40"));

    GpuProgramPtr vp = fromText("vp", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    GpuProgramPtr fp = fromText("fp", kConstantColourFP, GPT_FRAGMENT_PROGRAM, "arbfp1");
    ASSERT_NE(dynamic_cast<GLArbGpuProgram*>(vp.get()), nullptr);
    EXPECT_EQ(arb(vp)->getGLTarget(), static_cast<GLenum>(GL_VERTEX_PROGRAM_ARB));
    EXPECT_EQ(arb(fp)->getGLTarget(), static_cast<GLenum>(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_TRUE(vp->isSupported());
    // A code without a class gets a program that does nothing, and says so.
    GpuProgramPtr ps = fromText("ps", "ps_1_4\n", GPT_FRAGMENT_PROGRAM, "vs_9_9");
    // The syntax code 'vs_9_9' decides the class, not the source text: that names ps_1_4, a code
    // that does have a factory.
    EXPECT_FALSE(ps->isSupported());
    EXPECT_TRUE(e.log->contains(
        "WARNING: no GL program class serves the syntax code 'vs_9_9'; the program ps will do nothing"));
}

// Follows a file program from creation to the driver. Creating it reads nothing, load() fetches
// the text, and the driver's own length and limit queries then show that the whole text arrived.
TEST_F(ArbPrograms, LoadFromAFileOfTheResourceGroup)
{
    GpuProgramPtr vp = fromFile("colour.vp", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    EXPECT_FALSE(vp->isLoaded());
    vp->load();
    ASSERT_TRUE(vp->isLoaded());
    EXPECT_EQ(vp->getSource(), kConstantColourVP);
    EXPECT_EQ(boundProgram(GL_VERTEX_PROGRAM_ARB), 0) << "loading leaves nothing bound";
    // glGetProgramivARB answers for the program bound to the target, and load() left none there,
    // so the program is bound by hand for the two queries and taken off again after them.
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, arb(vp)->getProgramID());
    GLint length = 0, native = 0;
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &length);
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    // The driver counts the bytes it was given; equality with strlen shows that neither a
    // terminating NUL nor any padding was sent along.
    EXPECT_EQ(length, static_cast<GLint>(strlen(kConstantColourVP)));
    EXPECT_EQ(native, GL_TRUE);

    // Creating a program for a file that does not exist succeeds. The lookup happens in load(),
    // which throws and leaves the program unloaded.
    GpuProgramPtr missing = mgr().createProgram("missing.vp", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                                "missing.vp", GPT_VERTEX_PROGRAM, "arbvp1");
    EXPECT_THROW(missing->load(), FileNotFoundException);
    EXPECT_FALSE(missing->isLoaded());
}

// Runs a table of broken sources through load() and compares the exception's text with what the
// driver reports about the same failure. It then checks that the failure left no bound program, no
// GL error and no loaded state behind.
TEST_F(ArbPrograms, BadProgramsSayWhereAndStayUnloaded)
{
    GLint maxLocals = 0;
    // Registers count from 0, so with a limit of N the last valid one is N - 1. The row that
    // declares program.local[N] thus asks for the first one refused, whatever N this driver has.
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, &maxLocals);
    ASSERT_GT(maxLocals, 0);
    struct Row
    {
        const char* what;
        GpuProgramType type;
        String source;
        String line;  // the source line named in the message, empty when the driver names none
    } rows[] = {
        {"missing comma", GPT_VERTEX_PROGRAM,
         "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.color vertex.color;\nEND\n",
         "source line 3: MOV result.color vertex.color;"},
        {"unknown opcode", GPT_FRAGMENT_PROGRAM, "!!ARBfp1.0\nFOO result.color, fragment.color;\nEND\n",
         "source line 2: FOO result.color, fragment.color;"},
        {"no END", GPT_FRAGMENT_PROGRAM, "!!ARBfp1.0\nMOV result.color, fragment.color;\n", ""},
        {"wrong header", GPT_VERTEX_PROGRAM, "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", ""},
        {"undeclared temporary", GPT_VERTEX_PROGRAM, "!!ARBvp1.0\nMOV result.position, t;\nEND\n",
         "source line 2: MOV result.position, t;"},
        {"local parameter beyond the driver's limit", GPT_FRAGMENT_PROGRAM,
         "!!ARBfp1.0\nPARAM c = program.local[" + std::to_string(maxLocals) + "];\nMOV result.color, c;\nEND\n",
         "source line 2: PARAM c = program.local[" + std::to_string(maxLocals) + "];"},
        {"empty", GPT_VERTEX_PROGRAM, "", ""},
        {"a NUL before the end", GPT_FRAGMENT_PROGRAM,
         "!!ARBfp1.0\nMOV result.color, fragment.color;\n\0MOV result.color, fragment.color;\nEND\n"s,
         "source line 3: "},
    };
    int n = 0;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // Gives the names bad0, bad1 and so on in table order. The check after the loop picks up
        // bad0, so the first row has to stay a vertex program.
        const String name = "bad" + std::to_string(n++);
        GpuProgramPtr p = fromText(name, r.source, r.type, r.type == GPT_VERTEX_PROGRAM ? "arbvp1" : "arbfp1");
        const String text = loadError(p);
        // Fragment programs too are "vertex" programs in this message.
        const String prefix = "Cannot load GL vertex program " + name + ".  Line ";
        // An ASSERT, because the substr() calls below cut the text at the prefix's length and mean
        // nothing if the prefix differs.
        ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
        // GL uses -1 for "no error", so -2 is the mark for a query that wrote nothing. The
        // position stays readable after the failed load because no other program string has been
        // sent since.
        GLint pos = -2;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &pos);
        // Cuts out the number between "Line " and the next colon. It is GL's error position, a
        // byte offset into the source, and so is compared with pos; the readable line number comes
        // later in the text, after "source line".
        EXPECT_EQ(text.substr(prefix.size(), text.find(':', prefix.size()) - prefix.size()), std::to_string(pos));
        const char* glText = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        EXPECT_NE(text.find(String(":\n") + glText), String::npos) << text;
        if (!r.line.empty())
        {
            // The leading newline demands that the quoted source line begins a line of its own in
            // the message.
            EXPECT_NE(text.find("\n" + r.line), String::npos) << text;
        }
        EXPECT_FALSE(p->isLoaded());
        EXPECT_FALSE(p->isSupported()) << "a failed load marks the program";
        EXPECT_EQ(boundProgram(arb(p)->getGLTarget()), 0) << "nothing of the failed load stays bound";
        // The refused program string raised a GL error. load() has to consume it, or the next GL
        // check would blame unrelated code.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Mended source loads again.
    GpuProgramPtr p = mgr().getProgramByName("bad0");
    // Giving a program new source clears the mark of the failed load: isSupported() is true again
    // before load() has even tried the new text.
    p->setSource(kConstantColourVP);
    EXPECT_TRUE(p->isSupported());
    p->load();
    EXPECT_TRUE(p->isLoaded());
}

// An error raised by earlier GL calls must not be mistaken for a failure of the program being
// loaded. The load reports it in the log under the program's name and carries on.
TEST_F(ArbPrograms, AnErrorPendingBeforeTheLoadIsLoggedAndTheLoadGoesOn)
{
    GpuProgramPtr vp = fromText("after-error", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    // With 0 bound, the bad text goes to GL's default program object and not to vp, so the only
    // thing left over for the load is the pending error.
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, 3, "bad");  // GL_INVALID_OPERATION
    vp->load();
    EXPECT_TRUE(vp->isLoaded());
    EXPECT_TRUE(e.log->contains("Invalid Operation before loading program after-error"));
}

namespace {

// A driver that takes at most kInstructionLimit instructions: it refuses the first one
// beyond, as a syntax error there (the programs here have one "ADD" per line).
const int kInstructionLimit = 8;
// The driver's own entry point, kept while the hook stands in for it. It has to be saved before
// the seam is set, or the hook would call itself. It is a global because a GL entry point has no
// argument to carry state.
PFNGLPROGRAMSTRINGARBPROC gRealProgramString = 0;

// Damages the source just before the real driver sees it, so the refusal, the error position and
// the error string all come from the real parser.
void GLAPIENTRY limitedProgramString(GLenum target, GLenum format, GLsizei len, const void* string)
{
    // GL passes a length and does not need a terminator, so the copy is made by length.
    String s(static_cast<const char*>(string), static_cast<size_t>(len));
    size_t pos = 0;
    // Finds the ADD with number kInstructionLimit + 1: for a limit of 8, n runs from 0 to 8, nine
    // searches, and pos ends at the newline before the ninth ADD. With fewer ADDs pos becomes
    // npos, the loop stops, and the source goes on unchanged. Searching from pos + 1 steps past
    // the match just found.
    for (int n = 0; n <= kInstructionLimit && pos != String::npos; ++n)
        pos = s.find("\nADD ", pos + 1);
    if (pos != String::npos)
        s.replace(pos + 1, 3, "XXX");
    // "XXX" is as long as "ADD", so length, line numbers and byte positions are those of the
    // caller's source.
    gRealProgramString(target, format, static_cast<GLsizei>(s.size()), s.c_str());
}

// Kept for overNativeLimits(), and saved before the hook goes in, as with gRealProgramString.
PFNGLGETPROGRAMIVARBPROC gRealGetProgramiv = 0;

// Lets the real driver answer first and then changes only the reply about the native limits. Every
// other query, such as the number of local parameters, keeps its true value.
void GLAPIENTRY overNativeLimits(GLenum target, GLenum pname, GLint* params)
{
    gRealGetProgramiv(target, pname, params);
    if (pname == GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB)
        *params = GL_FALSE;
}

}

// Covers three drivers with one source: one that refuses the instruction after its limit, one that
// takes them all, and one that takes them but reports the program as beyond its native limits.
// Only the first makes load() fail.
TEST_F(ArbPrograms, TooManyInstructionsForTheDriverNameTheFirstOneBeyond)
{
    String source = "!!ARBvp1.0\nTEMP t;\nMOV t, vertex.position;\n";
    // Four ADDs past the limit, 12 for a limit of 8, so that several lines are too many and the
    // message has to pick the first of them.
    for (int i = 0; i < kInstructionLimit + 4; ++i)
        source += "ADD t, t, t;\n";
    source += "MOV result.position, t;\nEND\n";
    GpuProgramPtr p = fromText("long", source, GPT_VERTEX_PROGRAM, "arbvp1");
    {
        VeskTest::DriverSeam seam;
        // Saved before the seam replaces the pointer. The inner scope ends the replacement before
        // the same program is loaded on the real driver.
        gRealProgramString = __glewProgramStringARB;
        seam.set(__glewProgramStringARB, limitedProgramString);
        const String text = loadError(p);
        // Header, TEMP, MOV, then the limit's worth of ADDs: the next line is the first refused.
        EXPECT_NE(text.find("\nsource line " + std::to_string(3 + kInstructionLimit + 1) + ": ADD t, t, t;"),
                  String::npos)
            << text;
        EXPECT_FALSE(p->isLoaded());
    }
    // The same program on the real driver, which allows far more.
    p->setSource(source);
    // setSource() with the same text is enough to clear the failure mark, so this load is
    // attempted afresh.
    p->load();
    EXPECT_TRUE(p->isLoaded());
    // Makes sure the warning is not in the log yet, so that finding it below proves that the last
    // load wrote it.
    EXPECT_FALSE(e.log->contains("Warning: GL program long exceeds the driver's native limits and may run in software"));

    // Beyond the native limits it still loads, with a warning.
    p->unload();
    VeskTest::DriverSeam seam;
    gRealGetProgramiv = __glewGetProgramivARB;
    seam.set(__glewGetProgramivARB, overNativeLimits);
    p->load();
    EXPECT_TRUE(p->isLoaded());
    EXPECT_TRUE(e.log->contains("Warning: GL program long exceeds the driver's native limits and may run in software"));
}

// Follows constants from the parameter set to the driver's registers. Matrices, vectors, a
// constant of one register and a half and the variability mask are all checked by reading the
// registers back, with -1 stored beforehand where nothing should arrive.
TEST_F(ArbPrograms, ConstantsReachTheLocalParameters)
{
    GpuProgramPtr vp = fromText("locals", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    vp->load();
    GpuProgramParametersSharedPtr params = vp->createParameters();
    Matrix4 m;
    // Makes element [row][col] equal 4 * row + col. All sixteen values differ, so a transposed or
    // shifted upload cannot pass.
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = static_cast<Real>(i);
    // A matrix takes four registers from its index on, here 2 to 5, and the world matrix below
    // takes 8 to 11. The indices are spaced so that no constant overlaps another.
    params->setConstant(2, m);
    params->setConstant(0, Vector4(0.25f, 0.5f, 0.75f, 1));
    params->setAutoConstant(8, GpuProgramParameters::ACT_WORLD_MATRIX);  // per object
    // Six floats: one register and a half, followed in the array by another constant.
    const size_t six = params->_getFloatConstantPhysicalIndex(12, 6, GPV_GLOBAL);
    const float sixValues[6] = {1, 2, 3, 4, 5, 6};
    params->_writeRawConstants(six, sixValues, 6);
    params->setConstant(20, Vector4(9, 9, 9, 9));
    // Guards the padding check further down: only if the 9 lies directly behind the six floats
    // would reading two floats too many bring it into register 13.
    ASSERT_EQ(params->getFloatConstantList()[six + 6], 9.0f) << "the neighbour follows the six floats";

    const GLenum t = GL_VERTEX_PROGRAM_ARB;
    e.rs->bindGpuProgram(vp.get());
    // Written straight to the bound program, past the parameter set, so a register that still
    // reads -1 later was not sent.
    for (GLuint i : {8u, 9u, 11u})
        glProgramLocalParameter4fARB(t, i, -1, -1, -1, -1);
    e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_GLOBAL);
    EXPECT_EQ(local(t, 0), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    // Each row of the matrix fills one register. Row 1 is 4, 5, 6, 7 and is expected in register
    // 3.
    for (GLuint row = 0; row < 4; ++row)
        EXPECT_EQ(local(t, 2 + row), (std::vector<float>{m[row][0], m[row][1], m[row][2], m[row][3]})) << row;
    EXPECT_EQ(local(t, 8), (std::vector<float>{-1, -1, -1, -1})) << "per-object constants wait for their mask";
    EXPECT_EQ(local(t, 12), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(local(t, 13), (std::vector<float>{5, 6, 0, 0})) << "the half register is padded, not filled from the neighbour";
    EXPECT_EQ(local(t, 20), (std::vector<float>{9, 9, 9, 9}));

    // The per-object pass sends only the world matrix.
    glProgramLocalParameter4fARB(t, 0, -1, -1, -1, -1);
    AutoParamDataSource source;
    // makeTrans puts the translation in the last column, so the rows are (1, 0, 0, 3), (0, 1, 0,
    // 4), (0, 0, 1, 5) and (0, 0, 0, 1). As each row is one register, 8 is expected to end in 3
    // and 9 in 4.
    Matrix4 world;
    world.makeTrans(Vector3(3, 4, 5));
    source.setWorldMatrix(world);
    params->_updateAutoParams(&source, GPV_PER_OBJECT);
    e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_PER_OBJECT);
    EXPECT_EQ(local(t, 8), (std::vector<float>{1, 0, 0, 3}));
    EXPECT_EQ(local(t, 9), (std::vector<float>{0, 1, 0, 4}));
    EXPECT_EQ(local(t, 11), (std::vector<float>{0, 0, 0, 1}));
    // Register 0 was overwritten with -1 above. That it stays so shows that the global constants
    // were not sent again under the per-object mask.
    EXPECT_EQ(local(t, 0), (std::vector<float>{-1, -1, -1, -1}));
    EXPECT_EQ(e.rs->getActiveGpuProgramParameters(GPT_VERTEX_PROGRAM), params);
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    EXPECT_EQ(e.rs->getActiveGpuProgramParameters(GPT_VERTEX_PROGRAM), nullptr);
}

// Draws twice with the same two programs and changes only the constant in between, so a picture
// that does not follow the second colour points to a stale register.
TEST_F(ArbPrograms, APictureDrivenByAConstant)
{
    GpuProgramPtr vp = fromFile("pass.vp",
                                "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.color, 1;\nEND\n",
                                GPT_VERTEX_PROGRAM, "arbvp1");
    GpuProgramPtr fp = fromFile("colour.fp", kConstantColourFP, GPT_FRAGMENT_PROGRAM, "arbfp1");
    vp->load();
    fp->load();
    GpuProgramParametersSharedPtr params = fp->createParameters();
    Quad q(-1, -1, 1, 1);
    e.rs->bindGpuProgram(vp.get());
    e.rs->bindGpuProgram(fp.get());
    for (const ColourValue& c : {ColourValue(1, 0, 0), ColourValue(0, 0.5f, 1)})
    {
        params->setConstant(0, c);
        // Setting a constant changes only the parameter set. The registers take it over in this
        // call, which therefore has to stand between setConstant() and the draw.
        e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
        e.rs->_render(q.op);
        // Green is rounded and not cut off because 0.5 * 255 is 127.5; adding 0.5 makes the
        // expected value 128. Red and blue are 0 or 1 here and need no rounding.
        EXPECT_TRUE(looksLike(at(32, 32), int(c.r * 255), int(c.g * 255 + 0.5f), int(c.b * 255)))
            << at(32, 32).r << " " << at(32, 32).g << " " << at(32, 32).b;
    }
    e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
}

namespace {

// Names as a driver hands them out that reuses freed ones at once (Mesa does not).
std::set<GLuint> gLiveNames;

// Hands out the smallest unused number from 1000 up, so a freed name is the next one given. The
// real generator is not called: an ARB program object comes to life when its name is first bound,
// so the real driver accepts these numbers.
void GLAPIENTRY lowestFreeNames(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
    {
        GLuint name = 1000;
        while (gLiveNames.count(name))
            ++name;
        gLiveNames.insert(name);
        names[i] = name;
    }
}

// Only deletion needs its real counterpart, since lowestFreeNames() replaces the generator
// completely.
PFNGLDELETEPROGRAMSARBPROC gRealDeletePrograms = 0;

// Marks the names as free for lowestFreeNames() and then has the real driver delete the objects,
// so both sides agree on what exists.
void GLAPIENTRY freeNames(GLsizei n, const GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
        gLiveNames.erase(names[i]);
    gRealDeletePrograms(n, names);
}

}

// After an unload the driver may give the old name to another program. If the unloaded program
// still used it, loading it again would overwrite the other one's object. The hooks make that
// reuse certain: a has 1000 and frees it, b gets 1000, and a must come back with 1001.
TEST_F(ArbPrograms, AReloadDoesNotTakeANameHandedOutAgain)
{
    VeskTest::DriverSeam seam;
    gLiveNames.clear();
    gRealDeletePrograms = __glewDeleteProgramsARB;
    seam.set(__glewGenProgramsARB, lowestFreeNames);
    seam.set(__glewDeleteProgramsARB, freeNames);

    const String otherSource = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    GpuProgramPtr a = fromText("a", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    a->load();
    const GLuint first = arb(a)->getProgramID();
    a->unload();
    GpuProgramPtr b = fromText("b", otherSource, GPT_VERTEX_PROGRAM, "arbvp1");
    b->load();
    EXPECT_EQ(arb(b)->getProgramID(), first) << "this driver hands the freed name on";
    a->reload();  // not loaded: nothing
    a->load();
    EXPECT_NE(arb(a)->getProgramID(), arb(b)->getProgramID());

    GLint length = 0;
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, arb(b)->getProgramID());
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &length);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    // Asks the driver about b's object itself. The two sources differ in length, so a load of a
    // into b's name would show here.
    EXPECT_EQ(length, static_cast<GLint>(otherSource.size())) << "b keeps its own program";

    // Every name goes back: the never-loaded one too.
    GpuProgramPtr c = fromText("c", otherSource, GPT_VERTEX_PROGRAM, "arbvp1");
    // Names are taken when a program is created, not at its first load, so c counts although it is
    // not loaded: 1000 for b, 1001 for a and 1002 for c.
    EXPECT_EQ(gLiveNames.size(), 3u);
    mgr().remove(a);
    mgr().remove(b);
    mgr().remove(c);
    // The manager's references went with remove(), and these are the last ones. The names come
    // back when the programs are destroyed, which has to happen while the seam still leads to
    // freeNames().
    a.reset();
    b.reset();
    c.reset();
    EXPECT_TRUE(gLiveNames.empty());
}

namespace {

/// Says what the render system asked of it, in order; touches no GL.
class CountingProgram : public GLGpuProgram
{
public:
    // Shared by all programs of a test and owned by the test, so the order of calls across several
    // programs can be read from one list. It must outlive the programs that write to it.
    std::vector<String>* journal;
    int binds = 0, unbinds = 0, uploads = 0, passUploads = 0;
    // Stays -1 until an upload brings a set with a constant named "ambient", which keeps "not
    // sent" apart from a sent value of 0.
    float seenAmbient = -1;

    CountingProgram(const String& name, GpuProgramType type, std::vector<String>* j)
        : GLGpuProgram(0, name, 0, "General"), journal(j)
    {
        // The type decides which stage the render system binds this program to. Uploads also use
        // it to ask for that stage's active set.
        setType(type);
    }
    void bindProgram() override
    {
        ++binds;
        journal->push_back("bind " + mName);
    }
    void unbindProgram() override
    {
        ++unbinds;
        journal->push_back("unbind " + mName);
    }
    /// When set: whether the render system's active set was the one sent, at the time of the upload.
    const RenderSystem* system = 0;
    bool sentTheActiveSet = false;
    // Makes the next uploads throw, for testing what the render system keeps when a program cannot
    // take its constants.
    bool failUploads = false;

    void bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16) override
    {
        // Counted, and compared with the active set, before the throw below, so a failing upload
        // can be examined too. The mask is ignored: what the render system does with it has to
        // show in the contents of the set.
        ++uploads;
        if (system)
            sentTheActiveSet = system->getActiveGpuProgramParameters(mType) == params;
        if (failUploads)
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "upload failed", "CountingProgram");
        // Sets without named constants have no such definition and leave seenAmbient as it was.
        if (const GpuConstantDefinition* d = params->_findNamedConstantDefinition("ambient"))
            seenAmbient = params->getFloatConstantList()[d->physicalIndex];
    }
    void bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr&) override { ++passUploads; }
};

}

// Checks the render system's own rules with programs that touch no GL: who is bound and unbound in
// what order, which stage receives parameters, and what the end of a frame takes off. The programs
// live on the stack, so each must be off its stage before the test returns.
TEST_F(ArbPrograms, BindingRules)
{
    std::vector<String> journal;
    CountingProgram vp("vp", GPT_VERTEX_PROGRAM, &journal), fp1("fp1", GPT_FRAGMENT_PROGRAM, &journal),
        fp2("fp2", GPT_FRAGMENT_PROGRAM, &journal), gp("gp", GPT_GEOMETRY_PROGRAM, &journal);

    e.rs->bindGpuProgram(&vp);
    e.rs->bindGpuProgram(&vp);
    EXPECT_EQ(vp.binds, 2) << "bound again each time";
    EXPECT_EQ(vp.unbinds, 0);
    EXPECT_TRUE(e.rs->isGpuProgramBound(GPT_VERTEX_PROGRAM));

    e.rs->bindGpuProgram(&fp1);
    e.rs->bindGpuProgram(&fp2);
    // Only a different program on the same stage causes an unbind, and the old one goes before the
    // new one comes. Binding vp twice gives no unbind, and the fragment programs leave vp alone.
    EXPECT_EQ(journal, (std::vector<String>{"bind vp", "bind vp", "bind fp1", "unbind fp1", "bind fp2"}));
    EXPECT_EQ(glrs()->_getBoundProgram(GPT_FRAGMENT_PROGRAM), &fp2);

    // Parameters go to the bound program of their stage only; the global bit brings in the shared sets.
    GpuSharedParametersPtr shared(new GpuSharedParameters("scene"));
    shared->addConstantDefinition("ambient", GCT_FLOAT1);
    shared->setNamedConstant("ambient", 0.75f);
    GpuNamedConstantsPtr names(new GpuNamedConstants());
    GpuConstantDefinition def;
    // The definition is put together by hand: one float at index 0 of a buffer of one float. That
    // gives the shared value a place of the same name to be copied into.
    def.constType = GCT_FLOAT1;
    def.elementSize = 1;
    def.physicalIndex = 0;
    names->map["ambient"] = def;
    names->floatBufferSize = 1;
    GpuProgramParametersSharedPtr params(new GpuProgramParameters());
    params->_setNamedConstants(names);
    params->addSharedParameters(shared);
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_PER_OBJECT);
    EXPECT_EQ(fp2.uploads, 1);
    // The value went from -1 to 0: the upload did arrive, and it carried the set's own untouched
    // float and not the shared 0.75.
    EXPECT_EQ(fp2.seenAmbient, 0.0f) << "not merged without the global bit";
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_GLOBAL);
    EXPECT_EQ(fp2.seenAmbient, 0.75f);
    EXPECT_EQ(vp.uploads, 0);
    EXPECT_EQ(e.rs->getActiveGpuProgramParameters(GPT_FRAGMENT_PROGRAM), params);
    e.rs->bindGpuProgramPassIterationParameters(GPT_FRAGMENT_PROGRAM);
    EXPECT_EQ(fp2.passUploads, 1);

    // Nothing bound for a stage: the calls have nothing to do, and do nothing.
    e.rs->bindGpuProgramParameters(GPT_GEOMETRY_PROGRAM, params, GPV_ALL);
    e.rs->bindGpuProgramPassIterationParameters(GPT_GEOMETRY_PROGRAM);
    // The value 9 is no stage at all. The call has to ignore it and not use it as an index.
    e.rs->bindGpuProgramParameters(static_cast<GpuProgramType>(9), params, GPV_ALL);
    EXPECT_EQ(e.rs->getActiveGpuProgramParameters(GPT_GEOMETRY_PROGRAM), nullptr);
    e.rs->unbindGpuProgram(GPT_GEOMETRY_PROGRAM);
    EXPECT_FALSE(e.rs->isGpuProgramBound(GPT_GEOMETRY_PROGRAM));

    // The frame's end takes vertex and fragment programs off, in that order, and leaves the geometry one.
    e.rs->bindGpuProgram(&gp);
    // Cleared after gp is bound, so the journal holds nothing but what _endFrame() does.
    journal.clear();
    e.rs->_endFrame();
    EXPECT_EQ(journal, (std::vector<String>{"unbind vp", "unbind fp2"}));
    EXPECT_FALSE(e.rs->isGpuProgramBound(GPT_VERTEX_PROGRAM));
    EXPECT_FALSE(e.rs->isGpuProgramBound(GPT_FRAGMENT_PROGRAM));
    EXPECT_TRUE(e.rs->isGpuProgramBound(GPT_GEOMETRY_PROGRAM));
    EXPECT_EQ(e.rs->getActiveGpuProgramParameters(GPT_FRAGMENT_PROGRAM), nullptr);
    e.rs->_endFrame();
    EXPECT_EQ(journal.size(), 2u) << "nothing more to unbind";
    // _endFrame() leaves the geometry program bound, and the render system was given the address
    // of a local object, so it has to be taken off by hand before gp goes out of scope.
    e.rs->unbindGpuProgram(GPT_GEOMETRY_PROGRAM);
    EXPECT_EQ(gp.unbinds, 1);
}

// Watches the lifetime of parameter sets through reference counts and weak pointers. The stage
// holds exactly one reference to its active set, takes it before the upload, and gives it up when
// another set replaces it or the program is unbound.
TEST_F(ArbPrograms, TheStageOwnsItsActiveParameterSet)
{
    std::vector<String> journal;
    CountingProgram fp("fp", GPT_FRAGMENT_PROGRAM, &journal);
    fp.system = e.rs;
    e.rs->bindGpuProgram(&fp);
    GpuProgramParametersSharedPtr a(new GpuProgramParameters()), b(new GpuProgramParameters());
    // A weak pointer observes the set without keeping it alive, so expired() tells exactly whether
    // the stage still holds it.
    std::weak_ptr<GpuProgramParameters> aLeft = a;

    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, a, GPV_ALL);
    EXPECT_TRUE(fp.sentTheActiveSet) << "the set is already the active one when it is sent";
    a.reset();
    ASSERT_FALSE(aLeft.expired()) << "the stage keeps a set its caller dropped";
    EXPECT_EQ(e.rs->getActiveGpuProgramParameters(GPT_FRAGMENT_PROGRAM), aLeft.lock());
    // Pass iterations work on the active set. This call comes after the caller has dropped its own
    // reference and so depends on the stage's.
    e.rs->bindGpuProgramPassIterationParameters(GPT_FRAGMENT_PROGRAM);
    EXPECT_EQ(fp.passUploads, 1);

    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, b, GPV_ALL);
    EXPECT_TRUE(fp.sentTheActiveSet);
    EXPECT_TRUE(aLeft.expired()) << "once replaced, the dropped set goes";
    EXPECT_EQ(b.use_count(), 2) << "the caller's reference and the stage's";
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, b, GPV_ALL);
    EXPECT_EQ(b.use_count(), 2) << "sending the active set again takes no other reference";
    // One upload for a and two for b: sending the set that is already active still reaches the
    // program.
    EXPECT_EQ(fp.uploads, 3);

    // An upload that fails leaves the new set active and the replaced one released.
    std::weak_ptr<GpuProgramParameters> bLeft = b;
    // Leaves the stage as the only owner of the set, so that its release during the failing call
    // can be seen through bLeft.
    b.reset();
    GpuProgramParametersSharedPtr c(new GpuProgramParameters());
    fp.failUploads = true;
    EXPECT_THROW(e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, c, GPV_ALL), RenderingAPIException);
    EXPECT_TRUE(bLeft.expired());
    // The change of the active set is not rolled back when the upload throws, so a caller that
    // catches the exception finds c active.
    EXPECT_EQ(e.rs->getActiveGpuProgramParameters(GPT_FRAGMENT_PROGRAM), c);

    e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    EXPECT_EQ(c.use_count(), 1) << "unbinding lets the set go";
}

// Checks with GL queries that the end of a frame switches both targets off and binds 0 to them.
// The second half then makes sure that the recorded GL state does not survive into a fresh set of
// contexts.
TEST_F(ArbPrograms, AfterTheFrameNoProgramIsBoundInGL)
{
    GpuProgramPtr vp = fromText("vp", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    GpuProgramPtr fp = fromText("fp", kConstantColourFP, GPT_FRAGMENT_PROGRAM, "arbfp1");
    vp->load();
    fp->load();
    e.rs->bindGpuProgram(vp.get());
    e.rs->bindGpuProgram(fp.get());
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_EQ(boundProgram(GL_FRAGMENT_PROGRAM_ARB), static_cast<GLint>(arb(fp)->getProgramID()));
    e.rs->_endFrame();
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_EQ(boundProgram(GL_VERTEX_PROGRAM_ARB), 0);
    EXPECT_EQ(boundProgram(GL_FRAGMENT_PROGRAM_ARB), 0);
    // The program class keeps a record of what is bound and enabled, in order to skip needless
    // calls. This check is what the tests use to see that the record still agrees with GL.
    EXPECT_TRUE(arb(vp)->_checkStateRecord());

    // A new bring-up has new contexts: nothing recorded of the old ones may skip a call.
    e.rs->bindGpuProgram(vp.get());
    // The test's own references go before the shutdown, so they do not keep the programs alive
    // beyond their context.
    vp.reset();
    fp.reset();
    e.rs->shutdown();
    bringUp();
    GpuProgramPtr again = fromText("again", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    again->load();
    e.rs->bindGpuProgram(again.get());
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_EQ(boundProgram(GL_VERTEX_PROGRAM_ARB), static_cast<GLint>(arb(again)->getProgramID()));
    EXPECT_TRUE(arb(again)->_checkStateRecord());
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

namespace {

// The names passed to glBindProgramARB, in order. The target is not kept, since the test that uses
// this binds vertex programs only.
std::vector<GLuint> gBinds;
PFNGLBINDPROGRAMARBPROC gRealBind = 0;

void GLAPIENTRY recordBind(GLenum target, GLuint id)
{
    gBinds.push_back(id);
    gRealBind(target, id);
}

}

// Checks the number of GL binds when programs of one stage follow each other, and that the record
// behind the skipped calls stays right through loads and unloads made in between.
TEST_F(ArbPrograms, SwitchingProgramsOfAStageBindsOnlyTheNewName)
{
    GpuProgramPtr a = fromText("a", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    GpuProgramPtr b = fromText("b", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    a->load();
    b->load();
    const GLuint ida = arb(a)->getProgramID(), idb = arb(b)->getProgramID();
    // Set only after both loads, because loading binds the program and then 0, which would show up
    // in the list.
    VeskTest::DriverSeam seam;
    gBinds.clear();
    gRealBind = __glewBindProgramARB;
    seam.set(__glewBindProgramARB, recordBind);
    e.rs->bindGpuProgram(a.get());
    e.rs->bindGpuProgram(b.get());
    e.rs->bindGpuProgram(b.get());  // bound already: nothing to send
    e.rs->bindGpuProgram(a.get());
    // Four requests lead to three binds: a, b, nothing for the repeated b, then a again. No 0
    // appears in between, so the old program is not unbound in GL first.
    EXPECT_EQ(gBinds, (std::vector<GLuint>{ida, idb, ida}));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(arb(a)->_checkStateRecord());

    // A load while another program is bound leaves the target bound to nothing; the next bind mends it.
    GpuProgramPtr c = fromText("c", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    c->load();
    EXPECT_TRUE(arb(a)->_checkStateRecord());
    e.rs->bindGpuProgram(a.get());
    // The load of c had bound 0 behind the render system's back. The record must have noticed, or
    // this bind of a would have been skipped as already done.
    EXPECT_EQ(boundProgram(GL_VERTEX_PROGRAM_ARB), static_cast<GLint>(ida));
    // Unloading the bound program: GL unbinds it, and so does the record.
    a->unload();
    // Asked through b because a has just been unloaded; the record is common to the programs, so
    // either one can check it.
    EXPECT_TRUE(arb(b)->_checkStateRecord());
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(arb(b)->_checkStateRecord());
}

// Enabled targets and bound programs are state of a GL context, so a switch to another window's
// context starts without them. The render system has to bind its programs again there while its
// own record of them stays as it was.
TEST_F(ArbPrograms, AContextSwitchRebindsTheBoundPrograms)
{
    RenderWindow* second = e.root->createRenderWindow("second", 32, 32, false);
    Viewport* secondVp = second->addViewport();
    // Creating the second window may have changed the current context, so the main viewport is
    // selected again before its context is noted. This vp is the fixture's viewport, which is why
    // the program below is called vp1.
    e.rs->_setViewport(vp);
    const void* mainContext = VeskTest::currentGLContext();

    GpuProgramPtr vp1 = fromText("vp", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    vp1->load();
    std::vector<String> journal;
    CountingProgram fp("counting", GPT_FRAGMENT_PROGRAM, &journal);
    e.rs->bindGpuProgram(vp1.get());
    e.rs->bindGpuProgram(&fp);
    // Drops the first bind, so the next check sees only what the context switch causes.
    journal.clear();

    e.rs->_setViewport(secondVp);
    ASSERT_NE(VeskTest::currentGLContext(), mainContext) << "the second window has a context of its own";
    // The program is taken off before the switch is complete and put on again after it, one pair
    // for each switch.
    EXPECT_EQ(journal, (std::vector<String>{"unbind counting", "bind counting"}));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB)) << "bound in the new context";
    EXPECT_EQ(boundProgram(GL_VERTEX_PROGRAM_ARB), static_cast<GLint>(arb(vp1)->getProgramID()));
    EXPECT_EQ(glrs()->_getBoundProgram(GPT_VERTEX_PROGRAM), vp1.get()) << "the render system's record stays";
    EXPECT_TRUE(arb(vp1)->_checkStateRecord());

    e.rs->_setViewport(vp);
    EXPECT_EQ(VeskTest::currentGLContext(), mainContext);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    // One bind by hand and one for each of the two switches make 3; the unbinds come from the
    // switches alone and make 2.
    EXPECT_EQ(fp.binds, 3);
    EXPECT_EQ(fp.unbinds, 2);
    // Both programs go off before the window is destroyed, and fp, a local object, before it goes
    // out of scope.
    e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    e.rs->destroyRenderWindow("second");
}

TEST_F(ArbPrograms, GenericAttributesReachTheIndicesTheProgramReads)
{
    // Colour = tangent (attribute 14) + blend weights (attribute 1) + position-free white from neither.
    GpuProgramPtr vp = fromText("attributes",
                                "!!ARBvp1.0\n"
                                "ATTRIB tangent = vertex.attrib[14];\n"
                                "ATTRIB weights = vertex.attrib[1];\n"
                                "MOV result.position, vertex.position;\n"
                                "ADD result.color, tangent, weights;\n"
                                "END\n",
                                GPT_VERTEX_PROGRAM, "arbvp1");
    vp->load();
    // Each quad lets a single attribute decide the colour: the left one has red in the tangent and
    // zero weights, the right one a zero tangent and (0, 1, 0.5) in the weights. A mix-up of the
    // two indices or a missing array changes one half of the picture.
    Quad left(-1, -1, 0, 1, {{VES_TANGENT, Vector4(1, 0, 0, 1)}, {VES_BLEND_WEIGHTS, Vector4(0, 0, 0, 0)}});
    Quad right(0, -1, 1, 1, {{VES_TANGENT, Vector4(0, 0, 0, 0)}, {VES_BLEND_WEIGHTS, Vector4(0, 1, 0.5f, 1)}});
    e.rs->bindGpuProgram(vp.get());
    e.rs->_render(left.op);
    e.rs->_render(right.op);
    EXPECT_TRUE(looksLike(at(16, 32), 255, 0, 0));
    EXPECT_TRUE(looksLike(at(48, 32), 0, 255, 128));
    for (GLuint attrib : {1u, 14u})
    {
        // The arrays have to be off again after a draw, or a later draw without these attributes
        // would still read from the old buffers. The -1 would show a query that wrote nothing.
        GLint enabled = -1;
        glGetVertexAttribivARB(attrib, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
        EXPECT_EQ(enabled, 0) << "attribute " << attrib << " is switched off after the draw";
    }
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);

    // Without the program the same quads go through the fixed pipeline, which ignores those semantics.
    e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Black);
    e.rs->_render(left.op);
    EXPECT_TRUE(looksLike(at(16, 32), 255, 255, 255));
}

namespace {

// Keeps only the first component of the four, since the iteration number is sent in x.
struct LocalUpload
{
    GLenum target;
    GLuint index;
    float x;
};
std::vector<LocalUpload> gUploads;
PFNGLPROGRAMLOCALPARAMETER4FVARBPROC gRealLocal4fv = 0;

// Notes the upload and passes it on, so the picture is still drawn with the real constants.
void GLAPIENTRY recordLocal4fv(GLenum target, GLuint index, const GLfloat* v)
{
    gUploads.push_back({target, index, v[0]});
    gRealLocal4fv(target, index, v);
}

}

// Draws one quad with three iterations and additive blending. Both the recorded uploads and the
// summed colour have to show that the constant counts 0, 1, 2.
TEST_F(ArbPrograms, ThePassIterationConstantCountsTheIterations)
{
    // Each iteration adds (iteration^2 / 16): 0, 1 and 2 give 5/16, where 1, 1, 1 would give 3/16.
    GpuProgramPtr vp = fromText("pass.vp",
                                "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.color, 1;\nEND\n",
                                GPT_VERTEX_PROGRAM, "arbvp1");
    GpuProgramPtr fp = fromText("pass.fp",
                                "!!ARBfp1.0\n"
                                "PARAM iteration = program.local[3];\n"
                                "PARAM scale = {0.0625, 0.0625, 0.0625, 1};\n"
                                "TEMP t;\n"
                                "MUL t, iteration.x, iteration.x;\n"
                                "MUL result.color, t, scale;\n"
                                "END\n",
                                GPT_FRAGMENT_PROGRAM, "arbfp1");
    vp->load();
    fp->load();
    GpuProgramParametersSharedPtr params = fp->createParameters();
    // An ordinary constant beside the iteration number. Between iterations only register 3 may be
    // sent again, so this one must not appear among the recorded uploads.
    params->setConstant(0, Vector4(1, 1, 1, 1));
    params->setAutoConstant(3, GpuProgramParameters::ACT_PASS_ITERATION_NUMBER);
    AutoParamDataSource source;
    params->_updateAutoParams(&source, GPV_ALL);

    Quad q(-1, -1, 1, 1);
    e.rs->_setSceneBlending(SBF_ONE, SBF_ONE);
    e.rs->bindGpuProgram(vp.get());
    e.rs->bindGpuProgram(fp.get());
    // Sends the whole set, with iteration number 0, before the recorder goes in. The first
    // iteration draws with that, so the recorder sees only the uploads for the second and third.
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
    e.rs->setCurrentPassIterationCount(3);
    {
        VeskTest::DriverSeam seam;
        gUploads.clear();
        gRealLocal4fv = __glewProgramLocalParameter4fvARB;
        seam.set(__glewProgramLocalParameter4fvARB, recordLocal4fv);
        e.rs->_render(q.op);
    }
    // Iteration count and blending are render system state, so they are put back for whatever
    // draws next.
    e.rs->setCurrentPassIterationCount(1);
    e.rs->_setSceneBlending(SBF_ONE, SBF_ZERO);
    ASSERT_EQ(gUploads.size(), 2u) << "one upload before each later iteration";
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(gUploads[i].target, static_cast<GLenum>(GL_FRAGMENT_PROGRAM_ARB));
        EXPECT_EQ(gUploads[i].index, 3u);
        EXPECT_EQ(gUploads[i].x, static_cast<float>(i + 1));
    }
    // The iterations add 0, 1/16 and 4/16, stored as 0, 16 and 64 of 255, which makes 80. A
    // constant stuck at 1 would give 48, far outside the tolerance.
    EXPECT_TRUE(looksLike(at(32, 32), 80, 80, 80)) << at(32, 32).r;
    e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

namespace {

// A driver with GL_NV_gpu_program4's geometry target (Mesa has none): calls for that
// target are recorded and answered here, the others go to the real driver.
struct GeometryDriver
{
    // Calls for the geometry target as text, in the order they came, so a test can compare the
    // whole sequence at once.
    std::vector<String> calls;
    // The real entry points for all other targets. They are filled in before the hooks are set,
    // since each hook passes on through them.
    PFNGLBINDPROGRAMARBPROC bind = 0;
    PFNGLPROGRAMSTRINGARBPROC string = 0;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC local = 0;
    PFNGLGETPROGRAMIVARBPROC programiv = 0;
};
// Global because the hooks are plain functions. The test resets it to a fresh GeometryDriver
// before filling in the pointers.
GeometryDriver gGeometry;

void GLAPIENTRY geometryBind(GLenum target, GLuint id)
{
    if (target != GL_GEOMETRY_PROGRAM_NV)
        return gGeometry.bind(target, id);
    gGeometry.calls.push_back("bind " + std::to_string(id));
}

// Keeps the complete source, copied by length, so the comparison shows that it was sent unchanged.
void GLAPIENTRY geometryString(GLenum target, GLenum format, GLsizei len, const void* s)
{
    if (target != GL_GEOMETRY_PROGRAM_NV)
        return gGeometry.string(target, format, len, s);
    gGeometry.calls.push_back("string " + String(static_cast<const char*>(s), static_cast<size_t>(len)));
}

void GLAPIENTRY geometryProgramiv(GLenum target, GLenum pname, GLint* value)
{
    // The queries are answered without a real geometry program. Anything other than the two limits
    // gets 0, so the caller does not read an unset value.
    if (target != GL_GEOMETRY_PROGRAM_NV)
        return gGeometry.programiv(target, pname, value);
    // The limits GL_NV_gpu_program4 promises at the least; every program is within them.
    *value = pname == GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB ? 1024 : pname == GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB ? 1 : 0;
}

// Records the register and the first component cut to an integer, so a test value has to be a
// whole number in x: (5, 0, 0, 0) in register 1 becomes "local 1 5".
void GLAPIENTRY geometryLocal(GLenum target, GLuint index, const GLfloat* v)
{
    if (target != GL_GEOMETRY_PROGRAM_NV)
        return gGeometry.local(target, index, v);
    gGeometry.calls.push_back("local " + std::to_string(index) + " " + std::to_string(static_cast<int>(v[0])));
}

}

// Works in two layers. Changed capabilities and a new bring-up make the factories register the NV
// codes, then hooks on four entry points play a driver with the geometry target. Load, upload and
// unbind are compared call by call.
TEST_F(ArbPrograms, NVProfilesAndTheGeometryTargetThroughTheSeam)
{
    // A driver reporting the NV program options and geometry programs: every code gets its factory.
    RenderSystemCapabilities nv = *e.rs->getCapabilities();
    for (const char* code : {"vp30", "vp40", "gp4vp", "gpu_vp", "fp30", "fp40", "nvgp4", "gp4gp", "gpu_gp"})
        nv.addShaderProfile(code);
    nv.setCapability(CAP_GEOMETRY_PROGRAM);
    // The order matters: the old render system goes down, the changed capabilities are set, and
    // only bringUp() then builds the factories from them. The log is cleared in between so that
    // the list found below is the new one. nv must live until the custom capabilities are
    // withdrawn at the end.
    e.rs->shutdown();
    e.rs->useCustomRenderSystemCapabilities(&nv);
    e.log->clear();
    bringUp();
    EXPECT_TRUE(e.log->contains(
        "GL program factories for: arbvp1 vp30 vp40 gp4vp gpu_vp nvgp4 gp4gp gpu_gp ps_1_4 ps_1_3 ps_1_2 ps_1_1 "
        "arbfp1 fp40 fp30"));
    GpuProgramPtr vp40 = fromText("vp40", kConstantColourVP, GPT_VERTEX_PROGRAM, "vp40");
    EXPECT_EQ(arb(vp40)->getGLTarget(), static_cast<GLenum>(GL_VERTEX_PROGRAM_ARB));
    vp40->load();
    EXPECT_TRUE(vp40->isLoaded()) << "an ARB program under an NV syntax code";

    VeskTest::DriverSeam seam;
    gGeometry = GeometryDriver();
    gGeometry.bind = __glewBindProgramARB;
    gGeometry.string = __glewProgramStringARB;
    gGeometry.local = __glewProgramLocalParameter4fvARB;
    gGeometry.programiv = __glewGetProgramivARB;
    seam.set(__glewBindProgramARB, geometryBind);
    seam.set(__glewProgramStringARB, geometryString);
    seam.set(__glewProgramLocalParameter4fvARB, geometryLocal);
    seam.set(__glewGetProgramivARB, geometryProgramiv);

    const String source = "!!NVgp4.0\nPRIMITIVE_IN TRIANGLES;\nEND\n";
    GpuProgramPtr gp = fromText("gp", source, GPT_GEOMETRY_PROGRAM, "nvgp4");
    ASSERT_EQ(arb(gp)->getGLTarget(), static_cast<GLenum>(GL_GEOMETRY_PROGRAM_NV));
    gp->load();
    const String id = std::to_string(arb(gp)->getProgramID());
    // The same pattern as for vertex programs: bind, send the text, and leave 0 bound.
    EXPECT_EQ(gGeometry.calls, (std::vector<String>{"bind " + id, "string " + source, "bind 0"}));

    GpuProgramParametersSharedPtr params = gp->createParameters();
    params->setConstant(1, Vector4(5, 0, 0, 0));
    gGeometry.calls.clear();
    e.rs->bindGpuProgram(gp.get());
    e.rs->bindGpuProgramParameters(GPT_GEOMETRY_PROGRAM, params, GPV_ALL);
    e.rs->unbindGpuProgram(GPT_GEOMETRY_PROGRAM);
    // Only register 1 was given a constant, so just one upload appears; register 0 is not filled
    // up in front of it.
    EXPECT_EQ(gGeometry.calls, (std::vector<String>{"bind " + id, "local 1 5", "bind 0"}));
    // The real driver refuses to enable the target it does not know; nothing else went wrong.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The real entry points come back before the shutdown, so the clean-up and the next bring-up
    // talk to the real driver alone.
    seam.restore();
    // Back to the detected capabilities (with a context for the checks at the end).
    e.rs->shutdown();
    e.rs->useCustomRenderSystemCapabilities(0);
    bringUp();
}

namespace {

// Upload calls as text: "one 6" is a single register, "several 0+5" is five registers from 0 on.
std::vector<String> gLocalCalls;
PFNGLPROGRAMLOCALPARAMETER4FVARBPROC gRealOne = 0;
PFNGLPROGRAMLOCALPARAMETERS4FVEXTPROC gRealSeveral = 0;

void GLAPIENTRY recordOne(GLenum target, GLuint index, const GLfloat* v)
{
    gLocalCalls.push_back("one " + std::to_string(index));
    gRealOne(target, index, v);
}

void GLAPIENTRY recordSeveral(GLenum target, GLuint index, GLsizei count, const GLfloat* v)
{
    gLocalCalls.push_back("several " + std::to_string(index) + "+" + std::to_string(count));
    gRealSeveral(target, index, count, v);
}

/// Points both local-parameter entry points at the recorders for the seam's scope.
void recordLocalCalls(VeskTest::DriverSeam& seam)
{
    // Both real pointers are saved before either hook is set, since recordOne() and
    // recordSeveral() pass on through them. A second call while the hooks are in place would save
    // the hooks themselves.
    gLocalCalls.clear();
    gRealOne = __glewProgramLocalParameter4fvARB;
    gRealSeveral = __glewProgramLocalParameters4fvEXT;
    seam.set(__glewProgramLocalParameter4fvARB, recordOne);
    seam.set(__glewProgramLocalParameters4fvEXT, recordSeveral);
}

}

// Checks how registers are grouped into calls. A run ends at a gap in the register numbers or at a
// change of variability, a run of one register uses the single call, and without the extension
// each register goes by itself.
TEST_F(ArbPrograms, RegistersInARowGoInOneCallWhereTheDriverTakesSeveral)
{
    ASSERT_TRUE(GLEW_EXT_gpu_program_parameters) << "Mesa offers GL_EXT_gpu_program_parameters";
    Matrix4 m;
    // Starts at 1 so that no element is 0. The last row, register 3, is then 13 to 16, and the
    // vector in register 4 continues with 17.
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = static_cast<Real>(i + 1);
    // The expected groups follow from the constants set below: the matrix in 0 to 3 joins the
    // vector in 4, register 6 stands alone after the gap at 5, and 7 to 10 are a run of their own
    // because the world matrix is per object while 6 is global.
    struct Mode
    {
        const char* what;
        bool several;
        std::vector<String> calls;
    } modes[] = {
        {"with GL_EXT_gpu_program_parameters", true, {"several 0+5", "one 6", "several 7+4"}},
        {"without it", false,
         {"one 0", "one 1", "one 2", "one 3", "one 4", "one 6", "one 7", "one 8", "one 9", "one 10"}},
    };
    int n = 0;
    for (const Mode& mode : modes)
    {
        SCOPED_TRACE(mode.what);
        GpuProgramPtr vp = fromText("row" + std::to_string(n++), kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
        vp->load();
        GpuProgramParametersSharedPtr params = vp->createParameters();
        params->setConstant(0, m);                          // registers 0-3
        params->setConstant(4, Vector4(17, 18, 19, 20));    // follows in registers and in the array
        params->setConstant(6, Vector4(21, 22, 23, 24));    // a gap in the registers
        params->setAutoConstant(7, GpuProgramParameters::ACT_WORLD_MATRIX);  // another variability
        AutoParamDataSource source;
        params->_updateAutoParams(&source, GPV_ALL);

        VeskTest::DriverSeam seam;
        recordLocalCalls(seam);
        // Clears the extension's flag for the seam's scope, so the upload code takes the way of
        // one register per call on the same driver.
        if (!mode.several)
            seam.disable(__GLEW_EXT_gpu_program_parameters);
        e.rs->bindGpuProgram(vp.get());
        e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_ALL);
        EXPECT_EQ(gLocalCalls, mode.calls);
        const GLenum t = GL_VERTEX_PROGRAM_ARB;
        EXPECT_EQ(local(t, 3), (std::vector<float>{13, 14, 15, 16}));
        EXPECT_EQ(local(t, 4), (std::vector<float>{17, 18, 19, 20}));
        EXPECT_EQ(local(t, 6), (std::vector<float>{21, 22, 23, 24}));
        // The data source was given no world matrix, so the identity is expected; register 10 is
        // its last row.
        EXPECT_EQ(local(t, 10), (std::vector<float>{0, 0, 0, 1}));

        // A register mapped later is sent from then on.
        params->setConstant(5, Vector4(5, 5, 5, 5));
        gLocalCalls.clear();
        // Register 5 closes the gap between 4 and 6, so the grouping has to be worked out again.
        // The mask is global only, which is why the run from 7 on must stay away.
        e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_GLOBAL);
        EXPECT_EQ(local(t, 5), (std::vector<float>{5, 5, 5, 5}));
        EXPECT_EQ(std::count(gLocalCalls.begin(), gLocalCalls.end(), "several 7+4"), 0) << "not global";
        e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    }
}

// Each case states the exact calls and register contents and is uploaded twice, so the first and
// the later way through the upload code are held to the same result.
TEST_F(ArbPrograms, OneRunOfRegistersGoesInOneCall)
{
    // A single run of whole registers, the common case per draw, takes a short way once
    // the plan is worked out; whatever leaves that way must still send what the long way
    // sends. Each case uploads twice: the first works the plan out, the second uses it.
    const GLenum t = GL_VERTEX_PROGRAM_ARB;
    const Vector4 v(1, 2, 3, 4);
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = static_cast<Real>(i + 1);
    typedef std::function<GpuProgramParametersSharedPtr(const GpuProgramPtr&)> MakeParams;
    const MakeParams oneRegister = [&](const GpuProgramPtr& p) {
        GpuProgramParametersSharedPtr s = p->createParameters();
        s->setConstant(2, v);
        return s;
    };
    const MakeParams matrixAndVector = [&](const GpuProgramPtr& p) {
        GpuProgramParametersSharedPtr s = p->createParameters();
        s->setConstant(0, m);
        s->setConstant(4, v);
        return s;
    };
    // The sets of one program share the map from registers to array positions, but each has its
    // own array. Here another set maps register 2 after s was made, so the map knows a register
    // for which s has no value of its own. Zeros are expected there, not a read past its array.
    const MakeParams shortArray = [&](const GpuProgramPtr& p) {
        // Made before another set of the program maps the register into the map they share.
        GpuProgramParametersSharedPtr s = p->createParameters();
        p->createParameters()->setConstant(2, v);
        return s;
    };
    // none is the -1 mark stored before each upload, and zeros is what a mapped register without a
    // value has to receive. Keeping the two apart shows whether anything was sent.
    const std::vector<float> none{-1, -1, -1, -1}, values{1, 2, 3, 4}, zeros{0, 0, 0, 0};
    struct Case
    {
        const char* what;
        MakeParams params;
        bool several;  // whether the driver takes several registers in one call
        uint16 mask;
        std::vector<String> calls;
        std::map<GLuint, std::vector<float>> locals;
    } cases[] = {
        {"one register", oneRegister, true, GPV_ALL, {"one 2"}, {{1, none}, {2, values}, {3, none}}},
        {"a matrix and a vector", matrixAndVector, true, GPV_ALL, {"several 0+5"},
         {{0, {1, 2, 3, 4}}, {3, {13, 14, 15, 16}}, {4, values}, {5, none}}},
        {"a matrix and a vector, one register a call", matrixAndVector, false, GPV_ALL,
         {"one 0", "one 1", "one 2", "one 3", "one 4"}, {{0, {1, 2, 3, 4}}, {3, {13, 14, 15, 16}}, {4, values}}},
        {"a mask the run does not meet", oneRegister, true, GPV_PER_OBJECT, {}, {{2, none}}},
        {"an array shorter than the shared map", shortArray, true, GPV_ALL, {"one 2"}, {{2, zeros}}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GpuProgramPtr vp = fromText("onerun" + std::to_string(n++), kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
        vp->load();
        GpuProgramParametersSharedPtr params = c.params(vp);
        e.rs->bindGpuProgram(vp.get());
        VeskTest::DriverSeam seam;
        recordLocalCalls(seam);
        if (!c.several)
            seam.disable(__GLEW_EXT_gpu_program_parameters);
        for (int upload = 0; upload < 2; ++upload)
        {
            SCOPED_TRACE(upload == 0 ? "working the plan out" : "with the plan");
            // Marked again before each upload, so the second one cannot pass on what the first
            // left behind. The call used here has an entry point of its own that is not hooked, so
            // these writes do not appear in gLocalCalls.
            for (GLuint r = 0; r < 6; ++r)
                glProgramLocalParameter4fARB(t, r, -1, -1, -1, -1);
            gLocalCalls.clear();
            e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, c.mask);
            // Compares the full list, so an additional call fails as well as a missing one. For
            // the mask that does not fit, the list has to be empty both times.
            EXPECT_EQ(gLocalCalls, c.calls);
            for (const auto& l : c.locals)
                EXPECT_EQ(local(t, l.first), l.second) << "local " << l.first;
        }
        seam.restore();
        e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    }

    // A register mapped after the plan was worked out, following the run, joins it.
    GpuProgramPtr vp = fromText("onerun.grows", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    vp->load();
    GpuProgramParametersSharedPtr params = oneRegister(vp);
    e.rs->bindGpuProgram(vp.get());
    VeskTest::DriverSeam seam;
    recordLocalCalls(seam);
    // Works out a plan for register 2 alone. The new constant in register 3 makes that plan
    // outdated, and the next upload has to send 2 and 3 together as "several 2+2".
    e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_ALL);
    params->setConstant(3, Vector4(5, 6, 7, 8));
    gLocalCalls.clear();
    e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_ALL);
    EXPECT_EQ(gLocalCalls, (std::vector<String>{"several 2+2"}));
    EXPECT_EQ(local(t, 3), (std::vector<float>{5, 6, 7, 8}));
    seam.restore();
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

// Forces the reuse by building both maps in the same piece of memory. Each map also gets exactly
// one change, so neither its address nor the number of its changes tells the second from the
// first.
TEST_F(ArbPrograms, AMapMadeWhereADeletedOneLivedGetsItsOwnPlan)
{
    // An allocator hands a freed map's storage to the next map made; the upload plan
    // worked out for the first must not be taken for the second.
    GpuProgramPtr vp = fromText("reused", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    vp->load();
    // Declared before the parameter sets that point into it, so it outlives them. Only one map may
    // live in it at a time.
    alignas(GpuLogicalBufferStruct) unsigned char storage[sizeof(GpuLogicalBufferStruct)];
    // Builds the map in place. The deleter runs only the destructor, since the memory is a local
    // array and must not go to delete.
    auto mapInStorage = [&] {
        return GpuLogicalBufferStructPtr(new (storage) GpuLogicalBufferStruct(),
                                         [](GpuLogicalBufferStruct* s) { s->~GpuLogicalBufferStruct(); });
    };
    auto paramsOnStorage = [&](size_t reg, const Vector4& value) {
        GpuProgramParametersSharedPtr p(new GpuProgramParameters());
        p->_setLogicalIndexes(mapInStorage(), GpuLogicalBufferStructPtr(new GpuLogicalBufferStruct()));
        p->setConstant(reg, value);  // one change of each map
        return p;
    };
    const GLenum t = GL_VERTEX_PROGRAM_ARB;
    e.rs->bindGpuProgram(vp.get());
    glProgramLocalParameter4fARB(t, 0, -1, -1, -1, -1);
    glProgramLocalParameter4fARB(t, 3, -1, -1, -1, -1);
    {
        GpuProgramParametersSharedPtr first = paramsOnStorage(0, Vector4(1, 1, 1, 1));
        e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, first, GPV_ALL);
        e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, first, GPV_ALL);
        EXPECT_EQ(local(t, 0), (std::vector<float>{1, 1, 1, 1}));
        // The stage holds a reference to the active set. Without this unbind the first map would
        // still be alive when the second is built over it.
        e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);  // the active slot lets go of the set
    }
    e.rs->bindGpuProgram(vp.get());
    glProgramLocalParameter4fARB(t, 0, -1, -1, -1, -1);
    GpuProgramParametersSharedPtr second = paramsOnStorage(3, Vector4(2, 2, 2, 2));
    // Makes sure the situation under test really came about: the second map lives at the first
    // one's address.
    ASSERT_EQ(second->getFloatLogicalBufferStruct().get(), static_cast<void*>(storage));
    e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, second, GPV_ALL);
    EXPECT_EQ(local(t, 3), (std::vector<float>{2, 2, 2, 2}));
    // The first map's plan would send register 0. The mark still standing there shows that the
    // plan was not used for the second map.
    EXPECT_EQ(local(t, 0), (std::vector<float>{-1, -1, -1, -1})) << "sent by the first map's plan";
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    second.reset();
}

// A set with even one register past the driver's limit must be refused as a whole, before anything
// is sent. Large indices are included because GL takes a 32-bit register number: cut down to it,
// they could land on a valid register unnoticed.
TEST_F(ArbPrograms, ConstantsBeyondTheDriversLocalParametersAreRefused)
{
    const GLenum t = GL_VERTEX_PROGRAM_ARB;
    GLint driverLimit = 0;
    glGetProgramivARB(t, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, &driverLimit);
    // The rows use register 1 as a valid neighbour and limit - 2 as the start of a matrix, so the
    // limit has to leave room for both.
    ASSERT_GT(driverLimit, 8);
    const size_t limit = static_cast<size_t>(driverLimit);
    enum Kind { VECTOR, MATRIX, PASS_ITERATION };
    // In the matrix row the first two registers, limit - 2 and limit - 1, are valid and the other
    // two are not. 2^32 + 1 cut to 32 bits is 1, the very register that holds the valid constant.
    const struct
    {
        const char* what;
        size_t index;
        Kind kind;
        size_t registers;
    } rows[] = {
        {"the first register beyond", limit, VECTOR, 1},
        {"a matrix whose last rows lie beyond", limit - 2, MATRIX, 4},
        {"far beyond", size_t(1) << 30, VECTOR, 1},
        {"one a 32-bit register number wraps onto register 1", (size_t(1) << 32) + 1, VECTOR, 1},
        {"a pass-iteration constant that wraps onto register 1", (size_t(1) << 32) + 1, PASS_ITERATION, 1},
        {"the largest the parameters take", size_t(0x3fffffffffffffff), VECTOR, 1},
    };
    int made = 0;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.what);
        // A program of its own: the sets of one program share its register map.
        const String name = "limits" + std::to_string(++made);
        GpuProgramPtr vp = fromText(name, kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
        vp->load();
        GpuProgramParametersSharedPtr params = vp->createParameters();
        // A valid constant in every set. It would be the first to be sent, so it shows whether the
        // check comes before the upload.
        params->setConstant(1, Vector4(1, 2, 3, 4));
        if (r.kind == VECTOR)
            params->setConstant(r.index, Vector4(9, 9, 9, 9));
        else if (r.kind == MATRIX)
            params->setConstant(r.index, Matrix4::IDENTITY);
        else
        {
            params->setAutoConstant(r.index, GpuProgramParameters::ACT_PASS_ITERATION_NUMBER);
            params->setPassIterationNumber(7);
        }
        e.rs->bindGpuProgram(vp.get());
        // If a refused set were sent in part, or a large index wrapped onto register 1, this mark
        // would be overwritten by 1, 2, 3, 4, by the nines or by the 7.
        glProgramLocalParameter4fARB(t, 1, -1, -1, -1, -1);
        // The message names the first register of the constant as given, not cut to 32 bits, and
        // adds the register count only when there is more than one. With a limit of 256, the
        // matrix row reads "at register 254 (4 registers)".
        const String expected = "Cannot send the constant at register " + std::to_string(r.index) +
                                (r.registers > 1 ? " (" + std::to_string(r.registers) + " registers)" : "") +
                                " to GL program " + name + ": the driver has " + std::to_string(limit) +
                                " local parameters";
        try
        {
            e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_ALL);
            ADD_FAILURE() << "no exception";
        }
        catch (const InvalidParametersException& ex)
        {
            EXPECT_EQ(ex.getDescription(), expected);
        }
        // The pass-iteration constant of a refused set is refused too.
        if (r.kind == PASS_ITERATION)
        {
            // The pass-iteration upload is a separate way to the driver, and the refused set is
            // still the active one, so this way has to check the register as well.
            EXPECT_THROW(e.rs->bindGpuProgramPassIterationParameters(GPT_VERTEX_PROGRAM), InvalidParametersException);
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(local(t, 1), (std::vector<float>{-1, -1, -1, -1})) << "nothing of a refused set is sent";
        e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    }

    // The last register the driver has takes its constant.
    GpuProgramPtr vp = fromText("last", kConstantColourVP, GPT_VERTEX_PROGRAM, "arbvp1");
    vp->load();
    GpuProgramParametersSharedPtr params = vp->createParameters();
    // The other side of the boundary: registers count from 0, so limit - 1 is valid and must be
    // neither refused nor left out.
    params->setConstant(limit - 1, Vector4(5, 6, 7, 8));
    e.rs->bindGpuProgram(vp.get());
    e.rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_ALL);
    EXPECT_EQ(local(t, static_cast<GLuint>(limit - 1)), (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    e.rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
}

// The counterpart to the geometry test with hooks: here the real driver meets a target it does not
// know. The load has to fail with a clear message and clean up the GL error it ran into.
TEST_F(ArbPrograms, AProgramForATargetTheDriverLacksIsUnsupportedAndLeavesNoError)
{
    ASSERT_FALSE(GLEW_NV_gpu_program4) << "this driver has the NV geometry target";
    // The program type picks the target, not the syntax code. With the vertex code arbvp1, which
    // this driver supports, the program still ends up on the geometry target.
    GpuProgramPtr gp = fromText("nowhere", kConstantColourVP, GPT_GEOMETRY_PROGRAM, "arbvp1");
    ASSERT_EQ(arb(gp)->getGLTarget(), static_cast<GLenum>(GL_GEOMETRY_PROGRAM_NV));
    try
    {
        gp->load();
        ADD_FAILURE() << "no exception";
    }
    catch (const RenderingAPIException& ex)
    {
        EXPECT_EQ(ex.getSource(), "nowhere");
        EXPECT_EQ(ex.getDescription(), "Cannot load GL program nowhere: the driver has no target for geometry_programs "
                                       "(invalid enumerant)");
    }
    EXPECT_FALSE(gp->isLoaded());
    EXPECT_FALSE(gp->isSupported());
    // The error that told load() about the missing target has to be consumed there, and the failed
    // attempt must not have entered a bind in the record.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(arb(gp)->_checkStateRecord());
}
