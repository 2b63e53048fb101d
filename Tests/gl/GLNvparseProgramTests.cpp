// Nvparse programs on the real driver, with the NV entry points Mesa lacks played by
// recorders: the loader's combiner entry points through the driver seam, the kit's
// texture-environment calls through its overrides. A recorder called while a list
// is being compiled puts a pass-through marker into that list, so replaying the
// list in feedback mode shows, in order, which recorded calls it holds.

#include "VeskGLTestFixture.h"
#include "VeskDriverSeam.h"
#include "VeskException.h"

#include "programs/nvparse/VeskGLGpuNvparseProgram.h"
#include "core/VeskGLRenderSystem.h"
#include "programs/VeskGLGpuProgramManager.h"
#include "VeskGpuProgramManager.h"
#include "VeskGpuProgramParams.h"
#include "programs/nvparse/kit/VeskNvparse.h"
#include "VeskRenderSystemCapabilities.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace std::string_literals;

using namespace Vesk;
using VeskTest::DriverSeam;
using VeskTest::Engine;

namespace {

using Lines = std::vector<std::string>;

// An entry's position in gRecorded is its identity, because the markers in a list carry that
// index. Entries may be dropped only when no list that holds their markers is still to be
// translated by replay().
struct Recorded
{
    std::string call;
    GLint list; ///< the list being compiled when it was made, 0 when none
};

std::vector<Recorded> gRecorded;
// SetUp() saves the real entry point here before a recorder takes its place; recActiveTexture
// passes each call on to it.
PFNGLACTIVETEXTUREARBPROC gRealActiveTexture;

// The list index query is executed at once even while a list is being compiled, so it tells which
// list is open without leaving anything in it.
void record(const std::string& call)
{
    GLint list = 0;
    glGetIntegerv(GL_LIST_INDEX, &list);
    gRecorded.push_back({call, list});
    // The entry is already pushed, so size() - 1 is its own index: the third call recorded puts
    // marker 2 into the list. A float holds such small integers exactly, so replay() gets the same
    // index back.
    if (list)
        glPassThrough(static_cast<GLfloat>(gRecorded.size() - 1));
}

std::string hex(unsigned v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

// Joins n values with single spaces in %g form, so {1, 0.5, 0, 1} becomes "1 0.5 0 1". The
// expected strings in the tests rely on this format, which drops trailing zeros.
std::string floats(const GLfloat* v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v[i]);
        s += (i ? " " : "") + std::string(buf);
    }
    return s;
}

