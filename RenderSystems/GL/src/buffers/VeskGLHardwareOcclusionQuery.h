#ifndef VESK_GL_HARDWARE_OCCLUSION_QUERY_H
#define VESK_GL_HARDWARE_OCCLUSION_QUERY_H

#include "core/VeskGLPrerequisites.h"
#include "VeskHardwareOcclusionQuery.h"

namespace Vesk {

/** An occlusion query on GL 1.5 / GL_ARB_occlusion_query, or else on
    GL_NV_occlusion_query. The path is chosen from the loader's flags at each call. */
class GLHardwareOcclusionQuery : public HardwareOcclusionQuery
{
public:
    GLHardwareOcclusionQuery();
    ~GLHardwareOcclusionQuery() override;

    void beginOcclusionQuery() override;
    void endOcclusionQuery() override;
    bool pullOcclusionQuery(unsigned int* numOfFragments) override;
    bool isStillOutstanding() override;

    GLuint getGLQueryName() const { return mQueryID; }

private:
    GLuint mQueryID;
};

}

#endif
