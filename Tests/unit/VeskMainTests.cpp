/*
 * Unit tests for the engine's core helpers: string parsing and matching, typed exceptions,
 * logging, plugin loading and matrix maths. Each test builds its own objects and shares no state
 * with the others, so they can run in any order. The logging and root tests write their files to
 * paths given by VeskTest::outputPath.
 */
#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskMatrix4.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"
#include "VeskTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Vesk;

TEST(StringConverter, ParsersFallBackToDefaultsOnBadText)
{
    EXPECT_EQ(StringConverter::parseInt(" 42 "), 42);
    // The whole text must parse: "4x2" gives the default 7, not the leading 4.
    EXPECT_EQ(StringConverter::parseInt("4x2", 7), 7);
    EXPECT_EQ(StringConverter::parseInt(""), 0);
    EXPECT_EQ(StringConverter::parseUnsignedInt(" 1024 "), 1024u);
    EXPECT_EQ(StringConverter::parseUnsignedInt("N/A"), 0u);
    // A negative number counts as bad text for the unsigned parser, so the result is the default 5
    // and not a wrapped huge value.
    EXPECT_EQ(StringConverter::parseUnsignedInt("-1", 5), 5u);
    EXPECT_TRUE(StringConverter::parseBool("Yes"));
    EXPECT_TRUE(StringConverter::parseBool("true"));
    // The default is the opposite of the expected result, which proves that "no" is recognised
    // rather than falling back.
    EXPECT_FALSE(StringConverter::parseBool("no", true));
    EXPECT_TRUE(StringConverter::parseBool("maybe", true));
    EXPECT_EQ(StringConverter::toString(true), "true");
    EXPECT_EQ(StringConverter::toString(640u), "640");
}

TEST(StringUtil, SplitTrimMatch)
{
    EXPECT_EQ(StringUtil::split("  a b\tc  "), (StringVector{"a", "b", "c"}));
    // With a limit of one split, the rest stays whole, inner space included.
    EXPECT_EQ(StringUtil::split("8 Quality extra", " ", 1), (StringVector{"8", "Quality extra"}));
    EXPECT_EQ(StringUtil::split("2.1.2", "."), (StringVector{"2", "1", "2"}));
    EXPECT_TRUE(StringUtil::split("").empty());
    String s = " \t padded \n";
    StringUtil::trim(s);
    EXPECT_EQ(s, "padded");
    EXPECT_TRUE(StringUtil::match("rtt/1234", "rtt/*"));
    // The wildcard has to retry: "ab" at index 0 fails on 'c', and only the later "abd" at index 3
    // reaches the end of the text.
    EXPECT_TRUE(StringUtil::match("abcabd", "*abd"));
    EXPECT_FALSE(StringUtil::match("RTT/1", "rtt/*"));
    EXPECT_TRUE(StringUtil::match("RTT/1", "rtt/*", false));
}

TEST(Exception, CarriesNumberTypeSourceAndPlace)
{
    try
    {
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Window with name 'w' already exists",
                    "GLRenderSystem::_createRenderWindow");
        // Reached only if nothing was thrown; without it the test would pass with the catch block
        // never run.
        FAIL();
    }
    catch (const InvalidParametersException& e)
    {
        EXPECT_EQ(e.getNumber(), 2);
        EXPECT_EQ(e.getTypeName(), "InvalidParametersException");
        EXPECT_EQ(e.getSource(), "GLRenderSystem::_createRenderWindow");
        EXPECT_GT(e.getLine(), 0);
        EXPECT_NE(e.getFullDescription().find("Window with name 'w' already exists"), String::npos);
    }
    EXPECT_THROW(VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "x", "y"), RenderingAPIException);
    EXPECT_THROW(VESK_EXCEPT(Exception::ERR_INVALID_STATE, "x", "y"), InvalidStateException);
    EXPECT_THROW(VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "x", "y"), InternalErrorException);
    EXPECT_THROW(VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "x", "y"), UnimplementedException);
}

struct Collect : LogListener
{
    std::vector<std::pair<String, LogMessageLevel>> seen;
    void messageLogged(const String& m, LogMessageLevel l, bool, const String&, bool&) override
    {
        seen.push_back({m, l});
    }
};

TEST(LogManager, DefaultLogWritesFileAndTellsListeners)
{
    const String file = VeskTest::outputPath("VeskMainTests-log.txt");
    {
        LogManager lm;
        Log* log = lm.createLog(file, true);
        Collect c;
        log->addListener(&c);
        lm.logMessage("first", LML_CRITICAL);
        lm.logMessage("second");
        log->removeListener(&c);
        // ASSERT rather than EXPECT, because the lines below index into the vector and must not
        // run if it is too short.
        ASSERT_EQ(c.seen.size(), 2u);
        EXPECT_EQ(c.seen[0].second, LML_CRITICAL);
        EXPECT_EQ(c.seen[1].first, "second");
    }
    std::ifstream in(file);
    String all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("first"), String::npos);
    EXPECT_NE(all.find("second"), String::npos);
}

TEST(Root, MissingModuleNamesItAndTheLoaderError)
{
    Root root(VeskTest::outputPath("VeskMainTests-root.log"));
    try
    {
        root.loadPlugin("NoSuchPlugin");
        FAIL();
    }
    catch (const InternalErrorException& e)
    {
        EXPECT_NE(e.getDescription().find("NoSuchPlugin"), String::npos);
        EXPECT_NE(e.getDescription().find("System Error: "), String::npos);
        // The strict comparison requires text beyond the fixed wording, so the loader's own error
        // can't be empty.
        EXPECT_GT(e.getDescription().size(), String("Could not load dynamic library NoSuchPlugin.  System Error: ").size());
    }
    EXPECT_THROW(root.initialise(false), InvalidStateException);
}

TEST(Matrix4, ConcatenateInverseTranspose)
{
    Matrix4 t;
    t.makeTrans(Vector3(1, 2, 3));
    Matrix4 s(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    Matrix4 m = t * s;
    Vector3 p = m * Vector3(1, 1, 1);
    // Vectors multiply on the right, so the scale applies before the translation: (1*2+1, 1*3+2,
    // 1*4+3) = (3, 5, 7).
    EXPECT_EQ(p, Vector3(3, 5, 7));
    Matrix4 id = m * m.inverse();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(id[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
    // Translation sits in the last column, so x = 1 moves from [0][3] to [3][0].
    EXPECT_EQ(m.transpose()[3][0], 1.0f);
    // The top left corner of clip space, (-1, 1), must land on the image origin, which means y is
    // flipped.
    Vector4 c = Matrix4::CLIPSPACE2DTOIMAGESPACE * Vector4(-1, 1, 0, 1);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
}
