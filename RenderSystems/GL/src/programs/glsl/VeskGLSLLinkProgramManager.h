#ifndef VESK_GLSL_LINK_PROGRAM_MANAGER_H
#define VESK_GLSL_LINK_PROGRAM_MANAGER_H

#include "core/VeskGLPrerequisites.h"
#include "programs/glsl/VeskGLSLGpuProgram.h"
#include "programs/glsl/VeskGLSLLinkProgram.h"
#include "VeskSingleton.h"
#include "state/VeskGLStateCache.h"

namespace Vesk {

class GLRenderSystem;

/** Remembers the active GLSL shader of each stage and links them together on demand:
    one GLSLLinkProgram per combination, cached for good. Also holds the source scanner
    that turns uniform declarations into named constants. */
class GLSLLinkProgramManager : public Singleton<GLSLLinkProgramManager>, public AllocatedObject
{
public:
    /// `renderSystem`: the one that binds the shaders, which a shader that goes tells.
    explicit GLSLLinkProgramManager(GLStateCache& state, GLRenderSystem* renderSystem = 0);
    ~GLSLLinkProgramManager();

    void setActiveVertexShader(GLSLGpuProgram* program) { setActiveShader(GPT_VERTEX_PROGRAM, program); }
    void setActiveGeometryShader(GLSLGpuProgram* program) { setActiveShader(GPT_GEOMETRY_PROGRAM, program); }
    void setActiveFragmentShader(GLSLGpuProgram* program) { setActiveShader(GPT_FRAGMENT_PROGRAM, program); }
    GLSLGpuProgram* getActiveVertexShader() const { return mActivePrograms[GPT_VERTEX_PROGRAM]; }
    GLSLGpuProgram* getActiveGeometryShader() const { return mActivePrograms[GPT_GEOMETRY_PROGRAM]; }
    GLSLGpuProgram* getActiveFragmentShader() const { return mActivePrograms[GPT_FRAGMENT_PROGRAM]; }

    /** The active shader of a stage becomes `program` (null: none). Any change means another
        link program, looked up at the next upload or draw; binding the active one changes nothing. */
    void setActiveShader(GpuProgramType stage, GLSLGpuProgram* program)
    {
        if (static_cast<unsigned>(stage) > 2 || mActivePrograms[stage] == program)
            return;
        mActivePrograms[stage] = program;
        mActiveIds[stage] = program ? program->getProgramID() : 0;
        mActiveLinkProgram = 0;
        if (!program)
            shaderUnbound();
    }
    GLSLGpuProgram* getActiveShader(GpuProgramType stage) const
    {
        return static_cast<unsigned>(stage) > 2 ? 0 : mActivePrograms[stage];
    }

    /** The link program of the active shaders, linked and made current on first use;
        null (and GL without a program) when no stage is active. A first failed link throws. */
    GLSLLinkProgram* getActiveLinkProgram() { return mActiveLinkProgram ? mActiveLinkProgram : findActiveLinkProgram(); }
    /// The link program made current since the last change of shaders, or null: nothing is looked up.
    GLSLLinkProgram* getCurrentLinkProgram() const { return mActiveLinkProgram; }
    /** getActiveLinkProgram for uploads and attribute queries, where a link failing now
        (logged) answers like no program: null. */
    GLSLLinkProgram* _findActiveLinkProgramQuietly();
    /** The common case of the first upload or draw after a change of shaders: the combination
        was used lately and is linked, so it is made current straight from the table of
        recent ones. Null when it is not there; getActiveLinkProgram then finds, links or
        refuses it. */
    GLSLLinkProgram* _useRecentLinkProgram()
    {
        const uint32 vertex = mActiveIds[GPT_VERTEX_PROGRAM];
        const uint32 geometry = mActiveIds[GPT_GEOMETRY_PROGRAM];
        const uint32 fragment = mActiveIds[GPT_FRAGMENT_PROGRAM];
        const RecentLink& recent = mRecentLinks[recentSlot(vertex, geometry, fragment)];
        // Unused slots hold a key no shaders have, and the empty key is never entered.
        GLSLLinkProgram* link = recent.link;
        if (recent.key.vertex != vertex || recent.key.geometry != geometry || recent.key.fragment != fragment ||
            !link->isLinked())
            return 0;
        mActiveLinkProgram = link;
        mState.useGLSLProgram(link->getGLHandle());
        return link;
    }
    /// Before a draw: makes GL use what the active shaders need (errors were reported already).
    void _prepareForDraw()
    {
        // The program GL uses is the state record's: forgetting the record, a context switch
        // or the plug-in's own draws may have left another one current since it was made.
        if (const GLSLLinkProgram* link = mActiveLinkProgram)
            return mState.useGLSLProgram(link->isLinked() ? link->getGLHandle() : 0);
        // Inline: most fixed-function draws have no shader at all, and most shader draws
        // use a combination linked lately.
        if (!hasActiveShader())
            mState.useGLSLProgram(0);
        else if (!_useRecentLinkProgram())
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
        bool operator==(const LinkKey& o) const
        {
            return vertex == o.vertex && geometry == o.geometry && fragment == o.fragment;
        }
        bool isEmpty() const { return !vertex && !geometry && !fragment; }
    };
    size_t getLinkProgramCount() const { return mLinkPrograms.size(); }

    /// Makes `handle` GL's current program (through the state record: sent only when GL has another).
    void _useProgram(GLhandleARB handle) { mState.useGLSLProgram(handle); }
    GLStateCache& _getStateCache() const { return mState; }
    GLRenderSystem* _getRenderSystem() const { return mRenderSystem; }
    /** GL's uniforms may have been set behind the render system: every link program sends
        all its values at its next upload. */
    void _forgetUniformValues();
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
    void shaderUnbound();
    GLSLLinkProgram* findActiveLinkProgram();
    GLSLLinkProgram* findOrCreateLinkProgram(const LinkKey& key);
    void forgetRecentLinks();
    void prepareForDrawImpl();

    /// Where a key sits in the table of recent link programs: consecutive serial numbers of
    /// up to 8 vertex and 8 fragment shaders each get a slot of their own.
    static size_t recentSlot(uint32 vertex, uint32 geometry, uint32 fragment)
    {
        return ((((vertex ^ (geometry * 5u)) & 7u) << 3) | (fragment & 7u));
    }
    struct RecentLink
    {
        LinkKey key;
        GLSLLinkProgram* link;
    };

    std::map<LinkKey, GLSLLinkProgram*> mLinkPrograms;
    /** In front of the map: the link program last found in each slot, so that switching
        between a few combinations costs a compare, not a tree walk. Emptied whenever link
        programs are deleted. */
    RecentLink mRecentLinks[64];
    /// By stage (vertex, fragment, geometry): the active shader and its serial number (0: none).
    GLSLGpuProgram* mActivePrograms[3];
    /// Whether any stage has an active shader: serial numbers are 0 only for none.
    bool hasActiveShader() const { return (mActiveIds[0] | mActiveIds[1] | mActiveIds[2]) != 0; }
    uint32 mActiveIds[3];
    GLSLLinkProgram* mActiveLinkProgram;
    GLStateCache& mState;
    GLRenderSystem* mRenderSystem;
};

}

#endif
