/*
 * Stores the values GPU programs read, in one flat float array and one flat int array per
 * parameter set, and maps constants to positions in them. A constant is reached by logical
 * register, through a map that grows on demand, or by name, through definitions given to
 * _setNamedConstants; both routes end in _writeRawConstants. Automatic constants are entries keyed
 * by physical index, which _updateAutoParams refills when their variability matches a mask. Shared
 * sets have their own arrays, copied into a target through a cached list that is rebuilt when the
 * shared layout or the target's definitions object changes.
 */
#include "VeskGpuProgramParams.h"

#include "VeskException.h"
#include "VeskStringConverter.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Vesk {

// Draws from one counter shared by all callers, so two layouts do not get the same number.
// Counting starts at 1, which leaves 0 free as a value that no early call returns.
unsigned long GpuLogicalBufferStruct::nextVersion()
{
    // Programs may be made on a loading thread.
    static std::atomic<unsigned long> next{1};
    // Relaxed order is enough because callers need distinct numbers, not any ordering of other
    // memory between threads.
    return next.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Definitions

size_t GpuConstantDefinition::getElementSize(GpuConstantType ctype, bool padToMultiplesOf4)
{
    // Padding rounds each register up to four values. A 3x3 matrix takes three registers, so 12
    // values padded but 9 packed; a single float takes 4 padded but 1 packed. Sizes count array
    // values, not bytes.
    if (padToMultiplesOf4)
    {
        switch (ctype)
        {
        case GCT_FLOAT1: case GCT_FLOAT2: case GCT_FLOAT3: case GCT_FLOAT4:
        case GCT_INT1: case GCT_INT2: case GCT_INT3: case GCT_INT4:
        case GCT_SAMPLER1D: case GCT_SAMPLER2D: case GCT_SAMPLER3D: case GCT_SAMPLERCUBE:
        case GCT_SAMPLER1DSHADOW: case GCT_SAMPLER2DSHADOW:
            return 4;
        case GCT_MATRIX_2X2: case GCT_MATRIX_2X3: case GCT_MATRIX_2X4:
            return 8;  // two registers
        case GCT_MATRIX_3X2: case GCT_MATRIX_3X3: case GCT_MATRIX_3X4:
            return 12;
        case GCT_MATRIX_4X2: case GCT_MATRIX_4X3: case GCT_MATRIX_4X4:
            return 16;
        default:
            return 4;
        }
    }
    switch (ctype)
    {
    case GCT_FLOAT1: case GCT_INT1:
    case GCT_SAMPLER1D: case GCT_SAMPLER2D: case GCT_SAMPLER3D: case GCT_SAMPLERCUBE:
    case GCT_SAMPLER1DSHADOW: case GCT_SAMPLER2DSHADOW:
        return 1;
    case GCT_FLOAT2: case GCT_INT2: return 2;
    case GCT_FLOAT3: case GCT_INT3: return 3;
    case GCT_FLOAT4: case GCT_INT4: return 4;
    case GCT_MATRIX_2X2: return 4;
    case GCT_MATRIX_2X3: case GCT_MATRIX_3X2: return 6;
    case GCT_MATRIX_2X4: case GCT_MATRIX_4X2: return 8;
    case GCT_MATRIX_3X3: return 9;
    case GCT_MATRIX_3X4: case GCT_MATRIX_4X3: return 12;
    case GCT_MATRIX_4X4: return 16;
    // Types not listed above count as four values, in the packed table as in the padded one.
    default: return 4;
    }
}

namespace {
// One switch for the whole program. It is read when array entries are generated, so changing it
// does not add or remove entries that are already in a map.
bool gGenerateAllArrayEntries = false;
}

// Adds a name for single elements of an array constant, so that a caller can set one element
// without touching the rest. For "weights" with arraySize 3, elementSize 4 and physicalIndex 8,
// the map gains "weights[0]" at 8, "weights[1]" at 12 and "weights[2]" at 16. The plain name is
// not added here.
void GpuNamedConstants::generateConstantDefinitionArrayEntries(const String& paramName,
                                                                const GpuConstantDefinition& baseDef)
{
    GpuConstantDefinition arrayDef = baseDef;
    // Each entry stands for one element. This also limits a named write to that element, since
    // setNamedConstant cuts its count to elementSize times arraySize.
    arrayDef.arraySize = 1;
    // Large arrays would flood the map; their first element still answers to "[0]".
    const size_t entries = (baseDef.arraySize <= 16 || gGenerateAllArrayEntries) ? baseDef.arraySize : 1;
    for (size_t i = 0; i < entries; ++i)
    {
        // insert leaves an entry that already has this name untouched.
        map.insert(GpuConstantDefinitionMap::value_type(
            paramName + "[" + StringConverter::toString(static_cast<unsigned long>(i)) + "]", arrayDef));
        // Moves on by one element in array values. Because elementSize comes from the base
        // definition, padded and packed layouts both step correctly.
        arrayDef.physicalIndex += arrayDef.elementSize;
    }
}

void GpuNamedConstants::setGenerateAllConstantDefinitionArrayEntries(bool generateAll)
{
    gGenerateAllArrayEntries = generateAll;
}

bool GpuNamedConstants::getGenerateAllConstantDefinitionArrayEntries() { return gGenerateAllArrayEntries; }

// ---------------------------------------------------------------------------
// Shared parameters

GpuSharedParameters::GpuSharedParameters(const String& name) : mName(name), mVersion(0) {}

// Appends a constant to the end of the float or int array and records where it starts. In an empty
// set, a GCT_FLOAT3 with arraySize 2 takes 3 * 2 = 6 values at index 0, and the next float
// constant starts at 6. Both checks come before any change, so a rejected call leaves the set as
// it was.
void GpuSharedParameters::addConstantDefinition(const String& name, GpuConstantType constType, size_t arraySize)
{
    if (mNamedConstants.map.count(name))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Constant entry with name '" + name + "' already exists. ",
                    "GpuSharedParameters::addConstantDefinition");
    if (constType == GCT_UNKNOWN || arraySize == 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Constant entry '" + name + "' needs a type and a size",
                    "GpuSharedParameters::addConstantDefinition");
    GpuConstantDefinition def;
    def.constType = constType;
    def.arraySize = arraySize;
    // Shared data is stored packed, so a GCT_FLOAT3 takes three values here even if a program pads
    // it to four.
    def.elementSize = GpuConstantDefinition::getElementSize(constType, false);
    def.variability = GPV_GLOBAL;
    const size_t count = def.elementSize * arraySize;
    if (def.isFloat())
    {
        // The old array size is the first free position, so it has to be read before the resize.
        def.physicalIndex = mFloatConstants.size();
        mFloatConstants.resize(mFloatConstants.size() + count);
        mNamedConstants.floatBufferSize = mFloatConstants.size();
    }
    else
    {
        def.physicalIndex = mIntConstants.size();
        mIntConstants.resize(mIntConstants.size() + count);
        mNamedConstants.intBufferSize = mIntConstants.size();
    }
    mNamedConstants.map[name] = def;
    // Tells every usage of this set that its cached copy list is out of date. The resize may also
    // have moved the storage, so pointers into the arrays taken earlier must not be kept.
    ++mVersion;
}

