#ifndef VESK_GL_GPU_NVPARSE_PROGRAM_H
#define VESK_GL_GPU_NVPARSE_PROGRAM_H

#include "programs/VeskGLGpuProgram.h"

namespace Vesk {

/** A fragment set-up for NVIDIA register combiners and texture shaders ("fp20"),
    written as nvparse scripts, each beginning with its "!!" header ("!!RC1.0",
    "!!TS1.0"). Loading records the GL state calls of every script into one display
    list; binding replays it and enables the combiners and texture shaders.
    Requires GL_NV_register_combiners2 and GL_NV_texture_shader. */
class GLGpuNvparseProgram : public GLGpuProgram
{
public:
    GLGpuNvparseProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                        bool isManual = false, ManualResourceLoader* loader = 0);
    ~GLGpuNvparseProgram() override;

    void bindProgram() override;
    void unbindProgram() override;
    /** Sends the whole float constant array, four floats a constant: constants 2s and
        2s + 1 are the two per-stage colours of combiner stage s. */
    void bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16 mask) override;

    /// The list holding the scripts' calls; 0 between an unload and the next load.
    GLuint getDisplayList() const { return mDisplayList; }

    /// General combiner stages GL names (GL_COMBINER0_NV .. GL_COMBINER7_NV).
    static const size_t MaxCombinerStages = 8;

protected:
    void loadFromSource() override;
    void unloadImpl() override;

private:
    GLuint mDisplayList;
};

/// Factory of GLGpuNvparseProgram for the program manager.
GpuProgram* createGLGpuNvparseProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                      const String& group, bool isManual, ManualResourceLoader* loader,
                                      GpuProgramType gptype, const String& syntaxCode);

}

#endif
