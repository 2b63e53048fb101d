#include "programs/VeskGLGpuProgram.h"
#include "programs/VeskGLGpuProgramManager.h"

#include "VeskException.h"
#include "core/VeskGLCompilerHints.h"
#include "core/VeskGLErrors.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"

#include <algorithm>

namespace Vesk {

GLGpuProgram::GLGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                           bool isManual, ManualResourceLoader* loader)
    : GpuProgram(creator, name, handle, group, isManual, loader), mProgramID(0), mGLTarget(0), mState(0),
      mRenderSystem(0)
{
    if (const GLGpuProgramManager* manager = GLGpuProgramManager::glManagerOf(creator))
    {
        mState = manager->getStateCache();
        mRenderSystem = manager->getRenderSystem();
    }
    if (createParamDictionary("GLGpuProgram"))
        setupBaseParamDictionary();
}

GLGpuProgram::~GLGpuProgram()
{
    // Here, not in the base: the most derived unloadImpl must still exist when it runs.
    unload();
}

void GLGpuProgram::unload()
{
    // Whether loaded or not: a bound program's stage would reach it at the next bind or frame.
    if (mRenderSystem)
        mRenderSystem->_programUnloading(this);
    GpuProgram::unload();
}

void GLGpuProgram::_setRenderSystem(GLRenderSystem* renderSystem)
{
    mRenderSystem = renderSystem;
    mState = renderSystem ? &renderSystem->_getStateCache() : 0;
}

// Out of line: the ARB override ends in it when the stage changes hands between kinds.
VESK_GL_NOINLINE void GLGpuProgram::bindProgramReplacing(GLGpuProgram* previous)
{
    if (previous)
        previous->unbindProgram();
    bindProgram();
}

void GLGpuProgram::bindProgramParameters(const GpuProgramParametersSharedPtr&, uint16) {}

void GLGpuProgram::bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr&) {}

GLuint GLGpuProgram::getFixedAttributeIndex(VertexElementSemantic semantic, uint32 index)
{
    switch (semantic)
    {
    case VES_POSITION: return 0;
    case VES_BLEND_WEIGHTS: return 1;
    case VES_BLEND_INDICES: return 7;
    case VES_NORMAL: return 2;
    case VES_DIFFUSE: return 3;
    case VES_SPECULAR: return 4;
    case VES_TEXTURE_COORDINATES: return 8 + index;
    case VES_BINORMAL: return 15;
    case VES_TANGENT: return 14;
    }
    return 0;
}

GLuint GLGpuProgram::getAttributeIndex(VertexElementSemantic semantic, uint32 index)
{
    return getFixedAttributeIndex(semantic, index);
}

bool GLGpuProgram::isAttributeValid(VertexElementSemantic semantic, uint32)
{
    // Only semantics without a conventional array travel as generic attributes.
    switch (semantic)
    {
    case VES_BLEND_WEIGHTS:
    case VES_BLEND_INDICES:
    case VES_BINORMAL:
    case VES_TANGENT:
        return true;
    default:
        return false;
    }
}

const float* GLGpuProgram::registerValues(const FloatConstantList& floats, size_t pos, size_t remaining,
                                          float pad[4])
{
    if (remaining >= 4 && pos + 4 <= floats.size())
        return &floats[pos];
    const size_t inArray = pos < floats.size() ? floats.size() - pos : 0;
    const size_t n = std::min(std::min<size_t>(remaining, 4), inArray);
    std::fill(pad, pad + 4, 0.0f);
    std::copy(floats.begin() + pos, floats.begin() + pos + n, pad);
    return pad;
}

// ---------------------------------------------------------------------------
// ARB assembly programs

GLenum getGLShaderType(GpuProgramType programType)
{
    switch (programType)
    {
    case GPT_FRAGMENT_PROGRAM: return GL_FRAGMENT_PROGRAM_ARB;
    case GPT_GEOMETRY_PROGRAM: return GL_GEOMETRY_PROGRAM_NV;
    case GPT_VERTEX_PROGRAM:
    default: return GL_VERTEX_PROGRAM_ARB;
    }
}

bool GLGpuProgram::_checkStateRecord() const
{
    if (!mState)
        return true;
    try
    {
        mState->checkProgramState();
    }
    catch (const InternalErrorException&)
    {
        return false;
    }
    return true;
}

GLArbGpuProgram::GLArbGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                 const String& group, bool isManual, ManualResourceLoader* loader)
    : GLGpuProgram(creator, name, handle, group, isManual, loader)
{
    // Requires GL_ARB_vertex_program or GL_ARB_fragment_program.
    glGenProgramsARB(1, &mProgramID);
}