// Reads four floats whatever the parameter is, so v has to point at a whole colour.
void GLAPIENTRY recCombinerParameterfv(GLenum p, const GLfloat* v)
{
    record("CombinerParameterfv " + hex(p) + " " + floats(v, 4));
}
void GLAPIENTRY recCombinerParameteri(GLenum p, GLint v) { record("CombinerParameteri " + hex(p) + " " + std::to_string(v)); }
void GLAPIENTRY recCombinerInput(GLenum s, GLenum p, GLenum var, GLenum in, GLenum map, GLenum use)
{
    record("CombinerInput " + hex(s) + " " + hex(p) + " " + hex(var) + " " + hex(in) + " " + hex(map) + " " + hex(use));
}
// The three flags are written as one run of digits with no spaces: only the AB dot product set
// gives "100", only the mux gives "001".
void GLAPIENTRY recCombinerOutput(GLenum s, GLenum p, GLenum ab, GLenum cd, GLenum sum, GLenum scale, GLenum bias,
                                  GLboolean abDot, GLboolean cdDot, GLboolean mux)
{
    record("CombinerOutput " + hex(s) + " " + hex(p) + " " + hex(ab) + " " + hex(cd) + " " + hex(sum) + " " +
           hex(scale) + " " + hex(bias) + " " + std::to_string(abDot) + std::to_string(cdDot) + std::to_string(mux));
}
void GLAPIENTRY recFinalCombinerInput(GLenum var, GLenum in, GLenum map, GLenum use)
{
    record("FinalCombinerInput " + hex(var) + " " + hex(in) + " " + hex(map) + " " + hex(use));
}
// Stage and constant are written relative to their first enum, so stage 3 with its second constant
// colour reads "3 1" before the four floats. ConstantsGoToTheStageColoursTwoAStage builds its
// expected text the same way.
void GLAPIENTRY recCombinerStageParameterfv(GLenum s, GLenum p, const GLfloat* v)
{
    record("CombinerStageParameterfv " + std::to_string(static_cast<int>(s - GL_COMBINER0_NV)) + " " +
           std::to_string(static_cast<int>(p - GL_CONSTANT_COLOR0_NV)) + " " + floats(v, 4));
}
// Unlike the other recorders this one also makes the real call, since Mesa has this entry point.
// While a list is being compiled the real call goes into it after the marker.
void GLAPIENTRY recActiveTexture(GLenum unit)
{
    record("ActiveTexture " + std::to_string(static_cast<int>(unit - GL_TEXTURE0_ARB)));
    gRealActiveTexture(unit);
}
void GLAPIENTRY recTexEnvi(GLenum t, GLenum p, GLint v) { record("TexEnvi " + hex(t) + " " + hex(p) + " " + hex(v)); }
// The values behind the pointer are not recorded, so comparing calls shows only that this one was
// made for that target and parameter.
void GLAPIENTRY recTexEnviv(GLenum t, GLenum p, const GLint*) { record("TexEnviv " + hex(t) + " " + hex(p)); }
void GLAPIENTRY recTexEnvf(GLenum t, GLenum p, GLfloat v) { record("TexEnvf " + hex(t) + " " + hex(p) + " " + floats(&v, 1)); }
// Only the first three values are written; a difference in a fourth would not show up in a
// comparison.
void GLAPIENTRY recTexEnvfv(GLenum t, GLenum p, const GLfloat* v)
{
    record("TexEnvfv " + hex(t) + " " + hex(p) + " " + floats(v, 3));
}
/// Mesa has no register combiners: this driver answers for their number.
GLint gDriverCombiners = 8;
// Answers the one query Mesa would reject as an unknown enum and passes the others to the real
// driver. Set gDriverCombiners before loading a program that should see the limit.
void GLAPIENTRY driverGetIntegerv(GLenum p, GLint* v)
{
    if (p == GL_MAX_GENERAL_COMBINERS_NV)
        *v = gDriverCombiners;
    else
        glGetIntegerv(p, v);
}

/// The calls the kit makes for a script, recorded outside any list.
Lines kitCalls(const char* script)
{
    size_t from = gRecorded.size();
    // An empty result means the script parsed without errors. No list is open here, so record()
    // adds entries but no markers.
    EXPECT_TRUE(Nvparse::parse(script, Nvparse::currentCalls()).empty()) << script;
    Lines out;
    for (size_t i = from; i < gRecorded.size(); ++i)
        out.push_back(gRecorded[i].call);
    // Cutting back to the old size removes just this script's entries. Indices below it stay
    // valid, so the markers of a list compiled earlier still find their calls, and a test can go
    // on as if nothing had been recorded.
    gRecorded.resize(from);
    return out;
}

/// What a list replays, as the recorded calls its markers stand for.
Lines replay(const std::function<void()>& draw)
{
    // A marker takes two floats, the token and its value, so 65536 floats leave room for 32768
    // markers.
    std::vector<GLfloat> buffer(1 << 16);
    // The buffer has to be given before feedback mode is entered; GL refuses the call once that
    // mode is on.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number when the
    // buffer overflowed. In that case the loop below does not run and the result is empty.
    GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer overflow";
    Lines out;
    for (GLint i = 0; i + 1 < n; i += 2)
    {
        EXPECT_EQ(buffer[i], static_cast<GLfloat>(GL_PASS_THROUGH_TOKEN)) << "only markers expected";
        // An index beyond gRecorded is kept as "marker N" rather than dropped, so a marker that no
        // recorder made is still visible to the caller. The reload test uses this to recognise a
        // foreign list.
        size_t index = static_cast<size_t>(buffer[i + 1]);
        out.push_back(index < gRecorded.size() ? gRecorded[index].call : "marker " + std::to_string(index));
    }
    return out;
}

Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void drainGLErrors()
{
    // Mesa knows neither the NV capabilities nor the texture shader target.
    while (glGetError() != GL_NO_ERROR)
    {
    }
}

