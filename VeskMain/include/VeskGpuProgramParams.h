#ifndef VESK_GPU_PROGRAM_PARAMS_H
#define VESK_GPU_PROGRAM_PARAMS_H

#include "VeskLight.h"
#include "VeskMatrix4.h"
#include "VeskMemoryAllocator.h"
#include "VeskVector.h"

#include <limits>
#include <memory>

namespace Vesk {

/// The type of a program constant. The values are fixed: program code maps driver types onto them.
enum GpuConstantType
{
    GCT_FLOAT1 = 1,
    GCT_FLOAT2 = 2,
    GCT_FLOAT3 = 3,
    GCT_FLOAT4 = 4,
    GCT_SAMPLER1D = 5,
    GCT_SAMPLER2D = 6,
    GCT_SAMPLER3D = 7,
    GCT_SAMPLERCUBE = 8,
    GCT_SAMPLER1DSHADOW = 9,
    GCT_SAMPLER2DSHADOW = 10,
    GCT_MATRIX_2X2 = 11,
    GCT_MATRIX_2X3 = 12,
    GCT_MATRIX_2X4 = 13,
    GCT_MATRIX_3X2 = 14,
    GCT_MATRIX_3X3 = 15,
    GCT_MATRIX_3X4 = 16,
    GCT_MATRIX_4X2 = 17,
    GCT_MATRIX_4X3 = 18,
    GCT_MATRIX_4X4 = 19,
    GCT_INT1 = 20,
    GCT_INT2 = 21,
    GCT_INT3 = 22,
    GCT_INT4 = 23,
    GCT_UNKNOWN = 99
};

/** How often a constant changes; an upload names the kinds it sends (a mask). Constants
    set by hand count as global. */
enum GpuParamVariability : uint16
{
    GPV_GLOBAL = 1,
    GPV_PER_OBJECT = 2,
    GPV_LIGHTS = 4,
    GPV_PASS_ITERATION_NUMBER = 8,
    GPV_ALL = 0xFFFF
};

/// "No such index" for physical indices.
static const size_t GPU_INDEX_NONE = std::numeric_limits<size_t>::max();

/// A named constant: where its values live and what they are.
struct _VeskExport GpuConstantDefinition
{
    GpuConstantType constType;
    /// Index of the first value in the float or int array.
    size_t physicalIndex;
    /// Register of an assembly program (unused by programs addressed by name).
    size_t logicalIndex;
    /// Values per element (a vec3 has 3, a 4x4 matrix 16; not padded).
    size_t elementSize;
    size_t arraySize;
    mutable uint16 variability;

    GpuConstantDefinition()
        : constType(GCT_UNKNOWN), physicalIndex(GPU_INDEX_NONE), logicalIndex(0), elementSize(0), arraySize(1),
          variability(GPV_GLOBAL)
    {
    }
    bool isFloat() const { return isFloat(constType); }
    bool isSampler() const { return isSampler(constType); }
    static bool isFloat(GpuConstantType c)
    {
        return !(c == GCT_INT1 || c == GCT_INT2 || c == GCT_INT3 || c == GCT_INT4 || isSampler(c));
    }
    static bool isSampler(GpuConstantType c) { return c >= GCT_SAMPLER1D && c <= GCT_SAMPLER2DSHADOW; }
    /// Values per element of a type, optionally rounded up to whole registers of 4.
    static size_t getElementSize(GpuConstantType ctype, bool padToMultiplesOf4);
};
typedef std::map<String, GpuConstantDefinition> GpuConstantDefinitionMap;

/// The named constants of a program and the sizes of the arrays they index.
struct _VeskExport GpuNamedConstants
{
    size_t floatBufferSize;
    size_t intBufferSize;
    GpuConstantDefinitionMap map;

    GpuNamedConstants() : floatBufferSize(0), intBufferSize(0) {}