void GLArbGpuProgram::deleteProgramName()
{
    glDeleteProgramsARB(1, &mProgramID);
    if (mState)
        mState->arbProgramDeleted(mProgramID);
    mProgramID = 0;
}

GLArbGpuProgram::~GLArbGpuProgram()
{
    unload();
    // A program never loaded still owns the name its constructor generated.
    if (mProgramID)
        deleteProgramName();
}

void GLArbGpuProgram::setType(GpuProgramType t)
{
    GpuProgram::setType(t);
    mGLTarget = getGLShaderType(t);
    mArbTarget = mGLTarget;
    mTargetSlot = GLStateCache::arbTargetOf(mGLTarget);
}

size_t programErrorLine(const String& source, GLint position, const String& errorText)
{
    // "line 3, char 7: ..." (Mesa) or "line 3, column 7: ..." (NVIDIA): the driver knows best.
    if (errorText.compare(0, 5, "line ") == 0)
    {
        size_t end = 5;
        size_t line = 0;
        while (end < errorText.size() && errorText[end] >= '0' && errorText[end] <= '9' && line < 100000000)
            line = line * 10 + static_cast<size_t>(errorText[end++] - '0');
        if (end > 5 && line > 0)
            return line;
    }
    // Otherwise the position is a byte offset into the source.
    if (position < 0 || static_cast<size_t>(position) > source.size())
        return 0;
    return 1 + static_cast<size_t>(std::count(source.begin(), source.begin() + position, '\n'));
}

String sourceLine(const String& source, size_t lineNumber)
{
    size_t start = 0;
    for (size_t line = 1; line < lineNumber; ++line)
    {
        start = source.find('\n', start);
        if (start == String::npos)
            return String();
        ++start;
    }
    size_t end = source.find('\n', start);
    String text = source.substr(start, end == String::npos ? String::npos : end - start);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

String programLoadErrorMessage(const String& name, const String& source, GLint position, const String& errorText)
{
    String message = "Cannot load GL vertex program " + name + ".  Line " +
                     StringConverter::toString(static_cast<int>(position), 0, ' ') + ":\n" + errorText;
    const size_t line = programErrorLine(source, position, errorText);
    if (line > 0 && line <= static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1)
    {
        if (message.empty() || message.back() != '\n')
            message += "\n";
        message += "source line " + StringConverter::toString(static_cast<unsigned long>(line)) + ": " +
                   sourceLine(source, line);
    }
    return message;
}

void GLArbGpuProgram::loadFromSource()
{
    if (takeGLErrors().contains(GL_INVALID_OPERATION))
        LogManager::getSingleton().logMessage("Invalid Operation before loading program " + mName, LML_NORMAL, false);

    // A reload gets a fresh name: the one unload deleted may have been handed out again.
    if (!mProgramID)
        glGenProgramsARB(1, &mProgramID);

    mState->bindArbProgram(mTargetSlot, mGLTarget, mProgramID);
    glProgramStringARB(mGLTarget, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(mSource.length()),
                       mSource.c_str());

    const GLErrorList errors = takeGLErrors();
    if (errors.any() && !errors.contains(GL_INVALID_OPERATION))
    {
        // Not an error in the source. GL_INVALID_ENUM from the bind and the string is a
        // target the driver does not know (the NV geometry one, most likely). Nothing was
        // loaded, and the record's binding goes back to none, which is what GL has there.
        mState->bindArbProgram(mTargetSlot, mGLTarget, 0);
        discardGLErrors();
        const String why = errors.contains(GL_INVALID_ENUM)
                               ? "the driver has no target for " + gpuProgramTypeToString(mType) + "s (" +
                                     errors.describe() + ")"
                               : errors.describe();
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "Cannot load GL program " + mName + ": " + why, mName);
    }
    if (errors.contains(GL_INVALID_OPERATION))
    {
        GLint errPos = -1;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errPos);
        const GLubyte* glErr = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        const String message = programLoadErrorMessage(mName, mSource, errPos,
                                                       glErr ? reinterpret_cast<const char*>(glErr) : "");
        // Nothing of the failed load stays bound.
        mState->bindArbProgram(mTargetSlot, mGLTarget, 0);
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, message, mName);
    }
    // Loaded, but maybe not for the hardware: such a program may run in software or not at all.
    GLint underNativeLimits = GL_TRUE;
    glGetProgramivARB(mGLTarget, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &underNativeLimits);
    if (!underNativeLimits)
        LogManager::getSingleton().logMessage("Warning: GL program " + mName +
                                              " exceeds the driver's native limits and may run in software");
    mState->bindArbProgram(mTargetSlot, mGLTarget, 0);
}