// Deletes the constant, moves later ones of the same kind down and shortens the array. With float
// constants at 0 (4 values), 4 (8 values) and 12, removing the middle one moves the last to 4. An
// unknown name changes nothing, not even the version.
void GpuSharedParameters::removeConstantDefinition(const String& name)
{
    auto it = mNamedConstants.map.find(name);
    if (it == mNamedConstants.map.end())
        return;
    // A copy is needed because the erase below destroys the map entry, while its index and size
    // are still used afterwards.
    const GpuConstantDefinition removed = it->second;
    const size_t count = removed.elementSize * removed.arraySize;
    mNamedConstants.map.erase(it);
    // Close the gap so the arrays hold only what is defined.
    for (auto& kv : mNamedConstants.map)
        if (kv.second.isFloat() == removed.isFloat() && kv.second.physicalIndex > removed.physicalIndex)
            kv.second.physicalIndex -= count;
    if (removed.isFloat())
    {
        mFloatConstants.erase(mFloatConstants.begin() + removed.physicalIndex,
                              mFloatConstants.begin() + removed.physicalIndex + count);
        mNamedConstants.floatBufferSize = mFloatConstants.size();
    }
    else
    {
        mIntConstants.erase(mIntConstants.begin() + removed.physicalIndex,
                            mIntConstants.begin() + removed.physicalIndex + count);
        mNamedConstants.intBufferSize = mIntConstants.size();
    }
    // The positions have shifted, so copy lists built from the old ones would read the wrong
    // values.
    ++mVersion;
}

const GpuConstantDefinition* GpuSharedParameters::findConstantDefinition(const String& name) const
{
    auto it = mNamedConstants.map.find(name);
    return it == mNamedConstants.map.end() ? 0 : &it->second;
}

// Writes the start of the constant: surplus input is cut off, and with too little input the
// remaining values stay as they were. The version is not raised, because it tracks the layout;
// values are read afresh on each copy to a target.
void GpuSharedParameters::setNamedConstant(const String& name, const float* val, size_t count)
{
    const GpuConstantDefinition* def = findConstantDefinition(name);
    if (!def || !def->isFloat())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "No float constant named " + name + " in shared parameters " + mName,
                    "GpuSharedParameters::setNamedConstant");
    count = std::min(count, def->elementSize * def->arraySize);
    std::copy(val, val + count, mFloatConstants.begin() + def->physicalIndex);
}

void GpuSharedParameters::setNamedConstant(const String& name, const int* val, size_t count)
{
    const GpuConstantDefinition* def = findConstantDefinition(name);
    // Int and float constants are indexed separately, so a float definition's physicalIndex would
    // point at an unrelated place in the int array.
    if (!def || def->isFloat())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "No int constant named " + name + " in shared parameters " + mName,
                    "GpuSharedParameters::setNamedConstant");
    count = std::min(count, def->elementSize * def->arraySize);
    std::copy(val, val + count, mIntConstants.begin() + def->physicalIndex);
}

GpuSharedParametersUsage::GpuSharedParametersUsage(GpuSharedParametersPtr sharedParams)
    : mSharedParams(sharedParams), mCopyDataVersion(0), mCopyDataTarget(0)
{
}

