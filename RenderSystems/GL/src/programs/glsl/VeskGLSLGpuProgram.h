#ifndef VESK_GLSL_GPU_PROGRAM_H
#define VESK_GLSL_GPU_PROGRAM_H

#include "programs/VeskGLGpuProgram.h"

namespace Vesk {

class GLSLLinkProgram;
class GLSLLinkProgramManager;
class GLSLProgram;

/** What the render system binds for a GLSLProgram. It owns no GL object: binding tells
    the link-program manager which shader is active for its stage, and uploads and
    attribute queries go to the link program of the active combination. Its program id
    is a serial number per stage, from which link programs are keyed. */
class GLSLGpuProgram : public GLGpuProgram
{
public:
    explicit GLSLGpuProgram(GLSLProgram* parent);
    ~GLSLGpuProgram() override;

    void bindProgram() override;
    void unbindProgram() override;
    /// A GLSL shader of the same stage hands over directly: the stage is never left empty.
    void bindProgramReplacing(GLGpuProgram* previous) override;
    /// A failing link gives no uniforms; the failure was reported when it happened.
    void bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16 mask) override;
    void bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr& params) override;
    GLuint getAttributeIndex(VertexElementSemantic semantic, uint32 index) override;
    bool isAttributeValid(VertexElementSemantic semantic, uint32 index) override;

    GLSLProgram* getGLSLProgram() const { return mGLSLProgram; }

    /// Serial numbers handed out so far per stage (never reused).
    static GLuint getVertexShaderCount() { return mVertexShaderCount; }
    static GLuint getFragmentShaderCount() { return mFragmentShaderCount; }
    static GLuint getGeometryShaderCount() { return mGeometryShaderCount; }

protected:
    void loadImpl() override {}
    void unloadImpl() override {}
    void loadFromSource() override {}

private:
    void replaceOtherProgram(GLGpuProgram* previous);

    GLSLProgram* mGLSLProgram;
    /** The manager of the factory that made the program (one exists while GLSL programs do;
        the host unloads them before the factory goes), kept to spare a lookup per bind. */
    GLSLLinkProgramManager& mManager;

    static GLuint mVertexShaderCount;
    static GLuint mFragmentShaderCount;
    static GLuint mGeometryShaderCount;
};

}

#endif
