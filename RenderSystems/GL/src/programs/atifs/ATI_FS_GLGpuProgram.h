#ifndef ATI_FS_GLGPUPROGRAM_H
#define ATI_FS_GLGPUPROGRAM_H

#include "programs/VeskGLGpuProgram.h"

namespace Vesk {

/** A PS 1.1-1.4 pixel shader run as a GL_ATI_fragment_shader (requires that
    extension). Loading translates the source with PS_1_4 and records the resulting
    instructions under the program's fragment shader name; binding enables and binds
    it; float constants go to the ATI constant registers GL_CON_0_ATI + logical index. */
class ATI_FS_GLGpuProgram : public GLGpuProgram
{
public:
    ATI_FS_GLGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                        bool isManual = false, ManualResourceLoader* loader = 0);
    ~ATI_FS_GLGpuProgram() override;

    void bindProgram() override;
    void unbindProgram() override;
    void bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16 mask) override;
    void bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr& params) override;

    /// The number of ATI constant registers, GL_CON_0_ATI to GL_CON_7_ATI.
    static const size_t ConstantRegisterCount = 8;

protected:
    void unloadImpl() override;
    void loadFromSource() override;

private:
    /// Deletes the shader name and tells the record, which may take it as bound.
    void deleteShaderName();
    /// Sends one register's four values; registers past the last one are skipped with a log line.
    void setConstant(size_t logicalIndex, const float* values);
    /// A log line for the first skipped register only: uploads run every frame.
    bool mSkippedConstantLogged;
};

/// The program factory for "ps_1_1", "ps_1_2", "ps_1_3" and "ps_1_4".
GpuProgram* createGL_ATI_FS_GpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                       const String& group, bool isManual, ManualResourceLoader* loader,
                                       GpuProgramType gptype, const String& syntaxCode);

}

#endif
