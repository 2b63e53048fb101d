// The GL program base and manager without GL: the fixed attribute table, program
// targets, register padding, factories by syntax code and creation from parameter lists.

// Before the GL headers: X11's None would replace GoogleTest's.
#include <gtest/gtest.h>

#include "VeskException.h"
#include "programs/VeskGLGpuProgram.h"
#include "programs/VeskGLGpuProgramManager.h"
#include "VeskLog.h"
#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"

using namespace Vesk;

// Exercises GL programs and their manager as far as they go without a context: static lookups and
// text helpers are called directly, and creation runs through a real manager. A factory registered
// under a syntax code is what the manager calls to make a program; the one here writes its
// arguments to a global record, which the tests then compare with what they asked for. The fixture
// sets up logging and resource groups before the manager and takes the manager down first.
// Messages are caught by a listener, so that warnings can be checked as text.
TEST(GLGpuProgram, FixedAttributeIndicesAliasTheConventionalArrays)
{
    struct Row
    {
        // An int, so that the bare values 0 and 10 can stand beside the named semantics.
        int semantic;
        uint32 index;
        GLuint attribute;
        bool generic;
    } rows[] = {
        {VES_POSITION, 0, 0, false},       {VES_BLEND_WEIGHTS, 0, 1, true}, {VES_BLEND_INDICES, 3, 7, true},
        {VES_NORMAL, 0, 2, false},         {VES_DIFFUSE, 0, 3, false},      {VES_SPECULAR, 0, 4, false},
        {VES_TEXTURE_COORDINATES, 0, 8, false}, {VES_TEXTURE_COORDINATES, 6, 14, false},
        {VES_TEXTURE_COORDINATES, 7, 15, false}, {VES_TEXTURE_COORDINATES, 8, 16, false},
        {VES_BINORMAL, 0, 15, true},       {VES_TANGENT, 5, 14, true},      {0, 0, 0, false},
        {10, 0, 0, false},
    };
    GLGpuProgram program(0, "attributes", 1, "General");
    for (const Row& r : rows)
    {
        const VertexElementSemantic s = static_cast<VertexElementSemantic>(r.semantic);
        EXPECT_EQ(GLGpuProgram::getFixedAttributeIndex(s, r.index), r.attribute) << r.semantic << "/" << r.index;
        EXPECT_EQ(program.getAttributeIndex(s, r.index), r.attribute) << r.semantic;
        // True for the semantics passed as generic attributes: blend weights, blend indices,
        // binormal and tangent. Position, normal, colours and texture coordinates have a slot
        // number too, yet answer false.
        EXPECT_EQ(program.isAttributeValid(s, r.index), r.generic) << r.semantic;
    }
}

TEST(GLGpuProgram, TargetsOfTheProgramTypes)
{
    EXPECT_EQ(getGLShaderType(GPT_VERTEX_PROGRAM), static_cast<GLenum>(0x8620));
    EXPECT_EQ(getGLShaderType(GPT_FRAGMENT_PROGRAM), static_cast<GLenum>(0x8804));
    EXPECT_EQ(getGLShaderType(GPT_GEOMETRY_PROGRAM), static_cast<GLenum>(0x8C26));
    // A type outside the enum gets the vertex target.
    EXPECT_EQ(getGLShaderType(static_cast<GpuProgramType>(7)), static_cast<GLenum>(0x8620));
}

TEST(GLGpuProgram, RegisterValuesArePaddedInsteadOfReadPastTheirConstant)
{
    const FloatConstantList f = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Starts with -1 so that a slot left unwritten would show. The buffer is reused by all rows,
    // so the fully padded row also proves that the 9 and 10 of the row before it are cleared.
    float pad[4] = {-1, -1, -1, -1};
    struct Row
    {
        // remaining counts the floats left in the constant from pos on, which may be fewer than
        // the array still holds: at pos 4 with 2 remaining, the 7 and 8 that follow belong to
        // something else and must not be sent.
        size_t pos, remaining;
        bool direct;
        std::vector<float> expect;
    } rows[] = {
        {0, 16, true, {1, 2, 3, 4}},    // a whole register of a larger constant
        {4, 2, false, {5, 6, 0, 0}},    // the half register a 6-float constant ends in
        {8, 4, false, {9, 10, 0, 0}},   // the array ends inside the register
        {12, 4, false, {0, 0, 0, 0}},   // entirely beyond the array
        {6, 4, true, {7, 8, 9, 10}},
    };
    for (const Row& r : rows)
    {
        // Returns a pointer into the list when four floats can be read there, otherwise pad after
        // filling it. Such a result holds until pad is next written.
        const float* v = GLGpuProgram::registerValues(f, r.pos, r.remaining, pad);
        EXPECT_EQ(v == pad, !r.direct) << r.pos;
        EXPECT_EQ(std::vector<float>(v, v + 4), r.expect) << r.pos;
    }
}

