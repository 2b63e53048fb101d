/*
 * Turns GLSL source into a compiled GL shader object and attaches it, with its child shaders, to a
 * program object for linking. Loading creates the object, replaces mSource with its preprocessed
 * text, sends that to GL and compiles it. Where GL_EXT_geometry_shader4 is absent, a geometry
 * shader gets its primitive types as a layout inserted into the sent text; mSentLayout remembers
 * which, so that applyGeometryLayout can send and compile again when the settings have changed.
 * Script parameters reach the object through the Cmd classes.
 */
#include "programs/glsl/VeskGLSLProgram.h"

#include "VeskException.h"
#include "core/VeskGLErrors.h"
#include "programs/glsl/VeskGLSLGpuProgram.h"
#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "programs/glsl/VeskGLSLPreprocessor.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"

#include <cstdlib>
#include <list>

namespace Vesk {

// One command object per parameter serves all programs; the constructor hands their addresses to
// the parameter dictionary.
GLSLProgram::CmdPreprocessorDefines GLSLProgram::msCmdPreprocessorDefines;
GLSLProgram::CmdAttach GLSLProgram::msCmdAttach;
GLSLProgram::CmdInputOperationType GLSLProgram::msInputOperationTypeCmd;
GLSLProgram::CmdOutputOperationType GLSLProgram::msOutputOperationTypeCmd;
GLSLProgram::CmdMaxOutputVertices GLSLProgram::msMaxOutputVerticesCmd;

namespace {

const String sGLSLLanguage = "glsl";

// The host hands commands the object as its StringInterface.
GLSLProgram* programOf(void* target) { return static_cast<GLSLProgram*>(static_cast<StringInterface*>(target)); }
// A void pointer must go back to the type it was made from before the downcast; casting straight
// to GLSLProgram would miss the offset of the base within the object.
const GLSLProgram* programOf(const void* target)
{
    return static_cast<const GLSLProgram*>(static_cast<const StringInterface*>(target));
}

}

GLSLProgram::GLSLProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                         bool isManual, ManualResourceLoader* loader)
    : HighLevelGpuProgram(creator, name, handle, group, isManual, loader), mGLHandle(0), mCompiled(0),
      mInputOperationType(RenderOperation::OT_TRIANGLE_LIST),
      mOutputOperationType(RenderOperation::OT_TRIANGLE_LIST), mMaxOutputVertices(3)
{
    if (createParamDictionary("GLSLProgram"))
    {
        setupBaseParamDictionary();
        ParamDictionary* dict = getParamDictionary();
        dict->addParameter(ParameterDef("preprocessor_defines", "Preprocessor defines use to compile the program.",
                                        PT_STRING),
                           &msCmdPreprocessorDefines);
        dict->addParameter(ParameterDef("attach", "name of another GLSL program needed by this program", PT_STRING),
                           &msCmdAttach);
        dict->addParameter(ParameterDef("input_operation_type",
                                        "The input operation type for this geometry program. \t\t\t\tCan be "
                                        "'point_list', 'line_list', 'line_strip', 'triangle_list', \t\t\t\t"
                                        "'triangle_strip' or 'triangle_fan'",
                                        PT_STRING),
                           &msInputOperationTypeCmd);
        dict->addParameter(ParameterDef("output_operation_type",
                                        "The input operation type for this geometry program. \t\t\t\tCan be "
                                        "'point_list', 'line_strip' or 'triangle_strip'",
                                        PT_STRING),
                           &msOutputOperationTypeCmd);
        dict->addParameter(ParameterDef("max_output_vertices",
                                        "The maximum number of vertices a single run of this geometry program "
                                        "can output",
                                        PT_INT),
                           &msMaxOutputVerticesCmd);
    }
    mSyntaxCode = "glsl";
}

// attachChildShader calls a child's loadHighLevelImpl directly, so the high-level part is released
// even when isLoaded() is false.
GLSLProgram::~GLSLProgram()
{
    // Here, not in the base: the unload hooks of this class must still exist when they run.
    if (isLoaded())
        unload();
    else
        unloadHighLevel();
}

const String& GLSLProgram::getLanguage() const { return sGLSLLanguage; }

