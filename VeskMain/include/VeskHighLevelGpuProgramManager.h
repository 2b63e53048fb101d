#ifndef VESK_HIGH_LEVEL_GPU_PROGRAM_MANAGER_H
#define VESK_HIGH_LEVEL_GPU_PROGRAM_MANAGER_H

#include "VeskHighLevelGpuProgram.h"
#include "VeskSingleton.h"

namespace Vesk {

/** Creates and holds the high-level programs, through one factory per language.
    The root makes it; render systems add and remove their factories. */
class _VeskExport HighLevelGpuProgramManager : public Singleton<HighLevelGpuProgramManager>,
                                               public ResourceManager
{
public:
    HighLevelGpuProgramManager();
    ~HighLevelGpuProgramManager();

    /// Raises ItemIdentityException when a factory serves the language already.
    void addFactory(HighLevelGpuProgramFactory* factory);
    /** Forgets a factory, first unloading and removing the programs of its language: their
        code belongs to whoever made the factory. */
    void removeFactory(HighLevelGpuProgramFactory* factory);
    bool isLanguageSupported(const String& lang) const;

    /** Creates an unloaded program of a language; raises InvalidParametersException when
        no factory serves it, ItemIdentityException when the name is taken. */
    HighLevelGpuProgramPtr createProgram(const String& name, const String& groupName, const String& language,
                                         GpuProgramType gptype);

    static HighLevelGpuProgramManager& getSingleton();
    static HighLevelGpuProgramManager* getSingletonPtr();

protected:
    HighLevelGpuProgramFactory* getFactory(const String& language) const;
    /// Creation from a parameter list needs "language" (and takes "type").
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* params) override;

    std::map<String, HighLevelGpuProgramFactory*> mFactories;
};

}

#endif