class NvparseProgramOnMesa : public ::testing::Test
{
protected:
    // One engine serves the whole suite, so its log and whatever a test registers with its
    // managers outlive that test. SetUp() clears the log, and a test has to take back its own
    // registrations.
    static void SetUpTestSuite()
    {
        sEngine = new Engine("GLNvparseProgramTests.log");
        VeskTest::bringUp(*sEngine, VeskTest::GLBringUp());
    }
    static void TearDownTestSuite()
    {
        delete sEngine;
        sEngine = 0;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sEngine && sEngine->rs);
        // This has to come before the seam swaps the pointer below. Saved afterwards it would be
        // recActiveTexture itself, which would then call itself without end. For the same reason
        // TearDown() has to restore the seam before the next test starts.
        gRealActiveTexture = __glewActiveTextureARB;
        seam.enable(__GLEW_NV_register_combiners);
        seam.enable(__GLEW_NV_register_combiners2);
        seam.enable(__GLEW_NV_texture_shader);
        seam.set(__glewCombinerParameterfvNV, recCombinerParameterfv);
        seam.set(__glewCombinerParameteriNV, recCombinerParameteri);
        seam.set(__glewCombinerInputNV, recCombinerInput);
        seam.set(__glewCombinerOutputNV, recCombinerOutput);
        seam.set(__glewFinalCombinerInputNV, recFinalCombinerInput);
        seam.set(__glewCombinerStageParameterfvNV, recCombinerStageParameterfv);
        seam.set(__glewActiveTextureARB, recActiveTexture);
        // A reference, not a copy: the seam has to write into the kit's own override table for the
        // kit to see the recorders.
        Nvparse::CallTable& kit = Nvparse::callOverrides();
        seam.set(kit.texEnvi, recTexEnvi);
        seam.set(kit.texEnviv, recTexEnviv);
        seam.set(kit.texEnvf, recTexEnvf);
        seam.set(kit.texEnvfv, recTexEnvfv);
        gRecorded.clear();
        sEngine->log->clear();
        drainGLErrors();
    }

    // The programs a test holds in local variables are destroyed before this runs, so their
    // clean-up still happens with the recorders in place.
    void TearDown() override
    {
        seam.restore();
        drainGLErrors();
    }

    // Only creates the program and gives it its source. The caller calls load(), so a test can
    // clear the log or the recordings first, or expect the load to throw.
    std::unique_ptr<GLGpuNvparseProgram> make(const String& name, const String& source)
    {
        std::unique_ptr<GLGpuNvparseProgram> p(static_cast<GLGpuNvparseProgram*>(
            createGLGpuNvparseProgram(0, name, 1, "General", false, 0, GPT_FRAGMENT_PROGRAM, "fp20")));
        // Made outside the program manager: it binds through the render system's record.
        p->_setRenderSystem(static_cast<GLRenderSystem*>(sEngine->rs));
        p->setSource(source);
        return p;
    }

    // Keeps lines that begin with "Warning:" or a tab, in log order. A warning from elsewhere
    // would be kept too, so an empty result means that no warning at all was logged since the last
    // clear.
    Lines nvparseLog() const
    {
        Lines out;
        for (const String& l : sEngine->log->texts())
            if (l.compare(0, 8, "Warning:") == 0 || (!l.empty() && l[0] == '\t'))
                out.push_back(l);
        return out;
    }

    static Engine* sEngine;
    DriverSeam seam;
};

Engine* NvparseProgramOnMesa::sEngine = 0;

// Takes up three texture stages: the 2D lookup and the two halves of the dot product, the first
// half reading tex0 expanded and the second reading it as it is.
const char kTextureShader[] = "!!TS1.0\ntexture_2d();\ndot_product_2d_1of2(expand(tex0));\ndot_product_2d_2of2(tex0);\n";
// Two general combiner stages, the second with a constant colour of its own, followed by the final
// combiner's output.
const char kCombiners[] = "!!RC1.0\n{ rgb { spare0 = expand(tex0) . expand(col0); } }\n"
                          "{ const0 = (1, 0.5, 0, 1); rgb { spare0 = spare0 * const0; } }\nout.rgb = spare0;\n";

}