namespace {

// The arguments of the latest factory call, and how many calls there were. It starts with values
// that the tests do not ask for, such as a null creator and no calls.
struct FactoryCall
{
    ResourceManager* creator = 0;
    String name, group, syntax;
    ResourceHandle handle = 0;
    bool isManual = false;
    GpuProgramType type = GPT_VERTEX_PROGRAM;
    int calls = 0;
};
// Global because the factories are free functions with no object to write to. It outlives each
// test, so SetUp resets it.
FactoryCall gCall;

// Makes a working base-class program besides recording the call, so the manager can go on to store
// and find it. The constructor takes neither type nor syntax code, so both are set afterwards. No
// pointer to the program is kept here.
GpuProgram* recordingFactory(ResourceManager* creator, const String& name, ResourceHandle handle,
                             const String& group, bool isManual, ManualResourceLoader* loader, GpuProgramType gptype,
                             const String& syntaxCode)
{
    gCall.creator = creator;
    gCall.name = name;
    gCall.handle = handle;
    gCall.group = group;
    gCall.isManual = isManual;
    gCall.type = gptype;
    gCall.syntax = syntaxCode;
    ++gCall.calls;
    GLGpuProgram* p = new GLGpuProgram(creator, name, handle, group, isManual, loader);
    p->setType(gptype);
    p->setSyntaxCode(syntaxCode);
    return p;
}

// Registered second under a taken code. Being called at all is the failure, since the refused
// registration must leave the first factory in place.
GpuProgram* otherFactory(ResourceManager*, const String&, ResourceHandle, const String&, bool, ManualResourceLoader*,
                         GpuProgramType, const String&)
{
    ADD_FAILURE() << "the first factory of a code stays";
    return 0;
}

class Lines : public LogListener
{
public:
    std::vector<String> lines;
    void messageLogged(const String& message, LogMessageLevel, bool, const String&, bool&) override
    {
        lines.push_back(message);
    }
};

// A live manager for each test. Declaration order is also the order of construction: the log
// manager and the resource groups exist before the program manager that registers with them.
class Manager : public ::testing::Test
{
protected:
    LogManager logs;
    ResourceGroupManager groups;
    Lines lines;
    std::unique_ptr<GLGpuProgramManager> mgr;

    void SetUp() override
    {
        // The listener is attached before the manager is made, so messages from its construction
        // are caught as well.
        logs.createLog("GLGpuProgramTests.log", true, false, true)->addListener(&lines);
        mgr.reset(new GLGpuProgramManager());
        gCall = FactoryCall();
    }
    void TearDown() override
    {
        // The manager goes while the groups and the log are still there. The listener is then
        // removed because lines is destroyed before groups and logs, and a later message would
        // reach a dead object.
        mgr.reset();
        logs.getDefaultLog()->removeListener(&lines);
    }
};

}

TEST_F(Manager, FactoriesBySyntaxCode)
{
    EXPECT_EQ(groups._getResourceManager("GpuProgram"), mgr.get());
    EXPECT_EQ(&GpuProgramManager::getSingleton(), mgr.get());
    EXPECT_TRUE(mgr->registerProgramFactory("arbvp1", recordingFactory));
    EXPECT_FALSE(mgr->registerProgramFactory("arbvp1", otherFactory));
    // Codes are case-sensitive: this is a second entry, not a repeat of "arbvp1".
    EXPECT_TRUE(mgr->registerProgramFactory("Arbvp1", recordingFactory));
    EXPECT_EQ(mgr->getRegisteredSyntaxCodes(), (StringVector{"Arbvp1", "arbvp1"})) << "byte order: capitals first";

    GpuProgramPtr p = mgr->create("skin", "Models", GPT_FRAGMENT_PROGRAM, "arbvp1", true);
    EXPECT_EQ(gCall.calls, 1);
    EXPECT_EQ(gCall.creator, mgr.get());
    EXPECT_EQ(gCall.name, "skin");
    EXPECT_EQ(gCall.group, "Models");
    // The handle is assigned before the factory runs, and the program must keep the one it was
    // given.
    EXPECT_EQ(gCall.handle, p->getHandle());
    EXPECT_TRUE(gCall.isManual);
    EXPECT_EQ(gCall.type, GPT_FRAGMENT_PROGRAM);
    EXPECT_EQ(gCall.syntax, "arbvp1");
    EXPECT_EQ(mgr->getByName("skin"), p);
    EXPECT_THROW(mgr->create("skin", "Models", GPT_VERTEX_PROGRAM, "arbvp1"), ItemIdentityException);
    EXPECT_EQ(gCall.calls, 1) << "a taken name makes nothing";

    mgr->unregisterProgramFactory("arbvp1");
    // Removing a code that was never registered is allowed and changes nothing.
    mgr->unregisterProgramFactory("never");
    EXPECT_EQ(mgr->getRegisteredSyntaxCodes(), (StringVector{"Arbvp1"}));
    EXPECT_FALSE(mgr->isSyntaxSupported("arbvp1")) << "no render system, no profiles";
}

