#ifndef VESK_HIGH_LEVEL_GPU_PROGRAM_H
#define VESK_HIGH_LEVEL_GPU_PROGRAM_H

#include "VeskGpuProgram.h"

namespace Vesk {

/** A program in a high-level language (GLSL, ...). Loading has two parts: the
    high-level part (source read and compiled, once per load) and the low-level program
    it makes (the assembler program), which is what the render system binds. Its
    constants are addressed by name, built from the source. */
class _VeskExport HighLevelGpuProgram : public GpuProgram
{
public:
    HighLevelGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                        bool isManual = false, ManualResourceLoader* loader = 0);
    virtual ~HighLevelGpuProgram();

    /// Parameters addressed by name; values of the default parameters copied in.
    GpuProgramParametersSharedPtr createParameters() override;
    /// The assembler program (null before a load made one).
    GpuProgram* _getBindingDelegate() override { return mAssemblerProgram.get(); }
    const GpuProgramPtr& getAssemblerProgram() const { return mAssemblerProgram; }
    /// The named constants, built from the source on first use after each load.
    const GpuNamedConstants& getConstantDefinitions() override;

    /** Reads the source (from its file when it has one), then loadFromSource; nothing
        when the high-level part is loaded already (a program shared by several is read once). */
    virtual void loadHighLevel();
    virtual void loadHighLevelImpl();
    /// Unloads the high-level part and forgets the named constants built from it.
    virtual void unloadHighLevel();
    bool isHighLevelLoaded() const { return mHighLevelLoaded; }

protected:
    /// Loads the high-level part, then makes and loads the assembler program.
    void loadImpl() override;
    /// Drops the assembler program, then unloads the high-level part.
    void unloadImpl() override;
    /// Makes mAssemblerProgram from the compiled source.
    virtual void createLowLevelImpl() = 0;
    virtual void unloadHighLevelImpl() = 0;
    /// Gives a parameter set this program's named constants.
    virtual void populateParameterNames(GpuProgramParametersSharedPtr params);
    /// Fills mConstantDefs from the source.
    virtual void buildConstantDefinitions() = 0;

    bool mHighLevelLoaded;
    GpuProgramPtr mAssemblerProgram;
    bool mConstantDefsBuilt;
};
typedef std::shared_ptr<HighLevelGpuProgram> HighLevelGpuProgramPtr;

/// Makes the programs of one language; a render system registers one per language it runs.
class _VeskExport HighLevelGpuProgramFactory : public AllocatedObject
{
public:
    virtual ~HighLevelGpuProgramFactory() {}
    virtual const String& getLanguage() const = 0;
    virtual HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                        const String& group, bool isManual, ManualResourceLoader* loader) = 0;
    virtual void destroy(HighLevelGpuProgram* prog) = 0;
};

}

#endif