// Matches shared constants to the target's by name and stores the position pairs, so that later
// copies need no string lookups. A name the target lacks, or holds as the other kind, is passed
// over without an error, so a program may use just part of a shared set.
void GpuSharedParametersUsage::initCopyData(GpuProgramParameters& target)
{
    mCopyDataList.clear();
    const GpuNamedConstants& dest = target.getConstantDefinitions();
    for (const auto& kv : mSharedParams->getConstantDefinitions().map)
    {
        auto it = dest.map.find(kv.first);
        if (it == dest.map.end() || it->second.isFloat() != kv.second.isFloat())
            continue;
        // Only as many values as both sides hold.
        const size_t count = std::min(kv.second.elementSize * kv.second.arraySize,
                                      it->second.elementSize * it->second.arraySize);
        // Positions are stored as indexes, not pointers, because either array can be reallocated
        // when it grows.
        mCopyDataList.push_back({kv.second.physicalIndex, it->second.physicalIndex, count, kv.second.isFloat()});
    }
    // Both values are recorded together: the version covers changes to the source layout, and the
    // address covers a target with other definitions.
    mCopyDataVersion = mSharedParams->getVersion();
    mCopyDataTarget = &dest;
}

void GpuSharedParametersUsage::_copySharedParamsToTargetParams(GpuProgramParameters& target)
{
    // A new usage has a null target, so its first copy builds the list even while the shared set's
    // version is still 0. The address test matters because copyConstantsFrom copies usages, cached
    // lists included, into sets that may have different definitions.
    if (mCopyDataVersion != mSharedParams->getVersion() || mCopyDataTarget != &target.getConstantDefinitions() ||
        mCopyDataTarget == 0)
        initCopyData(target);
    // Runs on each call, whether or not the list was rebuilt, so value changes in the shared set
    // reach the target at the next copy.
    for (const CopyDataEntry& e : mCopyDataList)
    {
        if (e.isFloat)
            target._writeRawConstants(e.dstPhysicalIndex, mSharedParams->getFloatPointer(e.srcPhysicalIndex), e.count);
        else
            target._writeRawConstants(e.dstPhysicalIndex, mSharedParams->getIntPointer(e.srcPhysicalIndex), e.count);
    }
}

// ---------------------------------------------------------------------------
// Automatic values

AutoParamDataSource::AutoParamDataSource() : mCameraPosition(0, 0, 0), mTime(0) {}

// Takes the world-space camera position through the inverse world matrix, so shaders can work with
// it alongside untransformed vertices. The w of 1 marks a position.
Vector4 AutoParamDataSource::getCameraPositionObjectSpace() const
{
    Vector3 p = getInverseWorldMatrix() * mCameraPosition;
    return Vector4(p.x, p.y, p.z, 1);
}

// Gives a position with w = 1 for lights that have one, and a direction with w = 0 for directional
// lights, so a shader can tell them apart by w.
Vector4 AutoParamDataSource::getLightPositionObjectSpace(size_t index) const
{
    // A program may ask for more lights than are active. An empty slot gives the object's origin
    // here and black in getLightDiffuseColour, so callers need no check of their own.
    if (index >= mLights.size() || !mLights[index])
        return Vector4(0, 0, 0, 1);
    const Light* l = mLights[index];
    const Matrix4 inv = getInverseWorldMatrix();
    if (l->getType() == Light::LT_DIRECTIONAL)
    {
        // Towards the light, rotated only.
        Vector3 d = l->getDerivedDirection();
        // With w = 0 the matrix's translation drops out. For an identity world matrix, a light
        // shining along (0, -1, 0) gives (0, 1, 0, 0).
        Vector4 r = inv * Vector4(-d.x, -d.y, -d.z, 0);
        return Vector4(r.x, r.y, r.z, 0);
    }
    Vector3 p = inv * l->getDerivedPosition();
    return Vector4(p.x, p.y, p.z, 1);
}

ColourValue AutoParamDataSource::getLightDiffuseColour(size_t index) const
{
    if (index >= mLights.size() || !mLights[index])
        return ColourValue::Black;
    return mLights[index]->getDiffuseColour();
}

// ---------------------------------------------------------------------------
// Parameters

namespace {

// One row per automatic type: its enum value, its name, how many floats it fills and the events
// that make it stale. getAutoConstantDefinition uses the enum value as the row number, so rows
// must follow the enum's order. A light position in object space carries two flags because it
// changes with the object as well as with the lights.
const GpuProgramParameters::AutoConstantDefinition kAutoConstants[] = {
    {GpuProgramParameters::ACT_WORLD_MATRIX, "world_matrix", 16, GPV_PER_OBJECT},
    {GpuProgramParameters::ACT_INVERSE_WORLD_MATRIX, "inverse_world_matrix", 16, GPV_PER_OBJECT},
    {GpuProgramParameters::ACT_VIEW_MATRIX, "view_matrix", 16, GPV_GLOBAL},
    {GpuProgramParameters::ACT_PROJECTION_MATRIX, "projection_matrix", 16, GPV_GLOBAL},
    {GpuProgramParameters::ACT_WORLDVIEW_MATRIX, "worldview_matrix", 16, GPV_PER_OBJECT},
    {GpuProgramParameters::ACT_VIEWPROJ_MATRIX, "viewproj_matrix", 16, GPV_GLOBAL},
    {GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX, "worldviewproj_matrix", 16, GPV_PER_OBJECT},
    {GpuProgramParameters::ACT_LIGHT_POSITION_OBJECT_SPACE, "light_position_object_space", 4,
     GPV_PER_OBJECT | GPV_LIGHTS},
    {GpuProgramParameters::ACT_LIGHT_DIFFUSE_COLOUR, "light_diffuse_colour", 4, GPV_LIGHTS},
    {GpuProgramParameters::ACT_CAMERA_POSITION_OBJECT_SPACE, "camera_position_object_space", 4, GPV_PER_OBJECT},
    {GpuProgramParameters::ACT_TIME, "time", 1, GPV_GLOBAL},
    {GpuProgramParameters::ACT_PASS_ITERATION_NUMBER, "pass_iteration_number", 1, GPV_PASS_ITERATION_NUMBER},
};
// Compares the number of rows with the last enum value. It does not compare the order of the rows,
// which has to be kept by hand when a type is added.
static_assert(sizeof(kAutoConstants) / sizeof(kAutoConstants[0]) ==
                  GpuProgramParameters::ACT_PASS_ITERATION_NUMBER + 1,
              "one definition per automatic constant type, in enum order");

}