// Preprocessing happens even when the program is not supported; only the GL calls are left out
// then. Since mSource is overwritten with the result, later readers such as
// buildConstantDefinitions see text with its macros expanded.
void GLSLProgram::loadFromSource()
{
    if (isSupported())
    {
        // Picks up errors left by earlier GL calls, so that the check after
        // glCreateShaderObjectARB covers that call alone.
        logGLSLErrors("GL Errors before creating shader object", 0);
        GLenum shaderType = 0;
        switch (mType)
        {
        case GPT_VERTEX_PROGRAM: shaderType = GL_VERTEX_SHADER_ARB; break;
        case GPT_FRAGMENT_PROGRAM: shaderType = GL_FRAGMENT_SHADER_ARB; break;
        // The same value as GL 3.2's GL_GEOMETRY_SHADER.
        case GPT_GEOMETRY_PROGRAM: shaderType = GL_GEOMETRY_SHADER_EXT; break;
        }
        mGLHandle = glCreateShaderObjectARB(shaderType);
        logGLSLErrors("Error creating GLSL shader object", 0);
    }

    try
    {
        // The preprocessor keeps pointers to the names and values: they live as long as it.
        std::list<String> texts;
        // Declared after texts, so it is destroyed first. A list keeps its strings in place as it
        // grows; a growing vector would move them and leave the pointers dangling.
        CPreprocessor cpp;
        forEachPreprocessorDefine(mPreprocessorDefines, [&cpp, &texts](const String& name, const String* value) {
            const String& n = *texts.insert(texts.end(), name);
            // A bare name is defined as 1, whereas "A=" passes on an empty value.
            if (value)
            {
                const String& v = *texts.insert(texts.end(), *value);
                cpp.Define(n.data(), n.size(), v.data(), v.size());
            }
            else
                cpp.Define(n.data(), n.size(), 1);
        });

        size_t outLength = 0;
        const char* out = cpp.Parse(mSource.data(), mSource.size(), outLength);
        // An empty result counts as a failure just like a null one, so a source with nothing left
        // after preprocessing raises too.
        if (!out || !outLength)
        {
            // Only a result outside mSource's buffer was allocated by the preprocessor; freeing a
            // pointer into the source would corrupt the heap.
            if (out && (out < mSource.data() || out >= mSource.data() + mSource.size()))
                std::free(const_cast<char*>(out));
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "Failed to preprocess shader " + mName, "loadFromSource");
        }
        String processed(out, outLength);
        // An unchanged text comes back as the input itself; anything else is ours to free.
        if (out < mSource.data() || out >= mSource.data() + mSource.size())
            std::free(const_cast<char*>(out));
        // Comes after the copy and the address test, because out may point into the old text,
        // which processed takes away and destroys.
        mSource.swap(processed);

        if (!isSupported())
            return;
        sendSource();
        compile(true);
    }
    catch (...)
    {
        // Nothing half-made stays: the host sees an unloaded program.
        if (mGLHandle)
            glDeleteObjectARB(mGLHandle);
        // Zeroed so that unloadHighLevelImpl does not delete the same object a second time.
        mGLHandle = 0;
        throw;
    }
}

// Builds the text with the layout in a local copy and leaves mSource alone, so it can run again
// for the same shader object with another layout.
void GLSLProgram::sendSource()
{
    mSentLayout.clear();
    String text;
    // Requires GL 3.2 for a geometry shader without GL_EXT_geometry_shader4.
    if (mType == GPT_GEOMETRY_PROGRAM && !GLEW_EXT_geometry_shader4)
    {
        // Once the low-level program exists its adjacency setting counts; until then this
        // program's own does.
        bool adjacency = mAssemblerProgram ? mAssemblerProgram->isAdjacencyInfoRequired() : isAdjacencyInfoRequired();
        String layout;
        try
        {
            layout = geometryLayoutFor(adjacency);
        }
        catch (const RenderingAPIException&)
        {
            // Refused when the program is linked, as with the extension; the input
            // alone lets the shader compile meanwhile.
            layout = geometryInputLayoutFor(adjacency);
        }
        if (!layout.empty())
        {
            // #version has to stay ahead of the layout, so the layout goes in behind the leading
            // directives. If no position is found, a version line is put in front, as geometry
            // layouts need GLSL 1.50.
            size_t pos = geometryLayoutInsertPosition(mSource);
            if (pos == String::npos)
                text = "#version 150 compatibility\n" + layout + mSource;
            else
                text = mSource.substr(0, pos) + layout + mSource.substr(pos);
            mSentLayout = layout;
        }
    }
    const String& sent = mSentLayout.empty() ? mSource : text;
    if (sent.empty())
        return;
    const GLcharARB* src = sent.c_str();
    // A null length array makes GL read up to the terminator, hence c_str(). GL copies the text,
    // so the local string may go out of scope afterwards.
    glShaderSourceARB(mGLHandle, 1, &src, 0);
    logGLSLErrors("Cannot load GLSL high-level shader source : " + mName, 0);
}

