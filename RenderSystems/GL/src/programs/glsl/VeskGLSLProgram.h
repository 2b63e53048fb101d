#ifndef VESK_GLSL_PROGRAM_H
#define VESK_GLSL_PROGRAM_H

#include "core/VeskGLPrerequisites.h"
#include "VeskHighLevelGpuProgram.h"
#include "VeskRenderOperation.h"

#include <functional>

namespace Vesk {

/** One GLSL shader (vertex, fragment or geometry) as a high-level program of the
    language "glsl". Loading preprocesses the source and compiles one shader object;
    linking with the shaders of the other stages happens when they are used together
    (GLSLLinkProgramManager). Other GLSL programs can be pulled in with "attach": they
    are compiled and attached to every program object this one goes into. */
class GLSLProgram : public HighLevelGpuProgram
{
public:
    GLSLProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                bool isManual, ManualResourceLoader* loader);
    ~GLSLProgram() override;

    bool getPassSurfaceAndLightStates() const { return true; }
    bool getPassTransformStates() const { return true; }
    const String& getLanguage() const override;

    virtual RenderOperation::OperationType getInputOperationType() const { return mInputOperationType; }
    virtual RenderOperation::OperationType getOutputOperationType() const { return mOutputOperationType; }
    virtual int getMaxOutputVertices() const { return mMaxOutputVertices; }
    virtual void setInputOperationType(RenderOperation::OperationType t) { mInputOperationType = t; }
    virtual void setOutputOperationType(RenderOperation::OperationType t) { mOutputOperationType = t; }
    virtual void setMaxOutputVertices(int n) { mMaxOutputVertices = n; }

    /// Compiles the shader object; with checkErrors a failure logs and throws. True when compiled.
    bool compile(bool checkErrors = true);
    /// Compiles and attaches the attached children (theirs first), then attaches this shader.
    void attachToProgramObject(GLhandleARB programObject);
    void detachFromProgramObject(GLhandleARB programObject);
    /// Looks a GLSL program up by name and attaches it (loading its high-level part).
    void attachChildShader(const String& name);

    GLhandleARB getGLHandle() const { return mGLHandle; }
    const String& getAttachedShaderNames() const { return mAttachedShaderNames; }
    const String& getPreprocessorDefines() const { return mPreprocessorDefines; }
    void setPreprocessorDefines(const String& defines) { mPreprocessorDefines = defines; }
    const std::vector<GLSLProgram*>& getAttachedPrograms() const { return mAttachedPrograms; }

    /** Geometry shaders on drivers without GL_EXT_geometry_shader4 (GL 3.2 core) state
        their primitive types and vertex count in layout qualifiers of the source. Makes
        the shader object's source agree with the current settings, recompiling when
        they changed since the last compile. Raises RenderingAPIException for an output
        type GL cannot emit. Nothing for other stages or with the extension. */
    void applyGeometryLayout(bool adjacency);
    /// The layout qualifiers for the settings ("layout(triangles) in; ..."), raising for a bad output type.
    String geometryLayoutFor(bool adjacency) const;
    /// The input qualifier alone ("layout(triangles) in; ").
    String geometryInputLayoutFor(bool adjacency) const;

    class CmdPreprocessorDefines : public ParamCommand
    {
    public:
        String doGet(const void* target) const override;
        void doSet(void* target, const String& val) override;
    };
    class CmdAttach : public ParamCommand
    {
    public:
        String doGet(const void* target) const override;
        void doSet(void* target, const String& val) override;
    };
    class CmdInputOperationType : public ParamCommand
    {
    public:
        String doGet(const void* target) const override;
        void doSet(void* target, const String& val) override;
    };
    class CmdOutputOperationType : public ParamCommand
    {
    public:
        String doGet(const void* target) const override;
        void doSet(void* target, const String& val) override;
    };
    class CmdMaxOutputVertices : public ParamCommand
    {
    public:
        String doGet(const void* target) const override;
        void doSet(void* target, const String& val) override;
    };

protected:
    static CmdPreprocessorDefines msCmdPreprocessorDefines;
    static CmdAttach msCmdAttach;
    static CmdInputOperationType msInputOperationTypeCmd;
    static CmdOutputOperationType msOutputOperationTypeCmd;
    static CmdMaxOutputVertices msMaxOutputVerticesCmd;

    void unloadImpl() override;
    void loadFromSource() override;
    void createLowLevelImpl() override;
    void unloadHighLevelImpl() override;
    void populateParameterNames(GpuProgramParametersSharedPtr params) override;
    void buildConstantDefinitions() override;

private:
    /// Hands the shader object the source, with the geometry layout where one is needed.
    void sendSource();

    GLhandleARB mGLHandle;
    GLint mCompiled;
    RenderOperation::OperationType mInputOperationType;
    RenderOperation::OperationType mOutputOperationType;
    int mMaxOutputVertices;
    String mAttachedShaderNames;
    String mPreprocessorDefines;
    std::vector<GLSLProgram*> mAttachedPrograms;
    /// The layout qualifiers the shader object was last given ("" for none).
    String mSentLayout;
};

/// "point_list" ... "triangle_fan" to the operation type; anything else is a triangle list.
RenderOperation::OperationType parseOperationType(const String& text);
String operationTypeToString(RenderOperation::OperationType type);

/** Defines the macros of a "preprocessor_defines" text: NAME, NAME=VALUE, separated by
    ';' or ','. Calls define(name, value) with value null for a bare name (defined as 1). */
void forEachPreprocessorDefine(const String& defines,
                               const std::function<void(const String& name, const String* value)>& define);

/** Where geometry layout qualifiers go in a preprocessed source: the start of the first
    line after the leading #version and #extension lines (so line numbers stay). npos
    when the source has no #version directive. */
size_t geometryLayoutInsertPosition(const String& source);

/** The message extended by the object's info log (then logged), or unchanged when the
    object is 0 or its log is empty. */
String logObjectInfo(const String& message, GLhandleARB object);
/** Takes GL's pending errors; when there were any, prefix + their texts + the object's
    info log is logged (nothing when the object has no log: see logObjectInfo). */
void logGLSLErrors(const String& prefix, GLhandleARB object);
/** For a compile or link GL refused: prefix + GL's pending errors + the object's info
    log, logged and raised as InternalErrorException from `method`. */
[[noreturn]] void raiseGLSLFailure(const String& method, const String& prefix, GLhandleARB object);

}

#endif
