#include "programs/nvparse/VeskGLGpuNvparseProgram.h"

#include "core/VeskGLRenderSystem.h"

#include "VeskException.h"
#include "VeskGpuProgramParams.h"
#include "VeskLogManager.h"
#include "VeskRoot.h"
#include "programs/nvparse/kit/VeskNvparse.h"

#include <algorithm>

namespace Vesk {

GLGpuNvparseProgram::GLGpuNvparseProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                         const String& group, bool isManual, ManualResourceLoader* loader)
    : GLGpuProgram(creator, name, handle, group, isManual, loader)
{
    mDisplayList = glGenLists(1);
}

GLGpuNvparseProgram::~GLGpuNvparseProgram()
{
    unload();
    // A program never loaded still owns the name its constructor generated.
    if (mDisplayList)
    {
        glDeleteLists(mDisplayList, 1);
        mDisplayList = 0;
    }
}

namespace {

/// Closes the list being recorded, however the recording ends.
struct ListRecording
{
    explicit ListRecording(GLuint list) { glNewList(list, GL_COMPILE); }
    ~ListRecording() { glEndList(); }
};

}

void GLGpuNvparseProgram::loadFromSource()
{
    // A reload gets a fresh name: the one unload deleted may have been handed out again.
    if (!mDisplayList)
        mDisplayList = glGenLists(1);
    // Recording into list 0 would fail and let the scripts' calls run at once.
    if (!mDisplayList)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "Cannot create a display list for program " + mName,
                    "GLGpuNvparseProgram::loadFromSource");

    String firstError;
    {
        ListRecording recording(mDisplayList);
        // Each script runs from its "!!" header to the next one; text before the first is not a script.
        String::size_type pos = mSource.find("!!");
        while (pos != String::npos)
        {
            String::size_type next = mSource.find("!!", pos + 1);
            String script = mSource.substr(pos, next == String::npos ? String::npos : next - pos);
            nvparse(script, 0);
            for (const char* const* error = nvparse_get_errors(); *error; ++error)
            {
                LogManager::getSingleton().logMessage("Warning: nvparse reported the following errors:", LML_NORMAL, false);
                LogManager::getSingleton().logMessage("\t" + String(*error), LML_NORMAL, false);
                if (firstError.empty())
                    firstError = *error;
            }
            pos = next;
        }
    }
    // A program whose scripts did not parse would bind a list missing their state and
    // render wrong while reporting success: it fails to load instead, keeping nothing.
    if (!firstError.empty())
    {
        glDeleteLists(mDisplayList, 1);
        mDisplayList = 0;
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "nvparse reported errors in program " + mName + ": " + firstError,
                    "GLGpuNvparseProgram::loadFromSource");
    }
}

void GLGpuNvparseProgram::unloadImpl()
{
    if (mDisplayList)
        glDeleteLists(mDisplayList, 1);
    mDisplayList = 0;
}

void GLGpuNvparseProgram::bindProgram()
{
    glCallList(mDisplayList);
    // A texture-shader script walks the texture units inside the list; the record of the
    // active unit no longer says which one GL has selected.
    mState->forgetActiveTexture();
    mState->setNVCombinersEnabled(true);
}

void GLGpuNvparseProgram::unbindProgram()
{
    // The combiner and texture shader state the list set stays; the next bind sets it again.
    mState->setNVCombinersEnabled(false);
}

void GLGpuNvparseProgram::bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16)
{
    // Requires GL_NV_register_combiners2. Every call sends the whole array, whatever the mask.
    if (!params || !glCombinerStageParameterfvNV)
        return;
    const FloatConstantList& floats = params->getFloatConstantList();
    // A trailing group of fewer than four floats is not sent; constants past the last
    // stage GL names are skipped rather than sent to the enums that follow it.
    size_t constants = std::min(floats.size() / 4, 2 * MaxCombinerStages);
    for (size_t k = 0; k < constants; ++k)
        glCombinerStageParameterfvNV(GL_COMBINER0_NV + static_cast<GLenum>(k / 2),
                                     GL_CONSTANT_COLOR0_NV + static_cast<GLenum>(k % 2), &floats[4 * k]);
}

GpuProgram* createGLGpuNvparseProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                      const String& group, bool isManual, ManualResourceLoader* loader,
                                      GpuProgramType gptype, const String& syntaxCode)
{
    // The host allocator's new: a throwing constructor releases the storage itself.
    GLGpuNvparseProgram* ret = new GLGpuNvparseProgram(creator, name, handle, group, isManual, loader);
    ret->GpuProgram::setType(gptype);
    ret->setSyntaxCode(syntaxCode);
    return ret;
}

}