void GLArbGpuProgram::unloadImpl()
{
    if (mProgramID)
        deleteProgramName();
}

void GLArbGpuProgram::bindProgram()
{
    mState->useArbProgram(mTargetSlot, mGLTarget, mProgramID);
}

void GLArbGpuProgram::unbindProgram()
{
    mState->releaseArbTarget(mTargetSlot, mGLTarget);
}

void GLArbGpuProgram::bindProgramReplacing(GLGpuProgram* previous)
{
    // Same target: binding the new name is all it takes; the target stays enabled.
    if (previous && previous->_getArbTarget() == mGLTarget)
        mState->useArbProgram(mTargetSlot, mGLTarget, mProgramID);
    else
        GLGpuProgram::bindProgramReplacing(previous);
}

void GLArbGpuProgram::checkRegisterLimit(const GpuLogicalBufferStruct& floatStruct) const
{
    // A limit of the target, the same for every program of it.
    GLint driverLimit = 0;
    glGetProgramivARB(getGLShaderType(getType()), GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, &driverLimit);
    const size_t limit = driverLimit > 0 ? static_cast<size_t>(driverLimit) : 0;
    for (const auto& kv : floatStruct.map)
    {
        const size_t first = kv.first;
        const size_t registers = (kv.second.currentSize + 3) / 4;
        // Written so that no sum can wrap: the index may be anything up to the host's largest.
        if (registers == 0 || (first < limit && registers <= limit - first))
            continue;
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Cannot send the constant at register " + StringConverter::toString(first) +
                        (registers > 1 ? " (" + StringConverter::toString(registers) + " registers)" : String()) +
                        " to GL program " + mName + ": the driver has " + StringConverter::toString(limit) +
                        " local parameters",
                    "GLArbGpuProgram::bindProgramParameters");
    }
}

void GLArbGpuProgram::buildUploadPlan(const GpuLogicalBufferStruct& floatStruct)
{
    checkRegisterLimit(floatStruct);
    mUploadPlan.clear();
    for (const auto& kv : floatStruct.map)
    {
        const GpuLogicalIndexUse& use = kv.second;
        if (use.currentSize == 0)
            continue;
        const GLuint reg = static_cast<GLuint>(kv.first);
        if (!mUploadPlan.empty())
        {
            RegisterRun& last = mUploadPlan.back();
            // Only whole registers join: a partial one is padded on its own.
            if (last.floats % 4 == 0 && last.variability == use.variability &&
                reg == last.firstRegister + last.floats / 4 && use.physicalIndex == last.physicalIndex + last.floats)
            {
                last.floats += use.currentSize;
                continue;
            }
        }
        mUploadPlan.push_back(RegisterRun{reg, use.physicalIndex, use.currentSize, use.variability});
    }
    mPlanEnd = 0;
    mPlanWholeRegisters = true;
    for (const RegisterRun& run : mUploadPlan)
    {
        mPlanEnd = std::max(mPlanEnd, run.physicalIndex + run.floats);
        if (run.floats % 4)
            mPlanWholeRegisters = false;
    }
    mPlanOneWholeRun = mUploadPlan.size() == 1 && mPlanWholeRegisters;
    mPlanStruct = &floatStruct;
    mPlanVersion = floatStruct.version;
}

inline void GLArbGpuProgram::uploadRun(GLenum target, const RegisterRun& run, const FloatConstantList& floats) const
{
    // Whole registers inside the array go straight from it; the rest is padded.
    const size_t inArray = run.physicalIndex < floats.size() ? floats.size() - run.physicalIndex : 0;
    const size_t whole = std::min(run.floats, inArray) / 4;
    if (whole > 1 && GLEW_EXT_gpu_program_parameters && glProgramLocalParameters4fvEXT)
        glProgramLocalParameters4fvEXT(target, run.firstRegister, static_cast<GLsizei>(whole),
                                       &floats[run.physicalIndex]);
    else
        for (size_t k = 0; k < whole; ++k)
            glProgramLocalParameter4fvARB(target, run.firstRegister + static_cast<GLuint>(k),
                                          &floats[run.physicalIndex + 4 * k]);
    float pad[4];
    for (size_t sent = 4 * whole; sent < run.floats; sent += 4)
        glProgramLocalParameter4fvARB(target, run.firstRegister + static_cast<GLuint>(sent / 4),
                                      registerValues(floats, run.physicalIndex + sent, run.floats - sent, pad));
}

