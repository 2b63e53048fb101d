#ifndef VESK_GPU_PROGRAM_MANAGER_H
#define VESK_GPU_PROGRAM_MANAGER_H

#include "VeskGpuProgram.h"
#include "VeskSingleton.h"

namespace Vesk {

/** Creates and holds the low-level programs; the render system provides the concrete
    manager, which turns a syntax code into the class that serves it. Which syntaxes
    are supported comes from the active render system's shader profiles. */
class _VeskExport GpuProgramManager : public Singleton<GpuProgramManager>, public ResourceManager
{
public:
    typedef std::set<String> SyntaxCodes;

    GpuProgramManager();
    virtual ~GpuProgramManager();

    /// Creates a program whose source is a file of the group, and loads it.
    virtual GpuProgramPtr load(const String& name, const String& group, const String& filename,
                               GpuProgramType gptype, const String& syntaxCode);
    /// Creates a program from source text, and loads it.
    virtual GpuProgramPtr loadFromString(const String& name, const String& group, const String& code,
                                         GpuProgramType gptype, const String& syntaxCode);
    /// Creates, unloaded, a program whose source is a file of the group.
    virtual GpuProgramPtr createProgram(const String& name, const String& group, const String& filename,
                                        GpuProgramType gptype, const String& syntaxCode);
    /// Creates, unloaded, a program from source text.
    virtual GpuProgramPtr createProgramFromString(const String& name, const String& group, const String& code,
                                                  GpuProgramType gptype, const String& syntaxCode);
    /** Creates an empty program of a type and syntax; raises ItemIdentityException when
        the name is taken. */
    virtual GpuProgramPtr create(const String& name, const String& group, GpuProgramType gptype,
                                 const String& syntaxCode, bool isManual = false, ManualResourceLoader* loader = 0);
    using ResourceManager::create;

    /// The program of that name, or null; with preferHighLevel, high-level programs are looked up first.
    GpuProgramPtr getProgramByName(const String& name, bool preferHighLevel = true) const;

    /// The syntaxes the active render system supports (its shader profiles).
    virtual SyntaxCodes getSupportedSyntax() const;
    virtual bool isSyntaxSupported(const String& syntaxCode) const;

    /// A parameter set not tied to any program.
    virtual GpuProgramParametersSharedPtr createParameters();

    /// Named shared parameter sets; raises InvalidParametersException when the name is taken.
    GpuSharedParametersPtr createSharedParameters(const String& name);
    /// Raises InvalidParametersException when there is none of that name.
    GpuSharedParametersPtr getSharedParameters(const String& name) const;

    static GpuProgramManager& getSingleton();
    static GpuProgramManager* getSingletonPtr();

protected:
    /// The render system's class for a syntax code.
    virtual Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                                 ManualResourceLoader* loader, GpuProgramType gptype, const String& syntaxCode) = 0;
    using ResourceManager::createImpl;

    std::map<String, GpuSharedParametersPtr> mSharedParametersMap;

private:
    /// text is a file name (isFile) or the source itself.
    GpuProgramPtr createWithSource(const String& name, const String& group, const String& text, bool isFile,
                                   GpuProgramType gptype, const String& syntaxCode);
    /// The program of that name, else a new one; then loaded.
    GpuProgramPtr loadWithSource(const String& name, const String& group, const String& text, bool isFile,
                                 GpuProgramType gptype, const String& syntaxCode);
};

}

#endif
