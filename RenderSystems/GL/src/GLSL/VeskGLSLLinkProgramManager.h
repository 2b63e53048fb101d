#ifndef VESK_GLSL_LINK_PROGRAM_MANAGER_H
#define VESK_GLSL_LINK_PROGRAM_MANAGER_H

#include "VeskGLPrerequisites.h"
#include "VeskGLSLLinkProgram.h"
#include "VeskSingleton.h"

namespace Vesk {

/** Remembers the active GLSL shader of each stage and links them together on demand:
    one GLSLLinkProgram per combination, cached for good. Also holds the source scanner
    that turns uniform declarations into named constants. */
class GLSLLinkProgramManager : public Singleton<GLSLLinkProgramManager>, public AllocatedObject
{
public:
    GLSLLinkProgramManager();
    ~GLSLLinkProgramManager();

    void setActiveVertexShader(GLSLGpuProgram* program);
    void setActiveGeometryShader(GLSLGpuProgram* program);
    void setActiveFragmentShader(GLSLGpuProgram* program);
    GLSLGpuProgram* getActiveVertexShader() const { return mActiveVertexProgram; }
    GLSLGpuProgram* getActiveGeometryShader() const { return mActiveGeometryProgram; }
    GLSLGpuProgram* getActiveFragmentShader() const { return mActiveFragmentProgram; }

    /** The link program of the active shaders, linked and made current on first use;
        null (and GL without a program) when no stage is active. A first failed link throws. */
    GLSLLinkProgram* getActiveLinkProgram();
    /// Before a draw: makes GL use what the active shaders need (errors were reported already).
    void _prepareForDraw()
    {
        if (mActiveLinkProgram)
            return;
        // Inline: most fixed-function draws have no shader at all.
        if (!mActiveVertexProgram && !mActiveGeometryProgram && !mActiveFragmentProgram)
            _useProgram(0);
        else
            prepareForDrawImpl();
    }

    /// The three stages' serial numbers, absent stages 0.
    struct LinkKey
    {
        uint32 vertex, geometry, fragment;
        bool operator<(const LinkKey& o) const
        {
            return vertex != o.vertex ? vertex < o.vertex
                                      : geometry != o.geometry ? geometry < o.geometry : fragment < o.fragment;
        }
        bool isEmpty() const { return !vertex && !geometry && !fragment; }
    };
    size_t getLinkProgramCount() const { return mLinkPrograms.size(); }

    /// Makes `handle` GL's current program unless it is already.
    void _useProgram(GLhandleARB handle)
    {
        if (handle != mCurrentGLProgram)
        {
            glUseProgramObjectARB(handle);
            mCurrentGLProgram = handle;
        }
    }
    /// Another context became current: what it uses is not known.
    void _forgetCurrentProgram() { mCurrentGLProgram = ~GLhandleARB(0); }
    /// A program is going away: it is no longer active, and the link programs made with it go.
    void _programDestroyed(GLSLGpuProgram* program);

    /** Adds the uniforms declared in a (preprocessed) source to constant definitions.
        Plain types, arrays, and structures declared in the same source (their members
        become "name.member", "name[i].member"). fileName is for the warning text. */
    static void extractConstantDefs(const String& source, GpuNamedConstants& constantDefs, const String& fileName);
    /// Type and element size of a definition from a GL uniform type.
    static void completeDefInfo(GLenum glType, GpuConstantDefinition& defToUpdate);
    /** The active uniforms of a linked program that a stage's definitions feed, in GL's
        order. Each map may be null (stage absent). */
    static void extractUniforms(GLhandleARB programObject, const GpuConstantDefinitionMap* vertexConstantDefs,
                                const GpuConstantDefinitionMap* geometryConstantDefs,
                                const GpuConstantDefinitionMap* fragmentConstantDefs, GLUniformReferenceList& list);
    static bool completeParamSource(const String& paramName, const GpuConstantDefinitionMap* vertexConstantDefs,
                                    const GpuConstantDefinitionMap* geometryConstantDefs,
                                    const GpuConstantDefinitionMap* fragmentConstantDefs,
                                    GLUniformReference& refToUpdate);
    /// The GLSL type names the scanner knows, with their GL types.
    static const std::map<String, GLenum>& typeEnumMap();

    static GLSLLinkProgramManager& getSingleton();
    static GLSLLinkProgramManager* getSingletonPtr();

private:
    void activeShaderChanged();
    void prepareForDrawImpl();

    std::map<LinkKey, GLSLLinkProgram*> mLinkPrograms;
    GLSLGpuProgram* mActiveVertexProgram;
    GLSLGpuProgram* mActiveGeometryProgram;
    GLSLGpuProgram* mActiveFragmentProgram;
    GLSLLinkProgram* mActiveLinkProgram;
    GLhandleARB mCurrentGLProgram;
};

}

#endif