void GLArbGpuProgram::bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16 mask)
{
    // Per draw, most programs send one run of whole registers (a matrix and a few vectors
    // of one variability): that is sent here, in one call that ends this one. Everything
    // else (several runs, padding, a plan to work out) goes out of line.
    const GpuProgramParameters& p = *params;
    const GpuLogicalBufferStruct* floatStruct = p.getFloatLogicalBufferStruct().get();
    const FloatConstantList& floats = p.getFloatConstantList();
    if (mPlanOneWholeRun && floatStruct == mPlanStruct && floatStruct->version == mPlanVersion &&
        floats.size() >= mPlanEnd)
    {
        const RegisterRun& run = mUploadPlan.front();
        if (!(run.variability & mask))
            return;
        // The target follows the type as it is now, whatever set the type last.
        const GLenum target = getGLShaderType(getType());
        const float* values = floats.data() + run.physicalIndex;
        const size_t registers = run.floats / 4;
        if (registers == 1)
            return glProgramLocalParameter4fvARB(target, run.firstRegister, values);
        if (GLEW_EXT_gpu_program_parameters && glProgramLocalParameters4fvEXT)
            return glProgramLocalParameters4fvEXT(target, run.firstRegister, static_cast<GLsizei>(registers), values);
    }
    uploadPlanned(p, mask);
}

// Kept apart from the one-run case above: several runs, padding or a plan to work out
// are the rare uploads.
VESK_GL_NOINLINE void GLArbGpuProgram::uploadPlanned(const GpuProgramParameters& params, uint16 mask)
{
    const GLenum target = getGLShaderType(getType());
    const GpuLogicalBufferStruct* floatStruct = params.getFloatLogicalBufferStruct().get();
    if (!floatStruct)
        return;
    if (floatStruct != mPlanStruct || floatStruct->version != mPlanVersion)
        buildUploadPlan(*floatStruct);
    const FloatConstantList& floats = params.getFloatConstantList();
    if (mPlanWholeRegisters && floats.size() >= mPlanEnd)
    {
        // No padding or bounds work per run: every run is whole registers lying inside the array.
        const float* data = floats.data();
        const bool batched = GLEW_EXT_gpu_program_parameters && glProgramLocalParameters4fvEXT;
        for (const RegisterRun& run : mUploadPlan)
        {
            if (!(run.variability & mask))
                continue;
            const size_t whole = run.floats / 4;
            if (whole > 1 && batched)
                glProgramLocalParameters4fvEXT(target, run.firstRegister, static_cast<GLsizei>(whole),
                                               data + run.physicalIndex);
            else
                for (size_t k = 0; k < whole; ++k)
                    glProgramLocalParameter4fvARB(target, run.firstRegister + static_cast<GLuint>(k),
                                                  data + run.physicalIndex + 4 * k);
        }
        return;
    }
    for (const RegisterRun& run : mUploadPlan)
        if (run.variability & mask)
            uploadRun(target, run, floats);
}

void GLArbGpuProgram::bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr& params)
{
    if (!params->hasPassIterationNumber())
        return;
    // The register is the map's: a map without a plan has not been checked against the driver's registers.
    const GpuLogicalBufferStruct* floatStruct = params->getFloatLogicalBufferStruct().get();
    if (floatStruct && (floatStruct != mPlanStruct || floatStruct->version != mPlanVersion))
        buildUploadPlan(*floatStruct);
    const size_t physicalIndex = params->getPassIterationNumberIndex();
    const size_t logicalIndex = params->getFloatLogicalIndexForPhysicalIndex(physicalIndex);
    // Set by name only: no register to send it to.
    if (logicalIndex == GPU_INDEX_NONE)
        return;
    float pad[4];
    glProgramLocalParameter4fvARB(getGLShaderType(getType()), static_cast<GLuint>(logicalIndex),
                                  registerValues(params->getFloatConstantList(), physicalIndex, 4, pad));
}

GpuProgram* createGLArbGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                  const String& group, bool isManual, ManualResourceLoader* loader,
                                  GpuProgramType gptype, const String& syntaxCode)
{
    // The host allocator's new: a throwing constructor releases the storage itself.
    GLArbGpuProgram* ret = new GLArbGpuProgram(creator, name, handle, group, isManual, loader);
    ret->setType(gptype);
    ret->setSyntaxCode(syntaxCode);
    return ret;
}

}