const GpuProgramParameters::AutoConstantDefinition* GpuProgramParameters::getAutoConstantDefinition(
    AutoConstantType acType)
{
    // The unsigned cast turns a negative value into a huge one, so a single comparison rejects
    // values on both sides of the table. Rejected values give null.
    const size_t i = static_cast<size_t>(acType);
    return i < sizeof(kAutoConstants) / sizeof(kAutoConstants[0]) ? &kAutoConstants[i] : 0;
}

const GpuProgramParameters::AutoConstantDefinition* GpuProgramParameters::getAutoConstantDefinition(
    const String& name)
{
    for (const AutoConstantDefinition& d : kAutoConstants)
        if (d.name == name)
            return &d;
    return 0;
}

GpuProgramParameters::GpuProgramParameters()
    : mCombinedVariability(GPV_GLOBAL), mTransposeMatrices(false), mIgnoreMissingParams(false),
      mActivePassIterationIndex(GPU_INDEX_NONE)
{
}

// Attaches the register maps and enlarges the arrays to cover what is already mapped. Arrays are
// not shrunk, so existing values stay in place. A null map is accepted, but register access of
// that kind then raises an exception.
void GpuProgramParameters::_setLogicalIndexes(const GpuLogicalBufferStructPtr& floatIndexMap,
                                              const GpuLogicalBufferStructPtr& intIndexMap)
{
    mFloatLogicalToPhysical = floatIndexMap;
    mIntLogicalToPhysical = intIndexMap;
    if (floatIndexMap && mFloatConstants.size() < floatIndexMap->bufferSize)
        mFloatConstants.resize(floatIndexMap->bufferSize);
    if (intIndexMap && mIntConstants.size() < intIndexMap->bufferSize)
        mIntConstants.resize(intIndexMap->bufferSize);
}

// Attaches the definitions that the named setters look up. The arrays grow to the sizes these
// state, and new slots start at zero.
void GpuProgramParameters::_setNamedConstants(const GpuNamedConstantsPtr& namedConstants)
{
    mNamedConstants = namedConstants;
    if (!namedConstants)
        return;
    if (mFloatConstants.size() < namedConstants->floatBufferSize)
        mFloatConstants.resize(namedConstants->floatBufferSize);
    if (mIntConstants.size() < namedConstants->intBufferSize)
        mIntConstants.resize(namedConstants->intBufferSize);
}

// The index getters call this before they dereference their map, so a set without registers gives
// a clear error and not a null access.
void GpuProgramParameters::requireLogicalMap(const GpuLogicalBufferStructPtr& map) const
{
    if (!map)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "This is not a low-level parameter parameter object",
                    "GpuProgramParameters::_getConstantPhysicalIndex");
}

// Finds the array position of a logical register, mapping or enlarging it if needed. Callers pass
// one of floats and ints and leave the other null, which selects the array to resize. A result
// other than GPU_INDEX_NONE has room for at least requestedSize values in that array.
size_t GpuProgramParameters::physicalIndexFor(GpuLogicalBufferStruct& map, std::vector<float>* floats,
                                              std::vector<int>* ints, size_t logicalIndex, size_t requestedSize,
                                              uint16 variability)
{
    // Another parameter set that shares this map may have extended it, which leaves this set's
    // array too short. That is why the array is brought up to size even when the register was
    // mapped before.
    auto grow = [&](size_t to) {
        if (floats && floats->size() < to)
            floats->resize(to);
        if (ints && ints->size() < to)
            ints->resize(to);
    };
    auto it = map.map.find(logicalIndex);
    if (it == map.map.end())
    {
        // A size of 0 asks about a register without creating it.
        if (requestedSize == 0)
            return GPU_INDEX_NONE;
        // New registers go after everything any parameter set of the program mapped.
        const size_t physicalIndex = map.bufferSize;
        map.map[logicalIndex] = GpuLogicalIndexUse(physicalIndex, requestedSize, variability);
        map.bufferSize += requestedSize;
        // Signals a change of layout or variability. It is called only on the paths that alter the
        // map, so repeated writes to a mapped register do not signal anything.
        map.changed();
        grow(map.bufferSize);
        return physicalIndex;
    }
    GpuLogicalIndexUse& use = it->second;
    if (use.variability != variability)
    {
        use.variability = variability;
        map.changed();
    }
    // A smaller request keeps the larger reserved size. Setting one vector where a matrix was
    // mapped leaves the register's 16 values reserved.
    if (use.currentSize >= requestedSize)
    {
        grow(use.physicalIndex + use.currentSize);
        return use.physicalIndex;
    }
    // A larger use of a mapped register: move it to the end, keeping its values, so no
    // other register's position changes.
    const size_t oldIndex = use.physicalIndex;
    const size_t oldSize = use.currentSize;
    // With bufferSize 12 and a register of 4 values at 4, a request for 16 moves it to 12 and
    // raises bufferSize to 28. The old slots 4 to 7 stay in the array but are no longer mapped.
    const size_t newIndex = map.bufferSize;
    map.bufferSize += requestedSize;
    // Must come before the copies, because resizing can move the storage and the destination range
    // has to exist.
    grow(map.bufferSize);
    if (floats)
        std::copy(floats->begin() + oldIndex, floats->begin() + oldIndex + oldSize, floats->begin() + newIndex);
    if (ints)
        std::copy(ints->begin() + oldIndex, ints->begin() + oldIndex + oldSize, ints->begin() + newIndex);
    use.physicalIndex = newIndex;
    use.currentSize = requestedSize;
    map.changed();
    // Automatic entries and the pass iteration index refer to float positions, so they follow a
    // move in the float array. The same number in the int array means something unrelated, so int
    // moves leave them alone.
    if (floats)
    {
        for (AutoConstantEntry& e : mAutoConstants)
            if (e.physicalIndex == oldIndex)
                e.physicalIndex = newIndex;
        if (mActivePassIterationIndex == oldIndex)
            mActivePassIterationIndex = newIndex;
    }
    return newIndex;
}