    /** Adds "name[0]", "name[1]", ... for the elements of an array constant, each one
        element long ("name[0]" is the constant itself). Arrays above 16 elements get
        only "name[0]" unless every entry was asked for. */
    void generateConstantDefinitionArrayEntries(const String& paramName, const GpuConstantDefinition& baseDef);
    static void setGenerateAllConstantDefinitionArrayEntries(bool generateAll);
    static bool getGenerateAllConstantDefinitionArrayEntries();
};
typedef std::shared_ptr<GpuNamedConstants> GpuNamedConstantsPtr;

/// Where a register of an assembly program has its values.
struct _VeskExport GpuLogicalIndexUse
{
    size_t physicalIndex;
    /// Values in use (a register holds 4; a matrix spans several registers).
    size_t currentSize;
    mutable uint16 variability;

    GpuLogicalIndexUse(size_t bufIdx = 0, size_t curSz = 0, uint16 v = GPV_GLOBAL)
        : physicalIndex(bufIdx), currentSize(curSz), variability(v)
    {
    }
};
typedef std::map<size_t, GpuLogicalIndexUse> GpuLogicalIndexUseMap;

/// Register (logical index) to array position (physical index) of one array.
struct _VeskExport GpuLogicalBufferStruct
{
    GpuLogicalIndexUseMap map;
    /// Values the array needs for every register mapped so far.
    size_t bufferSize;
    /** Changes whenever the map changes (a register mapped or moved, a variability changed),
        so that whoever keeps something worked out from it knows to work it out again. The
        numbers come from one counter for all maps: a map made where a deleted one lived
        never takes over that one's number, and with it what was worked out for it. */
    unsigned long version;
    GpuLogicalBufferStruct() : bufferSize(0), version(nextVersion()) {}
    /// Notes a change of the map.
    void changed() { version = nextVersion(); }
    static unsigned long nextVersion();
};
typedef std::shared_ptr<GpuLogicalBufferStruct> GpuLogicalBufferStructPtr;

typedef std::vector<float> FloatConstantList;
typedef std::vector<int> IntConstantList;

/** Named constants several parameter sets share (a light colour for every program of
    a scene): set once here, copied into each set that uses them before its upload. */
class _VeskExport GpuSharedParameters : public AllocatedObject
{
public:
    explicit GpuSharedParameters(const String& name);

    const String& getName() const { return mName; }
    /// Adds a constant; raises InvalidParametersException when the name is taken.
    void addConstantDefinition(const String& name, GpuConstantType constType, size_t arraySize = 1);
    void removeConstantDefinition(const String& name);
    const GpuNamedConstants& getConstantDefinitions() const { return mNamedConstants; }
    /// The definition, or null.
    const GpuConstantDefinition* findConstantDefinition(const String& name) const;

    /** Writes values of a constant (up to its size); raises InvalidParametersException for
        an unknown name or a type of the wrong family. */
    void setNamedConstant(const String& name, Real val) { setNamedConstant(name, &val, 1); }
    void setNamedConstant(const String& name, const Vector4& vec) { setNamedConstant(name, &vec.x, 4); }
    void setNamedConstant(const String& name, const Matrix4& m) { setNamedConstant(name, &m[0][0], 16); }
    void setNamedConstant(const String& name, const float* val, size_t count);
    void setNamedConstant(const String& name, const int* val, size_t count);

    const float* getFloatPointer(size_t pos) const { return &mFloatConstants[pos]; }
    const int* getIntPointer(size_t pos) const { return &mIntConstants[pos]; }
    /// Grows with every change of the definitions, so users know to map again.
    unsigned long getVersion() const { return mVersion; }

private:
    String mName;
    GpuNamedConstants mNamedConstants;
    FloatConstantList mFloatConstants;
    IntConstantList mIntConstants;
    unsigned long mVersion;
};
typedef std::shared_ptr<GpuSharedParameters> GpuSharedParametersPtr;

class GpuProgramParameters;

/// One shared set used by a parameter set: which values go where, mapped again when either side changes.
class _VeskExport GpuSharedParametersUsage
{
public:
    explicit GpuSharedParametersUsage(GpuSharedParametersPtr sharedParams);
    /// Copies the shared values into the parameters' constants of the same names and family.
    void _copySharedParamsToTargetParams(GpuProgramParameters& target);
    const String& getName() const { return mSharedParams->getName(); }
    GpuSharedParametersPtr getSharedParams() const { return mSharedParams; }

private:
    void initCopyData(GpuProgramParameters& target);