// For triangles in, a triangle strip out and 3 vertices this gives "layout(triangles) in;
// layout(triangle_strip, max_vertices = 3) out; ". It ends in a blank, not a line feed, so
// inserting it after an existing #version does not shift the shader's line numbers.
String GLSLProgram::geometryLayoutFor(bool adjacency) const
{
    // Checked first: an output GL cannot emit is refused whatever the input.
    const GLenum outType = getGLGeometryOutputPrimitiveType(getOutputOperationType());
    const char* out = outType == GL_POINTS ? "points" : outType == GL_LINE_STRIP ? "line_strip" : "triangle_strip";
    return geometryInputLayoutFor(adjacency) + "layout(" + out +
           ", max_vertices = " + StringConverter::toString(getMaxOutputVertices()) + ") out; ";
}

// Any primitive not named here, plain triangles included, is declared as triangles.
String GLSLProgram::geometryInputLayoutFor(bool adjacency) const
{
    switch (getGLGeometryInputPrimitiveType(getInputOperationType(), adjacency))
    {
    case GL_POINTS: return "layout(points) in; ";
    case GL_LINES: return "layout(lines) in; ";
    case GL_LINES_ADJACENCY_EXT: return "layout(lines_adjacency) in; ";
    case GL_TRIANGLES_ADJACENCY_EXT: return "layout(triangles_adjacency) in; ";
    default: return "layout(triangles) in; ";
    }
}

// Does nothing for other program types, with the extension, or before a shader object exists.
// Unlike sendSource it does not catch the exception from geometryLayoutFor, so this is where a
// refused output type surfaces.
void GLSLProgram::applyGeometryLayout(bool adjacency)
{
    if (mType != GPT_GEOMETRY_PROGRAM || GLEW_EXT_geometry_shader4 || !mGLHandle)
        return;
    const String layout = geometryLayoutFor(adjacency);
    // After sendSource fell back to the input layout alone, the two differ, so the full layout is
    // sent as soon as it can be built.
    if (layout == mSentLayout)
        return;
    sendSource();
    compile(true);
}

// With checkErrors set, a failed compile raises an exception; without it nothing is logged or
// raised, and the return value and mCompiled alone tell the outcome.
bool GLSLProgram::compile(bool checkErrors)
{
    if (checkErrors)
        logObjectInfo("GLSL compiling: " + mName, mGLHandle);
    glCompileShaderARB(mGLHandle);
    glGetObjectParameterivARB(mGLHandle, GL_OBJECT_COMPILE_STATUS_ARB, &mCompiled);
    if (checkErrors)
    {
        const String prefix = "Cannot compile GLSL high-level shader : " + mName + " ";
        // raiseGLSLFailure throws, so the lines below run only after a successful compile.
        if (!mCompiled)
            raiseGLSLFailure("GLSLProgram::compile", prefix, mGLHandle);
        logGLSLErrors(prefix, mGLHandle);
        logObjectInfo("GLSL compiled : " + mName, mGLHandle);
    }
    return mCompiled == 1;
}

void GLSLProgram::createLowLevelImpl()
{
    mAssemblerProgram = GpuProgramPtr(new GLSLGpuProgram(this));
}

void GLSLProgram::unloadImpl()
{
    // Made here, not by a resource manager: released directly.
    mAssemblerProgram.reset();
    unloadHighLevel();
}

void GLSLProgram::unloadHighLevelImpl()
{
    if (isSupported() && mGLHandle)
        glDeleteObjectARB(mGLHandle);
    mGLHandle = 0;
    mCompiled = 0;
    // The remembered layout belonged to the deleted object and says nothing about the next one.
    mSentLayout.clear();
}

void GLSLProgram::buildConstantDefinitions()
{
    // Needed first, because the extraction below writes into *mConstantDefs.
    createParameterMappingStructures(true);
    GLSLLinkProgramManager::extractConstantDefs(mSource, *mConstantDefs, mName);
    // Attached shaders end up in the same program object, so their uniforms are set through this
    // program's parameters as well.
    for (GLSLProgram* child : mAttachedPrograms)
        GLSLLinkProgramManager::extractConstantDefs(child->getSource(), *mConstantDefs, child->getName());
}

void GLSLProgram::populateParameterNames(GpuProgramParametersSharedPtr params)
{
    // Called for its effect on mConstantDefs, which is handed over on the next line; the returned
    // value is not used.
    getConstantDefinitions();
    params->_setNamedConstants(mConstantDefs);
}

