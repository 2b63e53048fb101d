/*
 * Presents one GLSL shader as a GPU program the render system can bind. Binding only tells the
 * link program manager which shader holds a stage; linking waits until uniforms, attributes or a
 * draw need the combination. Uploads and attribute queries act on the active combination, so bind
 * the shaders first.
 */
#include "VeskGLSLGpuProgram.h"

#include "VeskException.h"
#include "VeskGLSLLinkProgram.h"
#include "VeskGLSLLinkProgramManager.h"
#include "VeskGLSLProgram.h"

namespace Vesk {

// Serial numbers within a stage, not GL handles. Link keys read 0 as an absent stage, so counting
// starts at 1: the first vertex and first fragment program both get 1.
GLuint GLSLGpuProgram::mVertexShaderCount = 0;
GLuint GLSLGpuProgram::mFragmentShaderCount = 0;
GLuint GLSLGpuProgram::mGeometryShaderCount = 0;

GLSLGpuProgram::GLSLGpuProgram(GLSLProgram* parent)
    : GLGpuProgram(parent->getCreator(), parent->getName(), parent->getHandle(), parent->getGroup(), false, 0),
      mGLSLProgram(parent)
{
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
    // A link-program manager must not keep pointing at a program that is gone.
    if (GLSLLinkProgramManager* m = GLSLLinkProgramManager::getSingletonPtr())
        m->_programDestroyed(this);
}

void GLSLGpuProgram::bindProgram()
{
    GLSLLinkProgramManager& m = GLSLLinkProgramManager::getSingleton();
    switch (mType)
    {
    case GPT_FRAGMENT_PROGRAM: m.setActiveFragmentShader(this); break;
    case GPT_VERTEX_PROGRAM: m.setActiveVertexShader(this); break;
    case GPT_GEOMETRY_PROGRAM: m.setActiveGeometryShader(this); break;
    }
}

void GLSLGpuProgram::unbindProgram()
{
    // Empties the stage whichever program holds it, so unbind the outgoing program before binding
    // its successor.
    GLSLLinkProgramManager& m = GLSLLinkProgramManager::getSingleton();
    switch (mType)
    {
    case GPT_VERTEX_PROGRAM: m.setActiveVertexShader(0); break;
    case GPT_GEOMETRY_PROGRAM: m.setActiveGeometryShader(0); break;
    default: m.setActiveFragmentShader(0); break;
    }
}

void GLSLGpuProgram::bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16 mask)
{
    // This may be the call that links, and a first failed link throws. It has been logged by then,
    // so the upload is simply skipped.
    try
    {
        if (GLSLLinkProgram* link = GLSLLinkProgramManager::getSingleton().getActiveLinkProgram())
            link->updateUniforms(params, mask, mType);
    }
    catch (const Exception&)
    {
    }
}

void GLSLGpuProgram::bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr& params)
{
    // Nothing is caught here: if this call is the first to link, a failure reaches the caller.
    if (GLSLLinkProgram* link = GLSLLinkProgramManager::getSingleton().getActiveLinkProgram())
        link->updatePassIterationUniforms(params);
}

namespace {

/// The active link program for an attribute query; a failing link answers like no program.
GLSLLinkProgram* linkForAttributes()
{
    try
    {
        return GLSLLinkProgramManager::getSingleton().getActiveLinkProgram();
    }
    catch (const Exception&)
    {
        return 0;
    }
}

}

GLuint GLSLGpuProgram::getAttributeIndex(VertexElementSemantic semantic, uint32 index)
{
    // The query itself can trigger the link. Attributes the linked program does not use fall
    // through to the base class's index.
    GLSLLinkProgram* link = linkForAttributes();
    if (link && link->isAttributeValid(semantic, index))
        return link->getAttributeIndex(semantic, index);
    return GLGpuProgram::getAttributeIndex(semantic, index);
}

bool GLSLGpuProgram::isAttributeValid(VertexElementSemantic semantic, uint32 index)
{
    GLSLLinkProgram* link = linkForAttributes();
    // A no from the link is not final; the base class still decides. getAttributeIndex takes the
    // same path, keeping the two answers consistent.
    if (link && link->isAttributeValid(semantic, index))
        return true;
    return GLGpuProgram::isAttributeValid(semantic, index);
}

}