TEST_F(Manager, ACodeWithoutFactoryGetsAPlainProgramAndAWarning)
{
    GpuProgramPtr p = mgr->createProgramFromString("plain", "General", "!!ARBvp1.0\nEND\n", GPT_VERTEX_PROGRAM, "vs_9_9");
    ASSERT_TRUE(p);
    // typeid looks at the object itself, so a derived class would fail here where a cast would
    // pass.
    EXPECT_EQ(typeid(*p), typeid(GLGpuProgram));
    EXPECT_EQ(gCall.calls, 0);
    // Fatal on purpose: back() on an empty vector is undefined. The warning must also be the last
    // message logged.
    ASSERT_FALSE(lines.lines.empty());
    EXPECT_EQ(lines.lines.back(),
              "WARNING: no GL program class serves the syntax code 'vs_9_9'; the program plain will do nothing");
    // It loads and binds without touching GL.
    p->load();
    EXPECT_TRUE(p->isLoaded());
    static_cast<GLGpuProgram*>(p.get())->bindProgram();
}

TEST_F(Manager, CreationFromAParameterList)
{
    mgr->registerProgramFactory("arbfp1", recordingFactory);
    const NameValuePairList syntaxOnly{{"syntax", "arbfp1"}}, typeOnly{{"type", "vertex_program"}};
    // The cast gives the null the same pointer type as the other two, which the braced list needs.
    // A missing list, a missing type and a missing syntax all count as the same error.
    for (const NameValuePairList* bad : {static_cast<const NameValuePairList*>(0), &syntaxOnly, &typeOnly})
    {
        try
        {
            mgr->create("listed", "General", false, 0, bad);
            ADD_FAILURE() << "created without syntax and type";
        }
        catch (const InvalidParametersException& e)
        {
            EXPECT_EQ(e.getDescription(), "You must supply 'syntax' and 'type' parameters");
            EXPECT_EQ(e.getSource(), "GLGpuProgramManager::createImpl");
        }
    }
    // The name "listed" was used for all three attempts, and none of them may leave an entry
    // behind that would block it.
    EXPECT_EQ(mgr->getResourceCount(), 0u) << "nothing half-made";

    struct Row
    {
        const char* type;
        // Two spellings are recognised exactly; anything else, including a wrong capital or an
        // empty text, becomes a fragment program without an error.
        GpuProgramType expect;
    } rows[] = {{"vertex_program", GPT_VERTEX_PROGRAM}, {"geometry_program", GPT_GEOMETRY_PROGRAM},
                {"fragment_program", GPT_FRAGMENT_PROGRAM}, {"vertex", GPT_FRAGMENT_PROGRAM},
                {"", GPT_FRAGMENT_PROGRAM}, {"Vertex_program", GPT_FRAGMENT_PROGRAM}};
    int n = 0;
    for (const Row& r : rows)
    {
        const NameValuePairList params{{"syntax", "arbfp1"}, {"type", r.type}};
        // A new name for each row, as a taken one would throw.
        ResourcePtr res = mgr->create("listed" + std::to_string(n++), "General", false, 0, &params);
        EXPECT_EQ(gCall.type, r.expect) << "'" << r.type << "'";
        EXPECT_EQ(static_cast<GpuProgram*>(res.get())->getType(), r.expect) << r.type;
    }

    const NameValuePairList unserved{{"syntax", "ps_9_9"}, {"type", "vertex_program"}};
    ResourcePtr res = mgr->create("unserved", "General", false, 0, &unserved);
    EXPECT_EQ(typeid(*res), typeid(GLGpuProgram));
    EXPECT_EQ(static_cast<GpuProgram*>(res.get())->getSyntaxCode(), "") << "neither type nor syntax is set on it";
}