void GLSLProgram::attachChildShader(const String& name)
{
    HighLevelGpuProgramManager* hm = HighLevelGpuProgramManager::getSingletonPtr();
    // Without a manager the pointer stays empty, the cast gives null, and the call ends in the
    // warning below.
    ResourcePtr res = hm ? hm->getByName(name) : ResourcePtr();
    HighLevelGpuProgram* child = dynamic_cast<HighLevelGpuProgram*>(res.get());
    if (child && child->getSyntaxCode() == "glsl" && isSupported())
    {
        // Loading comes before the child is recorded, so a child whose loading throws is not left
        // in mAttachedPrograms. The syntax code checked above is what justifies the static_cast.
        child->loadHighLevelImpl();
        mAttachedPrograms.push_back(static_cast<GLSLProgram*>(child));
        mAttachedShaderNames += name + " ";
        return;
    }
    // A name that was mistyped would otherwise vanish without a trace.
    String why = !child ? "no high-level program of that name exists"
                        : child->getSyntaxCode() != "glsl" ? "it is not a GLSL program" : "this program is not supported";
    LogManager::getSingleton().logMessage("GLSLProgram: Warning: cannot attach '" + name + "' to " + mName + ": " +
                                          why);
}

// Works depth first: each child is compiled and attaches its own children before this shader is
// attached.
void GLSLProgram::attachToProgramObject(GLhandleARB programObject)
{
    for (GLSLProgram* child : mAttachedPrograms)
    {
        // Compiled without checks, so a child that fails here raises nothing at this point.
        child->compile(false);
        child->attachToProgramObject(programObject);
    }
    glAttachObjectARB(programObject, mGLHandle);
    logGLSLErrors("Error attaching " + mName + " shader object to GLSL Program Object", programObject);
}

// Undoes attachToProgramObject in the reverse nesting: this shader first, then the children with
// theirs.
void GLSLProgram::detachFromProgramObject(GLhandleARB programObject)
{
    glDetachObjectARB(programObject, mGLHandle);
    logGLSLErrors("Error detaching " + mName + " shader object from GLSL Program Object", programObject);
    for (GLSLProgram* child : mAttachedPrograms)
        child->detachFromProgramObject(programObject);
}

String GLSLProgram::CmdPreprocessorDefines::doGet(const void* target) const
{
    return programOf(target)->getPreprocessorDefines();
}
void GLSLProgram::CmdPreprocessorDefines::doSet(void* target, const String& val)
{
    programOf(target)->setPreprocessorDefines(val);
}

String GLSLProgram::CmdAttach::doGet(const void* target) const
{
    return programOf(target)->getAttachedShaderNames();
}
// Adds to the shaders already attached and does not replace them. "a b" attaches two programs, and
// a name that cannot be attached is logged while the rest go on.
void GLSLProgram::CmdAttach::doSet(void* target, const String& val)
{
    for (const String& name : StringUtil::split(val, " \t"))
        programOf(target)->attachChildShader(name);
}

String GLSLProgram::CmdInputOperationType::doGet(const void* target) const
{
    return operationTypeToString(programOf(target)->getInputOperationType());
}
void GLSLProgram::CmdInputOperationType::doSet(void* target, const String& val)
{
    programOf(target)->setInputOperationType(parseOperationType(val));
}

String GLSLProgram::CmdOutputOperationType::doGet(const void* target) const
{
    return operationTypeToString(programOf(target)->getOutputOperationType());
}
void GLSLProgram::CmdOutputOperationType::doSet(void* target, const String& val)
{
    programOf(target)->setOutputOperationType(parseOperationType(val));
}

String GLSLProgram::CmdMaxOutputVertices::doGet(const void* target) const
{
    return StringConverter::toString(programOf(target)->getMaxOutputVertices());
}
void GLSLProgram::CmdMaxOutputVertices::doSet(void* target, const String& val)
{
    programOf(target)->setMaxOutputVertices(StringConverter::parseInt(val));
}

// The match is exact, including case. Unknown or empty text quietly becomes OT_TRIANGLE_LIST, so a
// misspelt script value raises no error.
RenderOperation::OperationType parseOperationType(const String& text)
{
    if (text == "point_list")
        return RenderOperation::OT_POINT_LIST;
    if (text == "line_list")
        return RenderOperation::OT_LINE_LIST;
    if (text == "line_strip")
        return RenderOperation::OT_LINE_STRIP;
    if (text == "triangle_strip")
        return RenderOperation::OT_TRIANGLE_STRIP;
    if (text == "triangle_fan")
        return RenderOperation::OT_TRIANGLE_FAN;
    return RenderOperation::OT_TRIANGLE_LIST;
}