// The expected calls are taken from the kit directly, one script at a time, and then compared with
// what the program put into its list and with what a bind replays. kitCalls() removes its entries
// again, so after load() gRecorded holds the program's calls alone.
TEST_F(NvparseProgramOnMesa, TheScriptsOfOneSourceGoIntoOneListReplayedInSourceOrder)
{
    const Lines expected = concat(kitCalls(kTextureShader), kitCalls(kCombiners));
    // Guards against a comparison that would pass because both sides hold little or nothing.
    ASSERT_GT(expected.size(), 40u);

    // Text before the first "!!" is no script: passed on, it would be an error.
    auto p = make("two-scripts", String("// bump mapping, two parts\n") + kTextureShader + kCombiners);
    p->load();
    ASSERT_TRUE(p->isLoaded());
    EXPECT_TRUE(nvparseLog().empty());
    ASSERT_NE(p->getDisplayList(), 0u);
    EXPECT_TRUE(glIsList(p->getDisplayList()));

    // Recorded into the list, in source order, and nothing run at load time.
    Lines recorded;
    // Each entry has to carry the program's list name. A call made outside the list would have 0
    // here, even if its text and position were right.
    for (const Recorded& r : gRecorded)
    {
        EXPECT_EQ(r.list, static_cast<GLint>(p->getDisplayList())) << r.call;
        recorded.push_back(r.call);
    }
    EXPECT_EQ(recorded, expected);

    // Every bind replays the whole list; unbind replays nothing.
    EXPECT_EQ(replay([&] { p->bindProgram(); }), expected);
    EXPECT_TRUE(replay([&] { p->unbindProgram(); }).empty());
    EXPECT_EQ(replay([&] { p->bindProgram(); }), expected) << "the next bind sets the state again";
    EXPECT_EQ(gRecorded.size(), expected.size()) << "replays call no recorder: they run the list";
    p->unbindProgram();
}

TEST_F(NvparseProgramOnMesa, SourcesWithoutScriptsRecordAnEmptyList)
{
    // In the last source a space parts the two exclamation marks, so it has no "!!" and counts as
    // text without a script.
    for (const char* source : {"", "no script here", "! !RC1.0"})
    {
        auto p = make("empty", source);
        p->load();
        EXPECT_TRUE(p->isLoaded());
        EXPECT_TRUE(gRecorded.empty()) << source;
        EXPECT_TRUE(replay([&] { p->bindProgram(); }).empty()) << source;
        EXPECT_TRUE(nvparseLog().empty()) << source;
    }
}

TEST_F(NvparseProgramOnMesa, ScriptErrorsAreLoggedEachUnderTheHeadingAndFailTheLoad)
{
    const String heading = "Warning: nvparse reported the following errors:";
    struct Case
    {
        // A String rather than a C string, because one source contains a NUL. The s suffix on that
        // literal keeps the characters after it, which a plain char pointer would lose.
        String source;
        Lines log;
    };
    const Case cases[] = {
        {"!!RC1.0\n{ rgb { spare0 = tex0 * ; } }\nout.rgb = tex9;\n",
         {heading, "\tline 2: expected a register, found ';'", heading, "\tline 3: unknown register 'tex9'"}},
        {"!!TS1.0\ntexture_2d();\ndependent_ar(tex1);\n",
         {heading, "\tline 3: stage 1 can only read an earlier stage, not tex1"}},
        {"!!VP1.0\nEND\n", {heading, "\tline 1: unsupported script type \"!!VP1.0\""}},
        // A bad script between good ones fails the whole program.
        {String(kTextureShader) + "!!RC1.0 { rgb { spare0 = tex0 . tex1; } alpha { spare0 = tex0 . tex1; } }" +
             kCombiners,
         {heading, "\tline 1: dot products are only available in the rgb portion"}},
        // A NUL does not end the script: it is refused on its line and what follows is read.
        {"!!RC1.0\n{ rgb { spare0 = tex0; } }\n\0out.rgb = tex9;\n"s,
         {heading, "\tline 3: unexpected character 0x00", heading, "\tline 3: unknown register 'tex9'"}},
    };
    for (const Case& c : cases)
    {
        sEngine->log->clear();
        gRecorded.clear();
        auto p = make("bad", c.source);
        EXPECT_THROW(p->load(), RenderingAPIException) << c.source;
        EXPECT_FALSE(p->isLoaded()) << "a program whose scripts do not parse stays unloaded: " << c.source;
        EXPECT_EQ(nvparseLog(), c.log) << c.source;
        EXPECT_EQ(p->getDisplayList(), 0u) << "nothing is kept of the failed load";
        // Calls recorded before the error was met name the list they went into, and that list must
        // no longer exist. The check also holds for entries with list 0, which is never a list
        // name.
        for (const Recorded& r : gRecorded)
            EXPECT_FALSE(glIsList(r.list)) << "the list recorded for the failed load is deleted";
    }
}

