/*
 * Creates and deletes GLSL programs for callers that hold only the base type, and ties the
 * link-program manager to its own lifetime: a pointer from getLinkProgramManager() dangles once
 * the factory is destroyed.
 */
#include "programs/glsl/VeskGLSLProgramFactory.h"

#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "programs/glsl/VeskGLSLProgram.h"

namespace Vesk {

const String GLSLProgramFactory::sLanguageName = "glsl";

GLSLProgramFactory::GLSLProgramFactory(GLStateCache& state, GLRenderSystem* renderSystem)
    : mLinkProgramManager(new GLSLLinkProgramManager(state, renderSystem))
{
}

GLSLProgramFactory::~GLSLProgramFactory()
{
    delete mLinkProgramManager;
    // The dictionary's commands live in this module, which may be unloaded next.
    StringInterface::removeParamDictionary("GLSLProgram");
}

const String& GLSLProgramFactory::getLanguage() const { return sLanguageName; }

HighLevelGpuProgram* GLSLProgramFactory::create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                                const String& group, bool isManual, ManualResourceLoader* loader)
{
    return new GLSLProgram(creator, name, handle, group, isManual, loader);
}

// Deleting through the base pointer still runs ~GLSLProgram, since that destructor overrides a
// virtual one; a null `prog` does nothing.
void GLSLProgramFactory::destroy(HighLevelGpuProgram* prog) { delete prog; }

}