size_t GpuProgramParameters::_getFloatConstantPhysicalIndex(size_t logicalIndex, size_t requestedSize,
                                                            uint16 variability)
{
    requireLogicalMap(mFloatLogicalToPhysical);
    return physicalIndexFor(*mFloatLogicalToPhysical, &mFloatConstants, 0, logicalIndex, requestedSize, variability);
}

size_t GpuProgramParameters::_getIntConstantPhysicalIndex(size_t logicalIndex, size_t requestedSize,
                                                          uint16 variability)
{
    requireLogicalMap(mIntLogicalToPhysical);
    return physicalIndexFor(*mIntLogicalToPhysical, 0, &mIntConstants, logicalIndex, requestedSize, variability);
}

// A linear search for the register that starts exactly at physicalIndex. For a matrix mapped at 8,
// asking for 8 finds it, but asking for 12, inside the matrix, does not.
size_t GpuProgramParameters::logicalIndexFor(const GpuLogicalBufferStructPtr& map, size_t physicalIndex) const
{
    if (!map)
        return GPU_INDEX_NONE;
    for (const auto& kv : map->map)
        if (kv.second.physicalIndex == physicalIndex)
            return kv.first;
    return GPU_INDEX_NONE;
}

size_t GpuProgramParameters::getFloatLogicalIndexForPhysicalIndex(size_t physicalIndex) const
{
    return logicalIndexFor(mFloatLogicalToPhysical, physicalIndex);
}

size_t GpuProgramParameters::getIntLogicalIndexForPhysicalIndex(size_t physicalIndex) const
{
    return logicalIndexFor(mIntLogicalToPhysical, physicalIndex);
}

void GpuProgramParameters::setConstant(size_t index, const Vector4& vec) { setConstant(index, &vec.x, 1); }

// Registers are written whole, so the other three components become 0.
void GpuProgramParameters::setConstant(size_t index, Real val) { setConstant(index, Vector4(val, 0, 0, 0)); }

void GpuProgramParameters::setConstant(size_t index, const Vector3& vec)
{
    // The fourth component becomes 1, as for a position. The named Vector3 setter differs: it
    // writes three values and leaves any fourth untouched.
    setConstant(index, Vector4(vec.x, vec.y, vec.z, 1));
}

void GpuProgramParameters::setConstant(size_t index, const Matrix4& m)
{
    // Transposes here because the raw float overload copies values in memory order. The temporary
    // has to outlive the call, since its address is passed on.
    if (mTransposeMatrices)
    {
        Matrix4 t = m.transpose();
        setConstant(index, &t[0][0], 4);
    }
    else
        setConstant(index, &m[0][0], 4);
}

void GpuProgramParameters::setConstant(size_t index, const ColourValue& colour)
{
    setConstant(index, Vector4(colour.r, colour.g, colour.b, colour.a));
}

// count is in registers of four values, so val must supply count * 4 floats: a matrix passes 4 and
// gives 16. The write goes through the register map, which creates or enlarges the mapping as
// needed.
void GpuProgramParameters::setConstant(size_t index, const float* val, size_t count)
{
    const size_t physicalIndex = _getFloatConstantPhysicalIndex(index, count * 4, GPV_GLOBAL);
    _writeRawConstants(physicalIndex, val, count * 4);
}

void GpuProgramParameters::setConstant(size_t index, const int* val, size_t count)
{
    const size_t physicalIndex = _getIntConstantPhysicalIndex(index, count * 4, GPV_GLOBAL);
    _writeRawConstants(physicalIndex, val, count * 4);
}