    struct CopyDataEntry
    {
        size_t srcPhysicalIndex;
        size_t dstPhysicalIndex;
        size_t count;
        bool isFloat;
    };
    GpuSharedParametersPtr mSharedParams;
    std::vector<CopyDataEntry> mCopyDataList;
    unsigned long mCopyDataVersion;
    const void* mCopyDataTarget;
};

/** Everything an automatic constant may need: transforms, lights, camera, time, set by
    the application per frame and object. Products are derived on demand. */
class _VeskExport AutoParamDataSource
{
public:
    AutoParamDataSource();
    void setWorldMatrix(const Matrix4& m) { mWorld = m; }
    void setViewMatrix(const Matrix4& m) { mView = m; }
    void setProjectionMatrix(const Matrix4& m) { mProjection = m; }
    void setCameraPosition(const Vector3& worldPos) { mCameraPosition = worldPos; }
    void setLights(const LightList& lights) { mLights = lights; }
    void setTime(Real seconds) { mTime = seconds; }

    const Matrix4& getWorldMatrix() const { return mWorld; }
    const Matrix4& getViewMatrix() const { return mView; }
    const Matrix4& getProjectionMatrix() const { return mProjection; }
    Matrix4 getWorldViewMatrix() const { return mView * mWorld; }
    Matrix4 getViewProjectionMatrix() const { return mProjection * mView; }
    Matrix4 getWorldViewProjMatrix() const { return mProjection * mView * mWorld; }
    Matrix4 getInverseWorldMatrix() const { return mWorld.inverse(); }
    Vector4 getCameraPositionObjectSpace() const;
    /// A light's position (w = 1) or direction towards it (w = 0) in object space; none gives (0,0,0,1).
    Vector4 getLightPositionObjectSpace(size_t index) const;
    ColourValue getLightDiffuseColour(size_t index) const;
    Real getTime() const { return mTime; }

private:
    Matrix4 mWorld, mView, mProjection;
    Vector3 mCameraPosition;
    LightList mLights;
    Real mTime;
};

/** The constant values one use of a program sends: float and int arrays, addressed by
    register (logical index, assembly programs, through the program's maps), by array
    position (physical index) or by name (named constants). Constants can be filled
    automatically from an AutoParamDataSource; one may count the iterations of a pass. */
class _VeskExport GpuProgramParameters : public AllocatedObject
{
public:
    /// Values an automatic constant takes (the extra info says which light).
    enum AutoConstantType
    {
        ACT_WORLD_MATRIX,
        ACT_INVERSE_WORLD_MATRIX,
        ACT_VIEW_MATRIX,
        ACT_PROJECTION_MATRIX,
        ACT_WORLDVIEW_MATRIX,
        ACT_VIEWPROJ_MATRIX,
        ACT_WORLDVIEWPROJ_MATRIX,
        ACT_LIGHT_POSITION_OBJECT_SPACE,
        ACT_LIGHT_DIFFUSE_COLOUR,
        ACT_CAMERA_POSITION_OBJECT_SPACE,
        ACT_TIME,
        /// 0 on the first iteration of a pass, counting up by one per iteration.
        ACT_PASS_ITERATION_NUMBER
    };

    /// Name, values and variability of each automatic constant type.
    struct AutoConstantDefinition
    {
        AutoConstantType acType;
        String name;
        size_t elementCount;
        uint16 variability;
    };
    static const AutoConstantDefinition* getAutoConstantDefinition(AutoConstantType acType);
    /// The definition of a type by its name ("worldviewproj_matrix"), or null.
    static const AutoConstantDefinition* getAutoConstantDefinition(const String& name);

