#include "programs/atifs/ATI_FS_GLGpuProgram.h"

#include "core/VeskGLErrors.h"
#include "programs/atifs/ps_1_4.h"

#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"

#include <cstdio>
#include <memory>

namespace Vesk {

namespace {

/// A fresh fragment shader name (0 when the driver gives none).
GLuint newFragmentShaderName()
{
    return glGenFragmentShadersATI(1);
}

}

ATI_FS_GLGpuProgram::ATI_FS_GLGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                         const String& group, bool isManual, ManualResourceLoader* loader)
    : GLGpuProgram(creator, name, handle, group, isManual, loader), mSkippedConstantLogged(false)
{
    mGLTarget = GL_FRAGMENT_SHADER_ATI;
    mProgramID = newFragmentShaderName();
}

ATI_FS_GLGpuProgram::~ATI_FS_GLGpuProgram()
{
    // While the object is whole, so that this class's unloadImpl runs.
    unload();
    // A program never loaded still owns the name its constructor generated.
    deleteShaderName();
}

void ATI_FS_GLGpuProgram::unloadImpl()
{
    // The driver may hand the deleted name to another shader: a reload takes a new one.
    deleteShaderName();
}

void ATI_FS_GLGpuProgram::deleteShaderName()
{
    if (!mProgramID)
        return;
    glDeleteFragmentShaderATI(mProgramID);
    if (mState)
        mState->atiFragmentShaderDeleted(mProgramID);
    mProgramID = 0;
}

void ATI_FS_GLGpuProgram::loadFromSource()
{
    // The translator serves this load only; it goes when the load ends, thrown or not.
    std::unique_ptr<PS_1_4> translator(new PS_1_4());
    if (!translator->compile(mSource))
    {
        char errorText[80];
        std::snprintf(errorText, sizeof errorText, "error on line %d in pixel shader source\n",
                      translator->getCurrentLine());
        LogManager::getSingleton().logMessage("Warning: atifs compiler reported the following errors:", LML_NORMAL,
                                              false);
        LogManager::getSingleton().logMessage(errorText + mName, LML_NORMAL, false);
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Cannot Compile ATI fragment shader : " + mName + "\n\n" + errorText, mName);
    }

    if (!mProgramID)
        mProgramID = newFragmentShaderName();

    // Errors left by earlier calls would read as errors of these instructions.
    discardGLErrors();
    mState->bindATIFragmentShader(mProgramID);
    glBeginFragmentShaderATI();
    bool ok = translator->bindAllMachineInstToFragmentShader();
    glEndFragmentShaderATI();
    // The GL checks the passes as a whole when the definition ends.
    if (discardGLErrors())
        ok = false;

    if (!ok)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Cannot Bind ATI fragment shader :" + mName, mName);
}

void ATI_FS_GLGpuProgram::bindProgram()
{
    mState->setATIFragmentShaderEnabled(true);
    mState->bindATIFragmentShader(mProgramID);
}

void ATI_FS_GLGpuProgram::unbindProgram()
{
    // The shader stays bound; only its use is switched off.
    mState->setATIFragmentShaderEnabled(false);
}

void ATI_FS_GLGpuProgram::setConstant(size_t logicalIndex, const float* values)
{
    if (logicalIndex >= ConstantRegisterCount)
    {
        if (!mSkippedConstantLogged)
        {
            LogManager::getSingleton().logMessage(
                "ATI fragment shader " + mName + ": constant register " +
                    StringConverter::toString(static_cast<unsigned long>(logicalIndex)) +
                    " is past the last of the 8 ATI constants; it and any others past them are not sent",
                LML_NORMAL, false);
            mSkippedConstantLogged = true;
        }
        return;
    }
    glSetFragmentShaderConstantATI(GL_CON_0_ATI + static_cast<GLuint>(logicalIndex), values);
}

namespace {

/** Mesa (22.3 seen) re-reads the ATI constants that shaders share only when fragment
    program constants are marked changed, which glSetFragmentShaderConstantATI does not
    do: a shader kept bound drew with its old constants. Writing one ARB fragment
    program environment parameter back unchanged marks them; other drivers see a no-op. */
void markSharedConstantsChanged()
{
    if (!GLEW_ARB_fragment_program)
        return;
    GLfloat env[4];
    glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 0, env);
    glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 0, env);
}

}

void ATI_FS_GLGpuProgram::bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16 mask)
{
    // Held for the walk: the map is shared with the program.
    GpuLogicalBufferStructPtr floatStruct = params->getFloatLogicalBufferStruct();
    if (!floatStruct)
        return;
    const FloatConstantList& floats = params->getFloatConstantList();
    float pad[4];
    bool sent = false;
    for (const auto& kv : floatStruct->map)
    {
        const GpuLogicalIndexUse& use = kv.second;
        if (!(use.variability & mask) || use.currentSize == 0)
            continue;
        size_t logical = kv.first;
        // A size that is not a multiple of 4 ends in a register padded with zeros.
        for (size_t done = 0; done < use.currentSize; done += 4, ++logical)
            setConstant(logical, registerValues(floats, use.physicalIndex + done, use.currentSize - done, pad));
        sent = true;
    }
    if (sent)
        markSharedConstantsChanged();
}

void ATI_FS_GLGpuProgram::bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr& params)
{
    if (!params->hasPassIterationNumber())
        return;
    const size_t physicalIndex = params->getPassIterationNumberIndex();
    const size_t logicalIndex = params->getFloatLogicalIndexForPhysicalIndex(physicalIndex);
    // Set by name only: no register to send it to.
    if (logicalIndex == GPU_INDEX_NONE)
        return;
    float pad[4];
    setConstant(logicalIndex, registerValues(params->getFloatConstantList(), physicalIndex, 4, pad));
    markSharedConstantsChanged();
}

GpuProgram* createGL_ATI_FS_GpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                       const String& group, bool isManual, ManualResourceLoader* loader,
                                       GpuProgramType gptype, const String& syntaxCode)
{
    // The host allocator's new: a throwing constructor releases the storage itself.
    ATI_FS_GLGpuProgram* ret = new ATI_FS_GLGpuProgram(creator, name, handle, group, isManual, loader);
    ret->GpuProgram::setType(gptype);
    ret->setSyntaxCode(syntaxCode);
    return ret;
}

}