// The common end of the float setters. It takes a position and a count in single values, ignores
// GPU_INDEX_NONE and empty writes, and enlarges the array if the range runs past its end. It does
// not know where constants end, so callers must limit count themselves.
void GpuProgramParameters::_writeRawConstants(size_t physicalIndex, const float* val, size_t count)
{
    if (physicalIndex == GPU_INDEX_NONE || count == 0)
        return;
    if (mFloatConstants.size() < physicalIndex + count)
        mFloatConstants.resize(physicalIndex + count);
    std::copy(val, val + count, mFloatConstants.begin() + physicalIndex);
}

void GpuProgramParameters::_writeRawConstants(size_t physicalIndex, const int* val, size_t count)
{
    if (physicalIndex == GPU_INDEX_NONE || count == 0)
        return;
    if (mIntConstants.size() < physicalIndex + count)
        mIntConstants.resize(physicalIndex + count);
    std::copy(val, val + count, mIntConstants.begin() + physicalIndex);
}

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, const Vector4& vec, size_t count)
{
    // The vector has four values to read, so a larger count is cut to 4. A smaller one writes just
    // the leading components.
    _writeRawConstants(physicalIndex, &vec.x, std::min<size_t>(count, 4));
}

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, const Matrix4& m, size_t elementCount)
{
    // elementCount can be below 16 for a constant with fewer values. With 12, the first three rows
    // of the matrix, after any transpose, are written.
    const Matrix4 t = mTransposeMatrices ? m.transpose() : m;
    _writeRawConstants(physicalIndex, &t[0][0], std::min<size_t>(elementCount, 16));
}

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, const ColourValue& colour, size_t count)
{
    const float v[4] = {colour.r, colour.g, colour.b, colour.a};
    _writeRawConstants(physicalIndex, v, std::min<size_t>(count, 4));
}

const GpuNamedConstants& GpuProgramParameters::getConstantDefinitions() const
{
    // A set without names shares this one empty object, so callers get a valid reference and find
    // no constants. Being static, it also has a stable address for GpuSharedParametersUsage to
    // compare.
    static const GpuNamedConstants empty;
    return mNamedConstants ? *mNamedConstants : empty;
}

// Returns a pointer into the definitions' map, not a copy, so it is valid while that map and its
// entry exist. Missing definitions and an unknown name are treated alike: an exception if asked
// for, otherwise null.
const GpuConstantDefinition* GpuProgramParameters::_findNamedConstantDefinition(const String& name,
                                                                               bool throwExceptionIfMissing) const
{
    if (!mNamedConstants)
    {
        if (throwExceptionIfMissing)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Named constants have not been initialised, perhaps a compile error.",
                        "GpuProgramParameters::_findNamedConstantDefinition");
        return 0;
    }
    auto it = mNamedConstants->map.find(name);
    if (it == mNamedConstants->map.end())
    {
        if (throwExceptionIfMissing)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Parameter called " + name + " does not exist. ",
                        "GpuProgramParameters::_findNamedConstantDefinition");
        return 0;
    }
    return &it->second;
}

void GpuProgramParameters::setNamedConstant(const String& name, const float* val, size_t count)
{
    // mIgnoreMissingParams turns an unknown name into a silent no-op. A constant of the wrong kind
    // still raises an exception below.
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!def)
        return;
    if (!def->isFloat())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Parameter called " + name + " does not take float values",
                    "GpuProgramParameters::setNamedConstant");
    // Never beyond the constant: the rest of the array belongs to other constants.
    _writeRawConstants(def->physicalIndex, val, std::min(count, def->elementSize * def->arraySize));
}

void GpuProgramParameters::setNamedConstant(const String& name, const int* val, size_t count)
{
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!def)
        return;
    if (def->isFloat())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Parameter called " + name + " does not take int values",
                    "GpuProgramParameters::setNamedConstant");
    // count is in single ints here, not in registers of four as in setConstant.
    _writeRawConstants(def->physicalIndex, val, std::min(count, def->elementSize * def->arraySize));
}

void GpuProgramParameters::setNamedConstant(const String& name, Real val) { setNamedConstant(name, &val, 1); }

void GpuProgramParameters::setNamedConstant(const String& name, int val) { setNamedConstant(name, &val, 1); }

void GpuProgramParameters::setNamedConstant(const String& name, const Vector4& vec)
{
    setNamedConstant(name, &vec.x, 4);
}

void GpuProgramParameters::setNamedConstant(const String& name, const Vector3& vec)
{
    setNamedConstant(name, &vec.x, 3);
}

void GpuProgramParameters::setNamedConstant(const String& name, const Matrix4& m)
{
    const Matrix4 t = mTransposeMatrices ? m.transpose() : m;
    // All 16 values are offered, and the float overload cuts them to the constant's size, so a
    // constant with 12 values takes the first 12.
    setNamedConstant(name, &t[0][0], 16);
}

void GpuProgramParameters::setNamedConstant(const String& name, const ColourValue& colour)
{
    const float v[4] = {colour.r, colour.g, colour.b, colour.a};
    setNamedConstant(name, v, 4);
}

