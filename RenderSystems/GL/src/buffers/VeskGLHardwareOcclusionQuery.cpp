/*
 * Wraps one GL query object that counts the samples drawn between begin and end. Each operation
 * tests the loader's flags in the same order, ARB or GL 1.5 first and NV second, so a name is used
 * with the family of calls that made it. Callers begin, draw, end, and may poll
 * isStillOutstanding() before pulling the count, because pulling waits.
 */
#include "buffers/VeskGLHardwareOcclusionQuery.h"

#include "VeskException.h"

namespace Vesk {

namespace {
// GL 1.5 or GL_ARB_occlusion_query; preferred over the NV queries when both exist.
bool arbQueries() { return GLEW_VERSION_1_5 || GLEW_ARB_occlusion_query; }
bool nvQueries() { return GLEW_NV_occlusion_query; }
}

GLHardwareOcclusionQuery::GLHardwareOcclusionQuery() : mQueryID(0)
{
    // The throw leaves the constructor, so an object that exists has one of the two paths.
    if (arbQueries())
        glGenQueriesARB(1, &mQueryID);
    else if (nvQueries())
        glGenOcclusionQueriesNV(1, &mQueryID);
    else
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Cannot allocate a Hardware query. This video card doesn't supports it, sorry.",
                    "GLHardwareOcclusionQuery::GLHardwareOcclusionQuery");
}

GLHardwareOcclusionQuery::~GLHardwareOcclusionQuery()
{
    if (arbQueries())
        glDeleteQueriesARB(1, &mQueryID);
    else if (nvQueries())
        glDeleteOcclusionQueriesNV(1, &mQueryID);
}

void GLHardwareOcclusionQuery::beginOcclusionQuery()
{
    if (arbQueries())
        glBeginQueryARB(GL_SAMPLES_PASSED_ARB, mQueryID);
    else if (nvQueries())
        glBeginOcclusionQueryNV(mQueryID);
}

void GLHardwareOcclusionQuery::endOcclusionQuery()
{
    if (arbQueries())
        glEndQueryARB(GL_SAMPLES_PASSED_ARB);
    else if (nvQueries())
        glEndOcclusionQueryNV();
}

bool GLHardwareOcclusionQuery::pullOcclusionQuery(unsigned int* numOfFragments)
{
    // Both calls wait until the driver has the count.
    if (arbQueries())
        glGetQueryObjectuivARB(mQueryID, GL_QUERY_RESULT_ARB, numOfFragments);
    else if (nvQueries())
        glGetOcclusionQueryuivNV(mQueryID, GL_PIXEL_COUNT_NV, numOfFragments);
    else
        return false;
    // GL has written through numOfFragments by now and it is read back here, so it must not be
    // null.
    mPixelCount = *numOfFragments;
    return true;
}

bool GLHardwareOcclusionQuery::isStillOutstanding()
{
    GLuint available = GL_FALSE;
    if (arbQueries())
        glGetQueryObjectuivARB(mQueryID, GL_QUERY_RESULT_AVAILABLE_ARB, &available);
    else if (nvQueries())
        glGetOcclusionQueryuivNV(mQueryID, GL_PIXEL_COUNT_AVAILABLE_NV, &available);
    return available != GL_TRUE;
}

}