TEST_F(Manager, ProgramsTakeTheirSettingsAsStringParameters)
{
    mgr->registerProgramFactory("arbvp1", recordingFactory);
    GpuProgramPtr a = mgr->create("a", "General", GPT_VERTEX_PROGRAM, "arbvp1");
    GpuProgramPtr b = mgr->create("b", "General", GPT_VERTEX_PROGRAM, "arbvp1");
    // Equal sizes fit a parameter dictionary that is filled once for the class; adding the entries
    // again for b would make the lists grow.
    EXPECT_EQ(a->getParameters().size(), b->getParameters().size()) << "one dictionary for the class";
    EXPECT_EQ(a->getParameter("type"), "vertex_program");
    EXPECT_TRUE(a->setParameter("type", "geometry_program"));
    EXPECT_EQ(a->getType(), GPT_GEOMETRY_PROGRAM);
    EXPECT_TRUE(a->setParameter("syntax", "vp40"));
    EXPECT_EQ(a->getSyntaxCode(), "vp40");
    EXPECT_TRUE(a->setParameter("uses_adjacency_information", "true"));
    EXPECT_TRUE(a->isAdjacencyInfoRequired());
    EXPECT_FALSE(a->setParameter("no_such_parameter", "1"));
    EXPECT_EQ(a->getParameter("no_such_parameter"), "");
    // Copies through the string parameters, so type and syntax arrive by way of their texts.
    a->copyParametersTo(b.get());
    EXPECT_EQ(b->getSyntaxCode(), "vp40");
    EXPECT_EQ(b->getType(), GPT_GEOMETRY_PROGRAM);
}

TEST(GLGpuProgramManagerLifetime, UnregistersFromTheResourceGroups)
{
    LogManager logs;
    logs.createLog("GLGpuProgramTests.log", true, false, true);
    ResourceGroupManager groups;
    {
        // The inner block ends the manager while the groups are still alive to be asked. Both the
        // registration and the singleton pointer must be cleared, or they would point at a dead
        // object.
        GLGpuProgramManager mgr;
        EXPECT_EQ(groups._getResourceManager("GpuProgram"), &mgr);
    }
    EXPECT_EQ(groups._getResourceManager("GpuProgram"), nullptr);
    EXPECT_EQ(GpuProgramManager::getSingletonPtr(), nullptr);
}

TEST(GLGpuProgram, TheLineAProgramFailedAt)
{
    const String src = "!!ARBvp1.0\nMOV result.position, vertex.position;\r\nFOO x;\nEND";
    struct Row
    {
        GLint position;
        const char* error;
        size_t line;
    } rows[] = {
        {0, "", 1},
        {11, "", 2},                                         // the first byte of line 2
        {10, "", 1},                                         // the line break still ends line 1
        {50, "syntax error", 3},
        {static_cast<GLint>(src.size()), "", 4},             // at the very end
        {static_cast<GLint>(src.size()) + 1, "", 0},         // beyond: unknown
        {-1, "", 0},
        {6, "line 3, char 1: error: syntax error", 3},       // the driver's own count wins
        {6, "line 12, column 1: error", 12},
        {6, "line x: nothing", 1},                           // not a number: the position decides
    };
    for (const Row& r : rows)
        EXPECT_EQ(programErrorLine(src, r.position, r.error), r.line) << r.position << " " << r.error;
    // Lines count from 1, and a number past the end gives an empty text.
    EXPECT_EQ(sourceLine(src, 1), "!!ARBvp1.0");
    EXPECT_EQ(sourceLine(src, 2), "MOV result.position, vertex.position;") << "without its carriage return";
    EXPECT_EQ(sourceLine(src, 4), "END");
    EXPECT_EQ(sourceLine(src, 5), "");
}

TEST(GLGpuProgram, AFailedLoadQuotesTheLineOnlyWhenItIsInTheSource)
{
    const String src = "!!ARBfp1.0\nFOO result.color;\r\nEND";
    struct Row
    {
        GLint position;
        const char* error;
        const char* tail;  // how the message ends
    } rows[] = {
        {12, "syntax error\n", "syntax error\nsource line 2: FOO result.color;"},  // no doubled break
        {12, "syntax error", "syntax error\nsource line 2: FOO result.color;"},
        {6, "line 3, char 1: bad", "bad\nsource line 3: END"},
        {6, "line 4, char 1: bad", "Line 6:\nline 4, char 1: bad"},                // beyond the end: no quote
        {-1, "", "Line -1:\n"},
    };
    for (const Row& r : rows)
    {
        const String message = programLoadErrorMessage("p", src, r.position, r.error);
        const String tail = r.tail;
        // An ends-with test. The length is compared first because the unsigned subtraction would
        // wrap for a message shorter than the tail.
        EXPECT_TRUE(message.size() >= tail.size() && message.compare(message.size() - tail.size(), tail.size(), tail) == 0)
            << message;
    }
}