// Records that a float position is filled automatically. There is at most one entry per position:
// binding a position again replaces its entry, so two sources do not write to the same place in
// turn.
void GpuProgramParameters::setRawAutoConstant(size_t physicalIndex, AutoConstantType acType, size_t extraInfo,
                                              uint16 variability, size_t elementSize)
{
    const AutoConstantEntry entry{acType, physicalIndex, extraInfo, variability, elementSize};
    auto it = std::find_if(mAutoConstants.begin(), mAutoConstants.end(),
                           [&](const AutoConstantEntry& e) { return e.physicalIndex == physicalIndex; });
    if (it != mAutoConstants.end())
        *it = entry;
    else
        mAutoConstants.push_back(entry);
    noteVariability(variability);
    // Keeps the pass iteration index in step with the entries. If the position is rebound to
    // another type, the index is dropped, or incPassIterationNumber would add 1 to an unrelated
    // value.
    if (acType == ACT_PASS_ITERATION_NUMBER)
        mActivePassIterationIndex = physicalIndex;
    else if (mActivePassIterationIndex == physicalIndex)
        mActivePassIterationIndex = GPU_INDEX_NONE;
}

void GpuProgramParameters::setAutoConstant(size_t index, AutoConstantType acType, size_t extraInfo)
{
    const AutoConstantDefinition* def = getAutoConstantDefinition(acType);
    if (!def)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Unknown automatic constant type", "GpuProgramParameters::setAutoConstant");
    // Whole registers: a matrix takes four, anything else one.
    const size_t size = def->elementCount > 4 ? def->elementCount : 4;
    const size_t physicalIndex = _getFloatConstantPhysicalIndex(index, size, def->variability);
    setRawAutoConstant(physicalIndex, acType, extraInfo, def->variability, size);
}

void GpuProgramParameters::setNamedAutoConstant(const String& name, AutoConstantType acType, size_t extraInfo)
{
    const AutoConstantDefinition* def = getAutoConstantDefinition(acType);
    if (!def)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Unknown automatic constant type",
                    "GpuProgramParameters::setNamedAutoConstant");
    const GpuConstantDefinition* c = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!c)
        return;
    if (!c->isFloat())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Parameter called " + name + " does not take float values",
                    "GpuProgramParameters::setNamedAutoConstant");
    // The definition is reached through a const pointer, yet its variability can be written. The
    // definitions object belongs to every set that holds the pointer, so the change is seen by
    // them all.
    c->variability = def->variability;
    // The smaller size wins. A 16-value matrix bound to a constant of 12 values is stored with 12,
    // so updates stay within the constant.
    setRawAutoConstant(c->physicalIndex, acType, extraInfo, def->variability,
                       std::min(def->elementCount, c->elementSize * c->arraySize));
}

// Turns the register back into an ordinary one that keeps its last value. The mapping remains, so
// its position does not change. Without a register map, or for an unmapped register, there is
// nothing to undo.
void GpuProgramParameters::clearAutoConstant(size_t index)
{
    if (!mFloatLogicalToPhysical)
        return;
    auto it = mFloatLogicalToPhysical->map.find(index);
    if (it == mFloatLogicalToPhysical->map.end())
        return;
    const size_t physicalIndex = it->second.physicalIndex;
    // Signals a change only if the variability really differs, so clearing an ordinary register
    // does not mark the map as changed.
    if (it->second.variability != GPV_GLOBAL)
    {
        it->second.variability = GPV_GLOBAL;
        mFloatLogicalToPhysical->changed();
    }
    mAutoConstants.erase(std::remove_if(mAutoConstants.begin(), mAutoConstants.end(),
                                        [&](const AutoConstantEntry& e) { return e.physicalIndex == physicalIndex; }),
                         mAutoConstants.end());
    if (mActivePassIterationIndex == physicalIndex)
        mActivePassIterationIndex = GPU_INDEX_NONE;
}

void GpuProgramParameters::clearNamedAutoConstant(const String& name)
{
    const GpuConstantDefinition* c = _findNamedConstantDefinition(name);
    if (!c)
        return;
    // Marks the constant as no longer tied to objects, lights or passes, matching what
    // setNamedAutoConstant set. The values in the array are left as they are.
    c->variability = GPV_GLOBAL;
    const size_t physicalIndex = c->physicalIndex;
    mAutoConstants.erase(std::remove_if(mAutoConstants.begin(), mAutoConstants.end(),
                                        [&](const AutoConstantEntry& e) { return e.physicalIndex == physicalIndex; }),
                         mAutoConstants.end());
    if (mActivePassIterationIndex == physicalIndex)
        mActivePassIterationIndex = GPU_INDEX_NONE;
}

// Forgets the automatic bindings, the pass iteration index and the combined mask together, since
// the last two describe the entries being dropped. Values already written stay in the float array.
void GpuProgramParameters::clearAutoConstants()
{
    mAutoConstants.clear();
    mActivePassIterationIndex = GPU_INDEX_NONE;
    mCombinedVariability = GPV_GLOBAL;
}