TEST_F(NvparseProgramOnMesa, ScriptsBeyondWhatTheDriverOffersFailTheLoad)
{
    // Set in the fixture's seam, so it stays in force for all cases here and is undone in
    // TearDown().
    seam.set(Nvparse::callOverrides().getIntegerv, driverGetIntegerv);
    const String heading = "Warning: nvparse reported the following errors:";
    const String threeStages = "!!RC1.0\n{ rgb { spare0 = tex0; } }\n{ rgb { spare0 = spare0; } }\n"
                               "{ rgb { spare0 = spare0; } }\n";
    const String volume = "!!TS1.0\ntexture_2d();\ntexture_3d();\n";
    struct Case
    {
        GLint combiners;
        bool textureShader2;
        String source;
        Lines log; ///< empty: the program loads
    };
    const Case cases[] = {
        {2, true, threeStages, {heading, "\tline 4: too many general combiners for the driver (it has 2)"}},
        {3, false, threeStages, {}},
        {8, false, volume, {heading, "\tline 3: texture_3d needs GL_NV_texture_shader2, which the driver does not offer"}},
        {8, true, volume, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        // Holds only this case's extension flag, apart from the fixture's seam that keeps the
        // recorders installed.
        DriverSeam extension;
        if (c.textureShader2)
            extension.enable(__GLEW_NV_texture_shader2);
        else
            extension.disable(__GLEW_NV_texture_shader2);
        gDriverCombiners = c.combiners;
        sEngine->log->clear();
        auto p = make("limits", c.source);
        if (c.log.empty())
        {
            p->load();
            EXPECT_TRUE(p->isLoaded());
        }
        else
        {
            EXPECT_THROW(p->load(), RenderingAPIException);
            EXPECT_FALSE(p->isLoaded());
            EXPECT_EQ(p->getDisplayList(), 0u);
        }
        // Compared for the loading cases as well, where it makes sure that no warning was logged.
        EXPECT_EQ(nvparseLog(), c.log);
    }
    // The number is a global that other tests share, so it goes back to its default.
    gDriverCombiners = 8;
}

TEST_F(NvparseProgramOnMesa, AReloadTakesAFreshListNameAndLeavesTheFreedOneAlone)
{
    auto p = make("reload", kCombiners);
    p->load();
    const GLuint first = p->getDisplayList();
    // The replay is kept as text, not as indices, so it stays usable after gRecorded is cleared
    // below.
    const Lines calls = replay([&] { p->bindProgram(); });
    ASSERT_FALSE(calls.empty());
    p->unload();
    // Stops the test here if the name is still in use, since the glNewList() that follows would
    // then overwrite the program's own list.
    ASSERT_FALSE(glIsList(first));

    // Mesa does not hand a freed name out again at once; another owner takes it here
    // the way a driver that reuses names would.
    glNewList(first, GL_COMPILE);
    // Far above any index in gRecorded, so replay() gives it back as "marker 1000000" and it
    // cannot be mistaken for a recorded call. The value is also exact as a float.
    glPassThrough(1000000.0f);
    glEndList();

    // The reloaded list's markers then count from 0 again and match the entries the second load
    // adds.
    gRecorded.clear();
    p->load();
    EXPECT_NE(p->getDisplayList(), first);
    EXPECT_NE(p->getDisplayList(), 0u);
    EXPECT_EQ(replay([&] { glCallList(first); }), Lines{"marker 1000000"})
        << "the other owner's list is untouched";
    EXPECT_EQ(replay([&] { p->bindProgram(); }), calls);
    p->unbindProgram();
    // This list belongs to the test, not to the program, so the test deletes it.
    glDeleteLists(first, 1);

    // The name has to be read before reset(), after which there is no program left to ask.
    const GLuint second = p->getDisplayList();
    p.reset();
    EXPECT_FALSE(glIsList(second)) << "destruction unloads";

    // A program that never loads still returns the name its constructor took.
    auto unloaded = make("never-loaded", kCombiners);
    const GLuint reserved = unloaded->getDisplayList();
    // A name reserved by glGenLists() already counts as an empty list, so glIsList() is true
    // although nothing was ever compiled into it.
    EXPECT_TRUE(glIsList(reserved));
    unloaded.reset();
    EXPECT_FALSE(glIsList(reserved));
}

TEST_F(NvparseProgramOnMesa, ConstantsGoToTheStageColoursTwoAStage)
{
    auto p = make("constants", kCombiners);
    p->load();
    struct Case
    {
        size_t floatCount;
        // Counted in whole colours: floatCount / 4, at most 16. So 3 floats give 0, 18 give 4 with
        // two left over, and 72 would give 18 but stop at 16.
        size_t sent;
    };
    // 16 floats: four colours; a trailing partial group is not sent; past stage 7
    // (16 colours) there is no stage to send to.
    for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{16, 4}, Case{18, 4}, Case{64, 16}, Case{72, 16}})
    {
        GpuProgramParametersSharedPtr params(new GpuProgramParameters());
        std::vector<float> values(c.floatCount);
        // Steps of a quarter make every float different and print exactly with %g, so a colour
        // taken from the wrong offset shows in the text.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i) / 4;
        if (!values.empty())
            params->_writeRawConstants(0, values.data(), values.size());
        gRecorded.clear();
        p->bindProgramParameters(params, 0);
        Lines sent;
        for (const Recorded& r : gRecorded)
        {
            EXPECT_EQ(r.list, 0) << "constants are sent at once, not recorded";
            sent.push_back(r.call);
        }
        Lines expected;
        // Colour k goes to stage k / 2, constant k % 2, and takes the floats from 4 * k on. For k
        // = 5 that is stage 2, constant 1, with floats 20 to 23: "2 1 5 5.25 5.5 5.75".
        for (size_t k = 0; k < c.sent; ++k)
            expected.push_back("CombinerStageParameterfv " + std::to_string(k / 2) + " " + std::to_string(k % 2) +
                               " " + floats(values.data() + 4 * k, 4));
        EXPECT_EQ(sent, expected) << c.floatCount << " floats";
    }
    // The mask is not consulted: every variability sends the same.
    GpuProgramParametersSharedPtr params(new GpuProgramParameters());
    // Two colours, both for stage 0. The loop above passed a mask of 0 and this call passes
    // 0xFFFF, so the pair covers both ends.
    const float v[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    params->_writeRawConstants(0, v, 8);
    gRecorded.clear();
    p->bindProgramParameters(params, 0xFFFF);
    EXPECT_EQ(gRecorded.size(), 2u);
    EXPECT_EQ(gRecorded[0].call, "CombinerStageParameterfv 0 0 1 0 0 1");
    EXPECT_EQ(gRecorded[1].call, "CombinerStageParameterfv 0 1 0 1 0 1");
}

