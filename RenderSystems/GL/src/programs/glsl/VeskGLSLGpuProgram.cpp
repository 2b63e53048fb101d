#include "programs/glsl/VeskGLSLGpuProgram.h"

#include "VeskException.h"
#include "core/VeskGLCompilerHints.h"
#include "programs/glsl/VeskGLSLLinkProgram.h"
#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "programs/glsl/VeskGLSLProgram.h"


namespace Vesk {

GLuint GLSLGpuProgram::mVertexShaderCount = 0;
GLuint GLSLGpuProgram::mFragmentShaderCount = 0;
GLuint GLSLGpuProgram::mGeometryShaderCount = 0;

GLSLGpuProgram::GLSLGpuProgram(GLSLProgram* parent)
    : GLGpuProgram(parent->getCreator(), parent->getName(), parent->getHandle(), parent->getGroup(), false, 0),
      mGLSLProgram(parent), mManager(GLSLLinkProgramManager::getSingleton())
{
    // Made by the high-level manager, not a GL one: the render system is the link manager's.
    mRenderSystem = mManager._getRenderSystem();
    mType = parent->getType();
    mSyntaxCode = "glsl";
    switch (mType)
    {
    case GPT_VERTEX_PROGRAM: mProgramID = ++mVertexShaderCount; break;
    case GPT_FRAGMENT_PROGRAM: mProgramID = ++mFragmentShaderCount; break;
    default: mProgramID = ++mGeometryShaderCount; break;
    }
    mSkeletalAnimation = parent->isSkeletalAnimationIncluded();
    // The host marks adjacency on the program it was given; the link reads it here.
    mNeedsAdjacencyInfo = parent->isAdjacencyInfoRequired();
    mLoadFromFile = false;
}

GLSLGpuProgram::~GLSLGpuProgram()
{
    // While the object is whole, so that a stage holding it is left through this class's unbind.
    unload();
    // A link-program manager must not keep pointing at a program that is gone.
    if (GLSLLinkProgramManager* m = GLSLLinkProgramManager::getSingletonPtr())
        m->_programDestroyed(this);
}

void GLSLGpuProgram::bindProgram() { mManager.setActiveShader(mType, this); }

void GLSLGpuProgram::unbindProgram() { mManager.setActiveShader(mType, 0); }

void GLSLGpuProgram::bindProgramReplacing(GLGpuProgram* previous)
{
    // A GLSL shader of this stage is simply replaced; another kind of program is unbound first.
    if (previous && previous != mManager.getActiveShader(mType))
        replaceOtherProgram(previous);
    else
        mManager.setActiveShader(mType, this);
}

VESK_GL_RARE void GLSLGpuProgram::replaceOtherProgram(GLGpuProgram* previous)
{
    previous->unbindProgram();
    mManager.setActiveShader(mType, this);
}

void GLSLGpuProgram::bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16 mask)
{
    GLSLLinkProgram* link = mManager.getCurrentLinkProgram();
    // The first upload after a change of shaders finds (or links) the combination's program.
    if (!link && !(link = mManager._useRecentLinkProgram()) && !(link = mManager._findActiveLinkProgramQuietly()))
        return;
    link->updateUniforms(params, mask, mType);
}

void GLSLGpuProgram::bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr& params)
{
    if (GLSLLinkProgram* link = mManager.getActiveLinkProgram())
        link->updatePassIterationUniforms(params);
}

GLuint GLSLGpuProgram::getAttributeIndex(VertexElementSemantic semantic, uint32 index)
{
    GLSLLinkProgram* link = mManager._findActiveLinkProgramQuietly();
    if (link && link->isAttributeValid(semantic, index))
        return link->getAttributeIndex(semantic, index);
    return GLGpuProgram::getAttributeIndex(semantic, index);
}

bool GLSLGpuProgram::isAttributeValid(VertexElementSemantic semantic, uint32 index)
{
    GLSLLinkProgram* link = mManager._findActiveLinkProgramQuietly();
    if (link && link->isAttributeValid(semantic, index))
        return true;
    return GLGpuProgram::isAttributeValid(semantic, index);
}

}