// Refreshes the automatic constants affected by the events in mask. An entry is due when it shares
// at least one flag with the mask, so an object-space light position is refreshed by a change of
// object or of lights.
void GpuProgramParameters::_updateAutoParams(const AutoParamDataSource* source, uint16 mask)
{
    // The combined mask lets a set with nothing due return without walking its entries. A null
    // source also leaves the values alone.
    if (!source || !(mask & mCombinedVariability))
        return;
    for (const AutoConstantEntry& e : mAutoConstants)
    {
        if (!(e.variability & mask))
            continue;
        // There is no default case, so a new automatic type needs a case here as well as a table
        // row; otherwise its constant would keep its old value.
        switch (e.paramType)
        {
        case ACT_WORLD_MATRIX: _writeRawConstant(e.physicalIndex, source->getWorldMatrix(), e.elementCount); break;
        case ACT_INVERSE_WORLD_MATRIX:
            _writeRawConstant(e.physicalIndex, source->getInverseWorldMatrix(), e.elementCount);
            break;
        case ACT_VIEW_MATRIX: _writeRawConstant(e.physicalIndex, source->getViewMatrix(), e.elementCount); break;
        case ACT_PROJECTION_MATRIX:
            _writeRawConstant(e.physicalIndex, source->getProjectionMatrix(), e.elementCount);
            break;
        case ACT_WORLDVIEW_MATRIX:
            _writeRawConstant(e.physicalIndex, source->getWorldViewMatrix(), e.elementCount);
            break;
        case ACT_VIEWPROJ_MATRIX:
            _writeRawConstant(e.physicalIndex, source->getViewProjectionMatrix(), e.elementCount);
            break;
        case ACT_WORLDVIEWPROJ_MATRIX:
            _writeRawConstant(e.physicalIndex, source->getWorldViewProjMatrix(), e.elementCount);
            break;
        case ACT_LIGHT_POSITION_OBJECT_SPACE:
            // extraInfo is the light index here. An index past the active lights gets the data
            // source's fallback value.
            _writeRawConstant(e.physicalIndex, source->getLightPositionObjectSpace(e.extraInfo), e.elementCount);
            break;
        case ACT_LIGHT_DIFFUSE_COLOUR:
            _writeRawConstant(e.physicalIndex, source->getLightDiffuseColour(e.extraInfo), e.elementCount);
            break;
        case ACT_CAMERA_POSITION_OBJECT_SPACE:
            _writeRawConstant(e.physicalIndex, source->getCameraPositionObjectSpace(), e.elementCount);
            break;
        case ACT_TIME: _writeRawConstant(e.physicalIndex, source->getTime()); break;
        // Restarts the count at 0. incPassIterationNumber then raises it for each further
        // iteration, and setPassIterationNumber can set it outright.
        case ACT_PASS_ITERATION_NUMBER: _writeRawConstant(e.physicalIndex, 0.0f); break;
        }
    }
}

// Changes the float in place, with no lookup or data source, which keeps repeated passes cheap.
// Without a pass iteration constant it does nothing.
void GpuProgramParameters::incPassIterationNumber()
{
    if (mActivePassIterationIndex != GPU_INDEX_NONE && mActivePassIterationIndex < mFloatConstants.size())
        mFloatConstants[mActivePassIterationIndex] += 1.0f;
}

void GpuProgramParameters::setPassIterationNumber(size_t iteration)
{
    if (mActivePassIterationIndex != GPU_INDEX_NONE)
        _writeRawConstant(mActivePassIterationIndex, static_cast<Real>(iteration));
}

// Sets are told apart by name. A null pointer or a name already in use is ignored, so adding the
// same set twice does not copy it twice.
void GpuProgramParameters::addSharedParameters(GpuSharedParametersPtr sharedParams)
{
    if (!sharedParams || isUsingSharedParameters(sharedParams->getName()))
        return;
    mSharedParamSets.push_back(GpuSharedParametersUsage(sharedParams));
}

// Stops further copying from the set. Values it has already written to this object's arrays
// remain.
void GpuProgramParameters::removeSharedParameters(const String& sharedParamsName)
{
    mSharedParamSets.erase(std::remove_if(mSharedParamSets.begin(), mSharedParamSets.end(),
                                          [&](const GpuSharedParametersUsage& u) { return u.getName() == sharedParamsName; }),
                           mSharedParamSets.end());
}

bool GpuProgramParameters::isUsingSharedParameters(const String& sharedParamsName) const
{
    for (const GpuSharedParametersUsage& u : mSharedParamSets)
        if (u.getName() == sharedParamsName)
            return true;
    return false;
}

// Copies in the order the sets were added, so if two sets define the same name, the later one's
// value stands.
void GpuProgramParameters::copySharedParamsImpl()
{
    for (GpuSharedParametersUsage& u : mSharedParamSets)
        u._copySharedParamsToTargetParams(*this);
}

// Takes over the source's values, automatic entries and shared sets. Positions are copied
// unchanged and not translated between layouts, so both objects need the same arrangement of
// constants for the values to land correctly.
void GpuProgramParameters::copyConstantsFrom(const GpuProgramParameters& source)
{
    mFloatConstants = source.mFloatConstants;
    mIntConstants = source.mIntConstants;
    mAutoConstants = source.mAutoConstants;
    mCombinedVariability = source.mCombinedVariability;
    mActivePassIterationIndex = source.mActivePassIterationIndex;
    mTransposeMatrices = source.mTransposeMatrices;
    mIgnoreMissingParams = source.mIgnoreMissingParams;
    // The usages are copied, but the shared sets behind them are not, so later changes to a shared
    // set reach both objects.
    mSharedParamSets = source.mSharedParamSets;
    // A layout this object already has is kept; an absent one is taken from the source. Taking it
    // copies the pointer, so both objects then refer to the same map.
    if (!mFloatLogicalToPhysical)
        mFloatLogicalToPhysical = source.mFloatLogicalToPhysical;
    if (!mIntLogicalToPhysical)
        mIntLogicalToPhysical = source.mIntLogicalToPhysical;
    if (!mNamedConstants)
        mNamedConstants = source.mNamedConstants;
}

}
