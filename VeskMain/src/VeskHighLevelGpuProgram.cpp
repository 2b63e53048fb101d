/*
 * Loads shader programs written in a high-level language and hands the work to a low-level program
 * held in mAssemblerProgram. Loading runs source text, then loadFromSource, then
 * createLowLevelImpl, then the low-level program's own load. Constant definitions are built on
 * first request and dropped on unload. Two flags, mHighLevelLoaded and mConstantDefsBuilt, keep
 * each stage from running twice.
 */
#include "VeskHighLevelGpuProgram.h"

#include "VeskException.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"

namespace Vesk {

HighLevelGpuProgram::HighLevelGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                         const String& group, bool isManual, ManualResourceLoader* loader)
    : GpuProgram(creator, name, handle, group, isManual, loader), mHighLevelLoaded(false), mConstantDefsBuilt(false)
{
}

HighLevelGpuProgram::~HighLevelGpuProgram() {}

void HighLevelGpuProgram::loadImpl()
{
    if (!isSupported())
        return;
    try
    {
        loadHighLevel();
        createLowLevelImpl();
        // The low-level program may be this very object; calling load on it here would re-enter
        // the load in progress.
        if (mAssemblerProgram && mAssemblerProgram.get() != this)
            mAssemblerProgram->load();
    }
    catch (const Exception&)
    {
        LogManager::getSingleton().logMessage("High-level program " + mName +
                                              " encountered an error during loading and is thus not supported.");
        // Record the failure and drop partial results before rethrowing, so the caller still sees
        // the original exception.
        mCompileError = true;
        mAssemblerProgram.reset();
        unloadHighLevel();
        throw;
    }
}

void HighLevelGpuProgram::unloadImpl()
{
    mAssemblerProgram.reset();
    unloadHighLevel();
}

void HighLevelGpuProgram::loadHighLevel()
{
    if (!mHighLevelLoaded)
        loadHighLevelImpl();
}

void HighLevelGpuProgram::loadHighLevelImpl()
{
    if (mHighLevelLoaded)
        return;
    if (mLoadFromFile)
    {
        DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(mFilename, mGroup, true, this);
        mSource = stream->getAsString();
    }
    loadFromSource();
    // Set last, so a throw from the file read or loadFromSource leaves the program marked as not
    // loaded.
    mHighLevelLoaded = true;
}

void HighLevelGpuProgram::unloadHighLevel()
{
    if (!mHighLevelLoaded)
        return;
    unloadHighLevelImpl();
    // Built from the source just dropped.
    createParameterMappingStructures(true);
    mConstantDefsBuilt = false;
    mHighLevelLoaded = false;
}

const GpuNamedConstants& HighLevelGpuProgram::getConstantDefinitions()
{
    if (!mConstantDefsBuilt)
    {
        buildConstantDefinitions();
        mConstantDefsBuilt = true;
    }
    return *mConstantDefs;
}

void HighLevelGpuProgram::populateParameterNames(GpuProgramParametersSharedPtr params)
{
    // Called for its side effect: mConstantDefs must be filled before it is attached.
    getConstantDefinitions();
    params->_setNamedConstants(mConstantDefs);
}

GpuProgramParametersSharedPtr HighLevelGpuProgram::createParameters()
{
    GpuProgramParametersSharedPtr params(new GpuProgramParameters());
    // Names only after a successful compile; an unsupported program has none.
    if (isSupported())
    {
        load();
        populateParameterNames(params);
    }
    // Defaults are copied even when the program is unsupported and no names were attached.
    if (mDefaultParams)
        params->copyConstantsFrom(*mDefaultParams);
    return params;
}

}
