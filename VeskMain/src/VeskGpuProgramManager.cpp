/*
 * Creates GPU programs through createImpl, registers them as named resources, and keeps a separate
 * map of named shared parameter sets. The createProgram calls funnel into createWithSource, which
 * stops once the source is set, while the load calls funnel into loadWithSource, which reuses a
 * program of that name if there is one and then loads it. Lookup by name can also consult the
 * high-level manager. Questions about syntax go to the current render system's capabilities, so
 * their answers depend on a render system having been set up first.
 */
#include "VeskGpuProgramManager.h"

#include "VeskException.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"

namespace Vesk {

template <> GpuProgramManager* Singleton<GpuProgramManager>::msSingleton = 0;
// The reference form needs a live manager, which the assert checks in debug builds.
// getSingletonPtr hands back the pointer as it is, null included.
GpuProgramManager& GpuProgramManager::getSingleton() { assert(msSingleton); return *msSingleton; }
GpuProgramManager* GpuProgramManager::getSingletonPtr() { return msSingleton; }

GpuProgramManager::GpuProgramManager() { mResourceType = "GpuProgram"; }

GpuProgramManager::~GpuProgramManager()
{
    // The programs' unload hooks belong to the subclass's module: run them while it is whole.
    removeAll();
}

GpuProgramPtr GpuProgramManager::create(const String& name, const String& group, GpuProgramType gptype,
                                        const String& syntaxCode, bool isManual, ManualResourceLoader* loader)
{
    // Comes before the handle is taken and the program is built, so a name that fails here costs
    // neither.
    checkNameFree(name);
    const ResourceHandle handle = mNextHandle++;
    // The smart pointer owns the new program before addImpl runs, so the program is released if
    // registration throws.
    ResourcePtr r(createImpl(name, handle, group, isManual, loader, gptype, syntaxCode));
    addImpl(r);
    return std::static_pointer_cast<GpuProgram>(r);
}

GpuProgramPtr GpuProgramManager::createWithSource(const String& name, const String& group, const String& text,
                                                  bool isFile, GpuProgramType gptype, const String& syntaxCode)
{
    GpuProgramPtr prg = create(name, group, gptype, syntaxCode);
    // Type and syntax again: a manager without a factory for the code makes a plain program.
    prg->setType(gptype);
    prg->setSyntaxCode(syntaxCode);
    // The same text argument is a file name or the program code itself, depending on isFile.
    // Nothing is loaded here, so the caller can still change the program before load().
    if (isFile)
        prg->setSourceFile(text);
    else
        prg->setSource(text);
    return prg;
}

GpuProgramPtr GpuProgramManager::loadWithSource(const String& name, const String& group, const String& text,
                                                bool isFile, GpuProgramType gptype, const String& syntaxCode)
{
    // A program that already has this name wins: its source, type and syntax stay as they are, and
    // the arguments passed here go unused. The load() below runs for found and new programs alike.
    GpuProgramPtr prg = std::static_pointer_cast<GpuProgram>(getByName(name));
    if (!prg)
        prg = createWithSource(name, group, text, isFile, gptype, syntaxCode);
    prg->load();
    return prg;
}

GpuProgramPtr GpuProgramManager::createProgram(const String& name, const String& group, const String& filename,
                                               GpuProgramType gptype, const String& syntaxCode)
{
    return createWithSource(name, group, filename, true, gptype, syntaxCode);
}

GpuProgramPtr GpuProgramManager::createProgramFromString(const String& name, const String& group,
                                                         const String& code, GpuProgramType gptype,
                                                         const String& syntaxCode)
{
    return createWithSource(name, group, code, false, gptype, syntaxCode);
}

GpuProgramPtr GpuProgramManager::load(const String& name, const String& group, const String& filename,
                                      GpuProgramType gptype, const String& syntaxCode)
{
    return loadWithSource(name, group, filename, true, gptype, syntaxCode);
}

GpuProgramPtr GpuProgramManager::loadFromString(const String& name, const String& group, const String& code,
                                                GpuProgramType gptype, const String& syntaxCode)
{
    return loadWithSource(name, group, code, false, gptype, syntaxCode);
}

// Searches two managers in an order set by preferHighLevel. With true, the high-level manager is
// asked first and this one second; with false, the order is reversed. A missing high-level manager
// is skipped, and a name found in neither gives a null pointer.
GpuProgramPtr GpuProgramManager::getProgramByName(const String& name, bool preferHighLevel) const
{
    GpuProgramPtr ret;
    HighLevelGpuProgramManager* hl = HighLevelGpuProgramManager::getSingletonPtr();
    if (preferHighLevel && hl)
        ret = std::static_pointer_cast<GpuProgram>(hl->getByName(name));
    if (!ret)
        ret = std::static_pointer_cast<GpuProgram>(getByName(name));
    if (!ret && !preferHighLevel && hl)
        ret = std::static_pointer_cast<GpuProgram>(hl->getByName(name));
    return ret;
}

GpuProgramManager::SyntaxCodes GpuProgramManager::getSupportedSyntax() const
{
    // Root, its render system and the capabilities can each be absent during start-up, so each
    // step is tested before the next. The result is then an empty collection, not an error.
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : 0;
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : 0;
    return caps ? caps->getSupportedShaderProfiles() : SyntaxCodes();
}

bool GpuProgramManager::isSyntaxSupported(const String& syntaxCode) const
{
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : 0;
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : 0;
    // Without capabilities the answer is false, which matches the empty collection from
    // getSupportedSyntax.
    return caps && caps->isShaderProfileSupported(syntaxCode);
}

GpuProgramParametersSharedPtr GpuProgramManager::createParameters()
{
    return GpuProgramParametersSharedPtr(new GpuProgramParameters());
}

GpuSharedParametersPtr GpuProgramManager::createSharedParameters(const String& name)
{
    // A duplicate name is an error, because replacing the map entry would leave earlier users
    // holding a set that can no longer be found by name.
    if (mSharedParametersMap.count(name))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "The shared parameter set '" + name + "' already exists!",
                    "GpuProgramManager::createSharedParameters");
    GpuSharedParametersPtr ret(new GpuSharedParameters(name));
    // The map keeps its own reference, so the set lives on after the caller drops the returned
    // pointer.
    mSharedParametersMap[name] = ret;
    return ret;
}

// An unknown name raises an exception here, unlike getProgramByName, which returns null. Callers
// need not test the result.
GpuSharedParametersPtr GpuProgramManager::getSharedParameters(const String& name) const
{
    auto it = mSharedParametersMap.find(name);
    if (it == mSharedParametersMap.end())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "No shared parameter set with name '" + name + "'!",
                    "GpuProgramManager::getSharedParameters");
    return it->second;
}

}
