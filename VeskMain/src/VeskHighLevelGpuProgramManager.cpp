/*
 * Maps language names to factories and creates high-level programs through them. Both creation
 * paths, createImpl with a parameter list and createProgram with explicit arguments, go through
 * getFactory, which raises for an unknown language. Factories are held as raw pointers that are
 * not deleted here, so each must stay alive until it is removed. Removing one also removes the
 * programs of its language.
 */
#include "VeskHighLevelGpuProgramManager.h"

#include "VeskException.h"
#include "VeskResourceGroupManager.h"

namespace Vesk {

template <> HighLevelGpuProgramManager* Singleton<HighLevelGpuProgramManager>::msSingleton = 0;
HighLevelGpuProgramManager& HighLevelGpuProgramManager::getSingleton() { assert(msSingleton); return *msSingleton; }
HighLevelGpuProgramManager* HighLevelGpuProgramManager::getSingletonPtr() { return msSingleton; }

HighLevelGpuProgramManager::HighLevelGpuProgramManager()
{
    mResourceType = "HighLevelGpuProgram";
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr())
        rgm->_registerResourceManager(mResourceType, this);
}

HighLevelGpuProgramManager::~HighLevelGpuProgramManager()
{
    // Programs go first, while the manager is still registered under its resource type.
    removeAll();
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr())
        rgm->_unregisterResourceManager(mResourceType);
}

void HighLevelGpuProgramManager::addFactory(HighLevelGpuProgramFactory* factory)
{
    if (!factory)
        return;
    const String& lang = factory->getLanguage();
    // A taken language is refused, even when the same factory is added again; the first
    // registration stays.
    if (mFactories.count(lang))
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "A factory for the language " + lang + " exists already",
                    "HighLevelGpuProgramManager::addFactory");
    mFactories[lang] = factory;
}

void HighLevelGpuProgramManager::removeFactory(HighLevelGpuProgramFactory* factory)
{
    if (!factory)
        return;
    auto it = mFactories.find(factory->getLanguage());
    // Another factory may hold this language; only the one actually registered may be removed.
    if (it == mFactories.end() || it->second != factory)
        return;
    // Gather the matches first, because remove() changes the resource collection and must not run
    // inside the loop over it. The copied pointers also keep each program alive through its
    // unload.
    std::vector<ResourcePtr> doomed;
    for (auto& kv : mResources)
        if (static_cast<HighLevelGpuProgram*>(kv.second.get())->getLanguage() == factory->getLanguage())
            doomed.push_back(kv.second);
    for (ResourcePtr& r : doomed)
    {
        // Unload explicitly: code elsewhere may still hold a pointer, so removal alone need not
        // destroy the program.
        r->unload();
        remove(r);
    }
    mFactories.erase(it);
}

bool HighLevelGpuProgramManager::isLanguageSupported(const String& lang) const { return mFactories.count(lang) != 0; }

HighLevelGpuProgramFactory* HighLevelGpuProgramManager::getFactory(const String& language) const
{
    auto it = mFactories.find(language);
    if (it == mFactories.end())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Could not find HighLevelGpuProgramFactory for language " + language,
                    "HighLevelGpuProgramManager::getFactory");
    return it->second;
}

Resource* HighLevelGpuProgramManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                                 bool isManual, ManualResourceLoader* loader,
                                                 const NameValuePairList* params)
{
    // With null params the iterator is only a placeholder; the test below checks params first and
    // never compares it.
    auto lang = params ? params->find("language") : NameValuePairList::const_iterator();
    if (!params || lang == params->end())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "You must supply a 'language' parameter",
                    "HighLevelGpuProgramManager::createImpl");
    HighLevelGpuProgram* prg = getFactory(lang->second)->create(this, name, handle, group, isManual, loader);
    // The type is optional here; without it the program keeps whatever its factory gave it.
    auto type = params->find("type");
    if (type != params->end())
        prg->setParameter("type", type->second);
    return prg;
}

HighLevelGpuProgramPtr HighLevelGpuProgramManager::createProgram(const String& name, const String& groupName,
                                                                 const String& language, GpuProgramType gptype)
{
    HighLevelGpuProgramFactory* factory = getFactory(language);
    // Both checks that can raise come before the handle is taken, so an unknown language or a used
    // name consumes no handle.
    checkNameFree(name);
    const ResourceHandle handle = mNextHandle++;
    // Owned by the shared pointer at once, so a throw in the steps below still frees it.
    ResourcePtr r(factory->create(this, name, handle, groupName, false, 0));
    HighLevelGpuProgramPtr prg = std::static_pointer_cast<HighLevelGpuProgram>(r);
    prg->setType(gptype);
    prg->setSyntaxCode(language);
    // Registered last, when type and syntax code are already set.
    addImpl(r);
    return prg;
}

}