TEST_F(NvparseProgramOnMesa, TheFactoryServesFp20WhenTheCapabilitiesOfferIt)
{
    GLGpuProgramManager& manager = static_cast<GLGpuProgramManager&>(GpuProgramManager::getSingleton());
    auto codes = manager.getRegisteredSyntaxCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "fp20"), 0) << "Mesa has no NV combiners";

    // Capabilities filled in by hand stand for a driver with the combiners; the engine's own,
    // found on Mesa, do not lead to the factory being registered.
    RenderSystemCapabilities caps;
    caps.setCapability(CAP_FRAGMENT_PROGRAM);
    caps.addShaderProfile("fp20");
    registerGLProgramFactories(manager, caps);
    codes = manager.getRegisteredSyntaxCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "fp20"), 1);
    EXPECT_TRUE(sEngine->log->contains("GL program factories for: fp20"));

    GpuProgramPtr program = manager.createProgramFromString("fp20-program", "General", kCombiners,
                                                            GPT_FRAGMENT_PROGRAM, "fp20");
    auto* nv = dynamic_cast<GLGpuNvparseProgram*>(program.get());
    ASSERT_NE(nv, nullptr);
    EXPECT_EQ(nv->getType(), GPT_FRAGMENT_PROGRAM);
    EXPECT_EQ(nv->getSyntaxCode(), "fp20");
    program->load();
    // The two arguments may be evaluated in either order. That does no harm, as kitCalls() only
    // adds entries at the end and removes them again, leaving those the list's markers point to.
    EXPECT_EQ(replay([&] { nv->bindProgram(); }), kitCalls(kCombiners));
    nv->unbindProgram();
    // List and name are copied while the program exists. The test's reference goes first and the
    // manager's with remove(), so nv must not be used from there on.
    const GLuint list = nv->getDisplayList();
    const String name = program->getName();
    program.reset();
    manager.remove(name);
    EXPECT_FALSE(glIsList(list)) << "removing the program deletes its list";
    // The manager lives as long as the suite's engine. Left registered, fp20 would make the first
    // check of this test fail if it ran again.
    manager.unregisterProgramFactory("fp20");
}