    struct AutoConstantEntry
    {
        AutoConstantType paramType;
        size_t physicalIndex;
        size_t extraInfo;
        uint16 variability;
        size_t elementCount;
    };
    typedef std::vector<AutoConstantEntry> AutoConstantList;

    GpuProgramParameters();

    /// Shares the program's register maps (assembly programs).
    void _setLogicalIndexes(const GpuLogicalBufferStructPtr& floatIndexMap,
                            const GpuLogicalBufferStructPtr& intIndexMap);
    /// Shares the program's named constants and sizes the arrays for them.
    void _setNamedConstants(const GpuNamedConstantsPtr& constantmap);
    bool hasNamedParameters() const { return mNamedConstants != 0; }
    bool hasLogicalIndexedParameters() const { return mFloatLogicalToPhysical != 0; }

    // By register (logical index). Each register holds 4 values; more values fill the
    // following registers. Raises InvalidParametersException without register maps.
    void setConstant(size_t index, const Vector4& vec);
    void setConstant(size_t index, Real val);
    void setConstant(size_t index, const Vector3& vec);
    /// Four registers, row by row.
    void setConstant(size_t index, const Matrix4& m);
    void setConstant(size_t index, const ColourValue& colour);
    /// count registers of 4 values each.
    void setConstant(size_t index, const float* val, size_t count);
    void setConstant(size_t index, const int* val, size_t count);

    // By array position (physical index); the array grows to hold them.
    void _writeRawConstants(size_t physicalIndex, const float* val, size_t count);
    void _writeRawConstants(size_t physicalIndex, const int* val, size_t count);
    void _writeRawConstant(size_t physicalIndex, const Vector4& vec, size_t count = 4);
    void _writeRawConstant(size_t physicalIndex, Real val) { _writeRawConstants(physicalIndex, &val, 1); }
    void _writeRawConstant(size_t physicalIndex, const Matrix4& m, size_t elementCount = 16);
    void _writeRawConstant(size_t physicalIndex, const ColourValue& colour, size_t count = 4);

    // By name. An unknown name raises InvalidParametersException unless missing names are ignored.
    void setNamedConstant(const String& name, Real val);
    void setNamedConstant(const String& name, int val);
    void setNamedConstant(const String& name, const Vector4& vec);
    void setNamedConstant(const String& name, const Vector3& vec);
    void setNamedConstant(const String& name, const Matrix4& m);
    void setNamedConstant(const String& name, const ColourValue& colour);
    /// count values (not registers).
    void setNamedConstant(const String& name, const float* val, size_t count);
    void setNamedConstant(const String& name, const int* val, size_t count);
    void setIgnoreMissingParams(bool state) { mIgnoreMissingParams = state; }
    /// The definition of a name, or null.
    const GpuConstantDefinition* _findNamedConstantDefinition(const String& name,
                                                             bool throwExceptionIfMissing = false) const;
    const GpuNamedConstants& getConstantDefinitions() const;

    // Automatic constants.
    void setAutoConstant(size_t index, AutoConstantType acType, size_t extraInfo = 0);
    void setNamedAutoConstant(const String& name, AutoConstantType acType, size_t extraInfo = 0);
    void clearAutoConstant(size_t index);
    void clearNamedAutoConstant(const String& name);
    void clearAutoConstants();
    const AutoConstantList& getAutoConstantList() const { return mAutoConstants; }
    bool hasAutoConstants() const { return !mAutoConstants.empty(); }
    /// Writes the automatic constants whose variability meets the mask.
    void _updateAutoParams(const AutoParamDataSource* source, uint16 variabilityMask);

    // The pass-iteration constant.
    bool hasPassIterationNumber() const { return mActivePassIterationIndex != GPU_INDEX_NONE; }
    /// Physical index of the pass-iteration constant, GPU_INDEX_NONE without one.
    size_t getPassIterationNumberIndex() const { return mActivePassIterationIndex; }
    void incPassIterationNumber();
    /// Sets the iteration (before the first draw of a pass, or to restart the count).
    void setPassIterationNumber(size_t iteration);

