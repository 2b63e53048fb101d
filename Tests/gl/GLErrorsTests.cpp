// The plug-in's one way of reading GL's errors, on the real driver: a drain leaves
// nothing pending, the log and the exception carry gluErrorString's texts, and the debug
// check logs the function and line it stands in.

#include "VeskTestSupport.h"

#include "VeskException.h"
#include "core/VeskGLErrors.h"

#include <GL/glew.h>

using namespace Vesk;
using VeskTest::Engine;

namespace {

class GLErrors_ : public ::testing::Test
{
protected:
    Engine e{"GLErrorsTests.log"};
    String invalidEnum;

    void SetUp() override
    {
        e.window({});
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        invalidEnum = glErrorText(GL_INVALID_ENUM);
        ASSERT_FALSE(invalidEnum.empty());
    }
    /// One error pending: Mesa keeps the first error alone until it is read.
    static void raiseInvalidEnum() { glEnable(0xFFFF); }
};

/// The line of the check below, set as it runs.
int gCheckLine = 0;

/// A function of its own, so that the check's text names it.
void checkAfterAFailedCall()
{
    glEnable(0xFFFF);
    gCheckLine = __LINE__ + 1;
    VESK_GL_CHECK();
}

}

TEST_F(GLErrors_, ADrainTakesWhatIsPendingAndLeavesNothing)
{
    EXPECT_FALSE(discardGLErrors());
    raiseInvalidEnum();
    EXPECT_TRUE(discardGLErrors());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    raiseInvalidEnum();
    const GLErrorList errors = takeGLErrors();
    EXPECT_TRUE(errors.any());
    EXPECT_TRUE(errors.contains(GL_INVALID_ENUM));
    EXPECT_FALSE(errors.contains(GL_INVALID_OPERATION));
    EXPECT_EQ(errors.describe(), invalidEnum);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const GLErrorList none = takeGLErrors();
    EXPECT_FALSE(none.any());
    EXPECT_EQ(none.describe(), "");
}

TEST_F(GLErrors_, LogAndRaiseCarryTheErrorTextsAndDrainWhatTheySaid)
{
    const String text = "GL Error : " + invalidEnum + " in section";
    const struct
    {
        const char* name;
        void (*report)();
        bool raises;
    } rows[] = {
        {"log", [] { logGLErrors("section"); }, false},
        {"raise", [] { raiseGLErrors("section", "Where"); }, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Nothing pending: nothing said.
        e.log->clear();
        row.report();
        EXPECT_FALSE(e.log->contains(text));

        raiseInvalidEnum();
        bool raised = false;
        try
        {
            row.report();
        }
        catch (const RenderingAPIException& x)
        {
            raised = true;
            EXPECT_EQ(x.getDescription(), text);
            EXPECT_EQ(x.getSource(), "Where");
        }
        EXPECT_EQ(raised, row.raises);
        EXPECT_TRUE(e.log->contains(text));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLErrors_, TheDebugCheckNamesTheFunctionAndLine)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled out of release builds";
#endif
    e.log->clear();
    EXPECT_NO_THROW(checkAfterAFailedCall());
    EXPECT_TRUE(e.log->contains("GL Error : " + invalidEnum + " in checkAfterAFailedCall, line " +
                                std::to_string(gCheckLine)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
