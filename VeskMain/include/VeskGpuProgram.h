#ifndef VESK_GPU_PROGRAM_H
#define VESK_GPU_PROGRAM_H

#include "VeskGpuProgramParams.h"
#include "VeskResource.h"
#include "VeskStringInterface.h"

namespace Vesk {

/// The pipeline stage a program runs in; the values are fixed.
enum GpuProgramType
{
    GPT_VERTEX_PROGRAM = 0,
    GPT_FRAGMENT_PROGRAM = 1,
    GPT_GEOMETRY_PROGRAM = 2
};
/// How many stages there are: tables of per-stage state are indexed by GpuProgramType.
static const size_t GPU_PROGRAM_STAGE_COUNT = 3;
/// Whether a value names a stage (a type read from outside may not).
inline bool isProgramStage(GpuProgramType gptype) { return static_cast<unsigned>(gptype) < GPU_PROGRAM_STAGE_COUNT; }

class GpuProgram;
typedef std::shared_ptr<GpuProgram> GpuProgramPtr;

/** A program for one stage of the GPU, in the syntax a render system understands
    ("arbvp1", ...). Its source is given as text or as a file of its resource group,
    read when it loads; the render system's subclass turns the source into a device
    program (loadFromSource). Settings are string parameters ("type", "syntax", ...).

    A program that failed to load is marked as having a compile error and is not
    supported until its source changes; the load exception reaches the caller. */
class _VeskExport GpuProgram : public Resource, public StringInterface
{
public:
    GpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
               bool isManual = false, ManualResourceLoader* loader = 0);
    virtual ~GpuProgram();

    /// A file of the resource group holds the source (read at load time).
    virtual void setSourceFile(const String& filename);
    /// The source as text.
    virtual void setSource(const String& source);
    virtual const String& getSource() const { return mSource; }
    virtual const String& getSourceFile() const { return mFilename; }
    bool isLoadFromFile() const { return mLoadFromFile; }

    virtual void setType(GpuProgramType t) { mType = t; }
    /// Not virtual: the render system asks it on every bind and every constant upload.
    GpuProgramType getType() const { return mType; }
    virtual void setSyntaxCode(const String& syntax) { mSyntaxCode = syntax; }
    virtual const String& getSyntaxCode() const { return mSyntaxCode; }
    /// The language name ("asm" for assembly programs).
    virtual const String& getLanguage() const;

    /// Whether this program can run here: no failed load, and its syntax supported.
    virtual bool isSupported() const;
    bool hasCompileError() const { return mCompileError; }
    void resetCompileError() { mCompileError = false; }

    /// The program the render system binds for this one (itself; high-level programs differ).
    virtual GpuProgram* _getBindingDelegate() { return this; }

    virtual void setSkeletalAnimationIncluded(bool included) { mSkeletalAnimation = included; }
    virtual bool isSkeletalAnimationIncluded() const { return mSkeletalAnimation; }
    virtual void setMorphAnimationIncluded(bool included) { mMorphAnimation = included; }
    virtual bool isMorphAnimationIncluded() const { return mMorphAnimation; }
    virtual void setPoseAnimationIncluded(ushort poseCount) { mPoseAnimation = poseCount; }
    virtual ushort getNumberOfPosesIncluded() const { return mPoseAnimation; }
    virtual void setVertexTextureFetchRequired(bool required) { mVertexTextureFetch = required; }
    virtual bool isVertexTextureFetchRequired() const { return mVertexTextureFetch; }
    /// A geometry program that reads adjacent primitives.
    virtual void setAdjacencyInfoRequired(bool required) { mNeedsAdjacencyInfo = required; }
    virtual bool isAdjacencyInfoRequired() const { return mNeedsAdjacencyInfo; }

    /** A new parameter set for this program, sharing its register maps and named
        constants, holding a copy of the default parameters' values. */
    virtual GpuProgramParametersSharedPtr createParameters();
    /// The parameters every new set starts from (created on first use).
    virtual GpuProgramParametersSharedPtr getDefaultParameters();
    virtual bool hasDefaultParameters() const { return mDefaultParams != 0; }
    /// The named constants (none for assembly programs unless defined by hand).
    virtual const GpuNamedConstants& getConstantDefinitions();
    /// The register maps every parameter set of this program shares.
    const GpuLogicalBufferStructPtr& getFloatLogicalBufferStruct() const { return mFloatLogicalToPhysical; }
    const GpuLogicalBufferStructPtr& getIntLogicalBufferStruct() const { return mIntLogicalToPhysical; }

protected:
    /// Reads the file (when there is one), then loadFromSource.
    void loadImpl() override;
    size_t calculateSize() const override { return mSource.size(); }
    /// Turns the source into a device program.
    virtual void loadFromSource() = 0;

    /// Adds the base program parameters to a dictionary being created (subclasses first call this).
    void setupBaseParamDictionary();
    /// Fresh register maps and named constants (recreate replaces existing ones).
    void createParameterMappingStructures(bool recreateIfExists = true);
    void createLogicalParameterMappingStructures(bool recreateIfExists = true);
    void createNamedParameterMappingStructures(bool recreateIfExists = true);

    GpuProgramType mType;
    String mFilename;
    String mSource;
    bool mLoadFromFile;
    String mSyntaxCode;
    bool mSkeletalAnimation;
    bool mMorphAnimation;
    ushort mPoseAnimation;
    bool mVertexTextureFetch;
    bool mNeedsAdjacencyInfo;
    GpuProgramParametersSharedPtr mDefaultParams;
    bool mCompileError;
    GpuLogicalBufferStructPtr mFloatLogicalToPhysical;
    GpuLogicalBufferStructPtr mIntLogicalToPhysical;
    GpuNamedConstantsPtr mConstantDefs;
};

/// The text form of a program type: "vertex_program", "fragment_program", "geometry_program".
_VeskExport String gpuProgramTypeToString(GpuProgramType type);

}

#endif