// Gives the names parseOperationType accepts, so a value read from a parameter can be written back
// unchanged.
String operationTypeToString(RenderOperation::OperationType type)
{
    switch (type)
    {
    case RenderOperation::OT_POINT_LIST: return "point_list";
    case RenderOperation::OT_LINE_LIST: return "line_list";
    case RenderOperation::OT_LINE_STRIP: return "line_strip";
    case RenderOperation::OT_TRIANGLE_STRIP: return "triangle_strip";
    case RenderOperation::OT_TRIANGLE_FAN: return "triangle_fan";
    default: return "triangle_list";
    }
}

void forEachPreprocessorDefine(const String& defines,
                               const std::function<void(const String& name, const String* value)>& define)
{
    // "A=1;B,C=x y" calls define with A and "1", B and null, then C and "x y". Names are trimmed
    // but values are not. The value pointer refers to a local string, so define must copy what it
    // wants to keep.
    size_t pos = 0;
    while (pos < defines.size())
    {
        const size_t sep = defines.find_first_of(";,=", pos);
        // The last name counts too, with no separator after it ("A;B" defines both).
        String name = defines.substr(pos, sep == String::npos ? String::npos : sep - pos);
        StringUtil::trim(name);
        if (sep != String::npos && defines[sep] == '=')
        {
            // '=' is not searched for here, so a value may contain it: "A=x=1" defines A as "x=1".
            const size_t end = defines.find_first_of(";,", sep + 1);
            const String value = defines.substr(sep + 1, end == String::npos ? String::npos : end - sep - 1);
            if (!name.empty())
                define(name, &value);
            if (end == String::npos)
                return;
            pos = end + 1;
            continue;
        }
        // Empty entries, as in ";;" or a trailing separator, are passed over.
        if (!name.empty())
            define(name, 0);
        if (sep == String::npos)
            return;
        pos = sep + 1;
    }
}

size_t geometryLayoutInsertPosition(const String& source)
{
    bool sawVersion = false;
    size_t lineStart = 0;
    while (lineStart < source.size())
    {
        size_t lineEnd = source.find('\n', lineStart);
        const size_t next = lineEnd == String::npos ? source.size() : lineEnd + 1;
        const size_t first = source.find_first_not_of(" \t\r", lineStart);
        // '\n' is not among the characters skipped, so on an empty line first lands on the line
        // feed itself, at next - 1.
        const bool blank = first == String::npos || first >= next - (lineEnd == String::npos ? 0 : 1);
        if (!blank)
        {
            if (source[first] != '#')
                break;
            // Blanks are allowed between '#' and the word, so "#  version" is recognised too.
            const size_t word = source.find_first_not_of(" \t", first + 1);
            if (word != String::npos && source.compare(word, 7, "version") == 0)
                sawVersion = true;
            else if (!(word != String::npos && source.compare(word, 9, "extension") == 0) &&
                     !(word != String::npos && source.compare(word, 6, "pragma") == 0) &&
                     !(word != String::npos && source.compare(word, 4, "line") == 0))
                break;
        }
        lineStart = next;
    }
    if (!sawVersion)
        return String::npos;
    if (lineStart >= source.size() && !source.empty() && source.back() != '\n')
        return String::npos;  // the directive has no line end to put the layout after
    return lineStart;
}

// Adds the object's info log to message, logs the result and returns it for use in an exception
// text. Without an object or an info log, message comes back unchanged.
String logObjectInfo(const String& message, GLhandleARB object)
{
    if (!object)
        return message;
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 0)
        return message;
    // The extra zeroed element guarantees a terminator, because the string below is read up to the
    // first zero.
    std::vector<GLcharARB> log(static_cast<size_t>(length) + 1, 0);
    glGetInfoLogARB(object, length, 0, log.data());
    const String extended = message + String(log.data());
    LogManager::getSingleton().logMessage(extended);
    return extended;
}

void logGLSLErrors(const String& prefix, GLhandleARB object)
{
    const GLErrorList errors = takeGLErrors();
    if (errors.any())
        logObjectInfo(prefix + errors.describe(), object);
}

// Does not return. The exception text joins the prefix, the pending GL errors and the object's
// info log, in that order.
void raiseGLSLFailure(const String& method, const String& prefix, GLhandleARB object)
{
    VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, logObjectInfo(prefix + takeGLErrors().describe(), object), method);
}

}