TEST_F(NvparseProgramOnMesa, AProgramThatGoesWhileBoundLeavesTheFragmentStage)
{
    RenderSystem* rs = sEngine->rs;
    GLRenderSystem* glrs = static_cast<GLRenderSystem*>(rs);
    // A reference to the render system's live state cache, so the counts read below follow what
    // the render system does. Within this test the name hides the record() function.
    GLStateCache& record = glrs->_getStateCache();
    const struct
    {
        const char* how;
        // Takes the unique_ptr itself by reference, so one way can unload the program and keep it
        // while the other destroys it.
        std::function<void(std::unique_ptr<GLGpuNvparseProgram>&)> go;
    } ways[] = {
        {"unloaded", [](std::unique_ptr<GLGpuNvparseProgram>& p) { p->unload(); }},
        {"destroyed", [](std::unique_ptr<GLGpuNvparseProgram>& p) { p.reset(); }},
    };
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.how);
        std::unique_ptr<GLGpuNvparseProgram> p = make("going", kCombiners);
        p->load();
        // Bound through the render system, not with bindProgram(), because it is the render
        // system's notion of the bound program and its active parameters that is checked
        // afterwards.
        rs->bindGpuProgram(p.get());
        rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, p->createParameters(), GPV_ALL);
        ASSERT_TRUE(rs->isGpuProgramBound(GPT_FRAGMENT_PROGRAM));

        // After the second way p is null, so the checks that follow ask the render system and
        // never the program.
        w.go(p);
        EXPECT_EQ(glrs->_getBoundProgram(GPT_FRAGMENT_PROGRAM), nullptr);
        EXPECT_FALSE(rs->isGpuProgramBound(GPT_FRAGMENT_PROGRAM));
        EXPECT_EQ(rs->getActiveGpuProgramParameters(GPT_FRAGMENT_PROGRAM), nullptr);
        // Mesa cannot say whether the combiners are on; the record has them off, so taking them off sends nothing.
        const unsigned long sent = record.callsSent();
        record.setNVCombinersEnabled(false);
        EXPECT_EQ(record.callsSent(), sent);
        rs->_endFrame();
    }
}
