#ifndef VESK_GLSL_PROGRAM_FACTORY_H
#define VESK_GLSL_PROGRAM_FACTORY_H

#include "VeskHighLevelGpuProgram.h"

namespace Vesk {

class GLRenderSystem;
class GLSLLinkProgramManager;
class GLStateCache;

/// Makes the programs of the language "glsl"; owns the link-program manager while it exists.
class GLSLProgramFactory : public HighLevelGpuProgramFactory
{
public:
    /// `state`: the render system's state record, which says which program GL uses;
    /// `renderSystem`: the one that binds the programs.
    GLSLProgramFactory(GLStateCache& state, GLRenderSystem* renderSystem);
    ~GLSLProgramFactory() override;

    const String& getLanguage() const override;
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool isManual, ManualResourceLoader* loader) override;
    void destroy(HighLevelGpuProgram* prog) override;

    GLSLLinkProgramManager* getLinkProgramManager() const { return mLinkProgramManager; }

    static const String sLanguageName;

private:
    GLSLLinkProgramManager* mLinkProgramManager;
};

}

#endif