    // Shared parameter sets, copied in by _copySharedParams.
    void addSharedParameters(GpuSharedParametersPtr sharedParams);
    void removeSharedParameters(const String& sharedParamsName);
    void removeAllSharedParameters() { mSharedParamSets.clear(); }
    bool isUsingSharedParameters(const String& sharedParamsName) const;
    /// Copies the values of the shared sets in (nothing to do without any, the common case).
    void _copySharedParams()
    {
        if (!mSharedParamSets.empty())
            copySharedParamsImpl();
    }
    /// Whether _copySharedParams has anything to copy.
    bool _hasSharedParameters() const { return !mSharedParamSets.empty(); }

    /// Array positions to registers; GPU_INDEX_NONE when no register maps there.
    size_t getFloatLogicalIndexForPhysicalIndex(size_t physicalIndex) const;
    size_t getIntLogicalIndexForPhysicalIndex(size_t physicalIndex) const;
    /** The array position of a register, mapping it (and growing the array) on first use
        with room for requestedSize values; a later, larger request moves it to the end. */
    size_t _getFloatConstantPhysicalIndex(size_t logicalIndex, size_t requestedSize, uint16 variability);
    size_t _getIntConstantPhysicalIndex(size_t logicalIndex, size_t requestedSize, uint16 variability);

    const FloatConstantList& getFloatConstantList() const { return mFloatConstants; }
    const IntConstantList& getIntConstantList() const { return mIntConstants; }
    float* getFloatPointer(size_t pos) { return &mFloatConstants[pos]; }
    const float* getFloatPointer(size_t pos) const { return &mFloatConstants[pos]; }
    int* getIntPointer(size_t pos) { return &mIntConstants[pos]; }
    const int* getIntPointer(size_t pos) const { return &mIntConstants[pos]; }
    const GpuLogicalBufferStructPtr& getFloatLogicalBufferStruct() const { return mFloatLogicalToPhysical; }
    const GpuLogicalBufferStructPtr& getIntLogicalBufferStruct() const { return mIntLogicalToPhysical; }

    /// The kinds of variability among the constants set so far.
    uint16 getCombinedVariability() const { return mCombinedVariability; }
    void setTransposeMatrices(bool transpose) { mTransposeMatrices = transpose; }
    bool getTransposeMatrices() const { return mTransposeMatrices; }

    /// Copies values and automatic constants, not the maps (the source's are shared).
    void copyConstantsFrom(const GpuProgramParameters& source);

private:
    size_t physicalIndexFor(GpuLogicalBufferStruct& map, std::vector<float>* floats, std::vector<int>* ints,
                            size_t logicalIndex, size_t requestedSize, uint16 variability);
    size_t logicalIndexFor(const GpuLogicalBufferStructPtr& map, size_t physicalIndex) const;
    void setRawAutoConstant(size_t physicalIndex, AutoConstantType acType, size_t extraInfo, uint16 variability,
                            size_t elementSize);
    void requireLogicalMap(const GpuLogicalBufferStructPtr& map) const;
    void copySharedParamsImpl();
    void noteVariability(uint16 v) { mCombinedVariability |= v; }

    FloatConstantList mFloatConstants;
    IntConstantList mIntConstants;
    GpuLogicalBufferStructPtr mFloatLogicalToPhysical;
    GpuLogicalBufferStructPtr mIntLogicalToPhysical;
    GpuNamedConstantsPtr mNamedConstants;
    AutoConstantList mAutoConstants;
    uint16 mCombinedVariability;
    bool mTransposeMatrices;
    bool mIgnoreMissingParams;
    size_t mActivePassIterationIndex;
    std::vector<GpuSharedParametersUsage> mSharedParamSets;
};
typedef std::shared_ptr<GpuProgramParameters> GpuProgramParametersSharedPtr;

}

#endif
