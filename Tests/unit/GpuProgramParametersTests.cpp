// Program constants without GL: registers mapped into the float array, named
// constants, automatic constants with their variability, the pass-iteration
// constant, and shared parameter sets.

#include "VeskException.h"
#include "VeskGpuProgramParams.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace Vesk;

namespace {

/// A parameter set with its own (fresh) register maps, as an assembly program gives it.
GpuProgramParametersSharedPtr lowLevelParams(GpuLogicalBufferStructPtr floats = GpuLogicalBufferStructPtr())
{
    GpuProgramParametersSharedPtr p(new GpuProgramParameters());
    // Passing a float map lets several sets share one, as the sets of one program do. The integer
    // map is always new.
    p->_setLogicalIndexes(floats ? floats : GpuLogicalBufferStructPtr(new GpuLogicalBufferStruct()),
                          GpuLogicalBufferStructPtr(new GpuLogicalBufferStruct()));
    return p;
}

std::vector<float> valuesAt(const GpuProgramParameters& p, size_t physicalIndex, size_t count)
{
    // Copies the values, so a result stays as it was when the set changes later. The range has to
    // lie within the list.
    const FloatConstantList& f = p.getFloatConstantList();
    return std::vector<float>(f.begin() + physicalIndex, f.begin() + physicalIndex + count);
}

Matrix4 counting()
{
    // Holds 1 to 16 row by row, so a swapped row or column shows in the values: i = 6 puts 7 into
    // row 1, column 2.
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = static_cast<Real>(i + 1);
    return m;
}

// Lays the constants out one after another in the order given, without padding, with separate
// counts for floats and integers.
GpuNamedConstantsPtr namedConstants(std::initializer_list<std::pair<String, GpuConstantType>> defs)
{
    GpuNamedConstantsPtr c(new GpuNamedConstants());
    for (const auto& d : defs)
    {
        GpuConstantDefinition def;
        def.constType = d.second;
        def.elementSize = GpuConstantDefinition::getElementSize(d.second, false);
        // A reference to the total of the constant's own family: its old value is the position,
        // and adding the size moves the next constant behind it.
        size_t& size = def.isFloat() ? c->floatBufferSize : c->intBufferSize;
        def.physicalIndex = size;
        size += def.elementSize;
        c->map[d.first] = def;
    }
    return c;
}

}

// Positions are given out by first use and not by register number: register 4 gets 0, register 1
// gets 16 after the matrix, and register 2 gets 20.
TEST(GpuProgramParameters, RegistersMapToArrayPositionsInOrderOfFirstUse)
{
    GpuProgramParametersSharedPtr p = lowLevelParams();
    p->setConstant(4, counting());                // registers 4..7, 16 floats
    p->setConstant(1, Vector4(9, 8, 7, 6));
    p->setConstant(2, 0.5f);                      // one float fills a whole register

    // A reference to the live map, so the checks after the later write see any change.
    const GpuLogicalIndexUseMap& map = p->getFloatLogicalBufferStruct()->map;
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at(4).physicalIndex, 0u);
    EXPECT_EQ(map.at(4).currentSize, 16u);
    EXPECT_EQ(map.at(1).physicalIndex, 16u);
    EXPECT_EQ(map.at(2).physicalIndex, 20u);
    EXPECT_EQ(map.at(2).currentSize, 4u);
    EXPECT_EQ(p->getFloatLogicalBufferStruct()->bufferSize, 24u);
    EXPECT_EQ(p->getFloatConstantList().size(), 24u);

    EXPECT_EQ(valuesAt(*p, 0, 4), (std::vector<float>{1, 2, 3, 4})) << "rows of the matrix, first row first";
    EXPECT_EQ(valuesAt(*p, 12, 4), (std::vector<float>{13, 14, 15, 16}));
    EXPECT_EQ(valuesAt(*p, 16, 4), (std::vector<float>{9, 8, 7, 6}));
    // The unused rest of the register is filled with zeros.
    EXPECT_EQ(valuesAt(*p, 20, 4), (std::vector<float>{0.5f, 0, 0, 0}));

    // The way back from a position to its register works only for the first float of an entry.
    EXPECT_EQ(p->getFloatLogicalIndexForPhysicalIndex(16), 1u);
    EXPECT_EQ(p->getFloatLogicalIndexForPhysicalIndex(3), GPU_INDEX_NONE) << "inside a register, not its start";

    // Writing a mapped register again reuses its place.
    p->setConstant(1, Vector4(1, 1, 1, 1));
    EXPECT_EQ(map.at(1).physicalIndex, 16u);
    EXPECT_EQ(p->getFloatConstantList().size(), 24u);
}

TEST(GpuProgramParameters, ALargerUseOfARegisterMovesOnlyThatRegister)
{
    GpuProgramParametersSharedPtr p = lowLevelParams();
    p->setConstant(0, Vector4(1, 2, 3, 4));
    p->setConstant(3, Vector4(5, 6, 7, 8));
    p->setAutoConstant(0, GpuProgramParameters::ACT_TIME);  // still one register
    const float two[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    // The count is in groups of four floats, so register 0 now needs 8 instead of 4 and no longer
    // fits its old place.
    p->setConstant(0, two, 2);

    const GpuLogicalIndexUseMap& map = p->getFloatLogicalBufferStruct()->map;
    EXPECT_EQ(map.at(3).physicalIndex, 4u) << "the other register stays where it was";
    // The new place lies behind the 8 floats already mapped. Moving register 0 instead of widening
    // it keeps the positions that others hold.
    EXPECT_EQ(map.at(0).physicalIndex, 8u);
    EXPECT_EQ(map.at(0).currentSize, 8u);
    EXPECT_EQ(valuesAt(*p, 8, 8), std::vector<float>(two, two + 8));
    EXPECT_EQ(valuesAt(*p, 4, 4), (std::vector<float>{5, 6, 7, 8}));
    ASSERT_EQ(p->getAutoConstantList().size(), 1u);
    EXPECT_EQ(p->getAutoConstantList()[0].physicalIndex, 8u) << "the automatic constant follows its register";
}

// Positions belong to the program and values to the set. Register 7 is mapped by b and register 2
// by a, yet both sets find register 7 at position 0.
TEST(GpuProgramParameters, SetsOfOneProgramShareTheRegisterMap)
{
    GpuLogicalBufferStructPtr shared(new GpuLogicalBufferStruct());
    GpuProgramParametersSharedPtr a = lowLevelParams(shared), b = lowLevelParams(shared);
    b->setConstant(7, Vector4(1, 2, 3, 4));
    a->setConstant(2, Vector4(5, 6, 7, 8));
    a->setConstant(7, Vector4(9, 9, 9, 9));
    EXPECT_EQ(shared->map.at(7).physicalIndex, 0u);
    EXPECT_EQ(shared->map.at(2).physicalIndex, 4u);
    EXPECT_EQ(valuesAt(*a, 0, 4), (std::vector<float>{9, 9, 9, 9}));
    EXPECT_EQ(valuesAt(*b, 0, 4), (std::vector<float>{1, 2, 3, 4})) << "values stay per set";
    // A set's own list grows when it writes, not when another set extends the shared map.
    EXPECT_EQ(b->getFloatConstantList().size(), 4u) << "b has not written register 2";

    // A new set of the program is sized for every register mapped so far.
    GpuProgramParametersSharedPtr c = lowLevelParams(shared);
    EXPECT_EQ(c->getFloatConstantList().size(), 8u);
}

TEST(GpuProgramParameters, RegistersNeedTheMapsOfAnAssemblyProgram)
{
    // Never given register maps, so a register number cannot be turned into a position. The write
    // has to throw and leave the list empty.
    GpuProgramParameters byName;
    EXPECT_THROW(byName.setConstant(0, Vector4(1, 2, 3, 4)), InvalidParametersException);
    EXPECT_TRUE(byName.getFloatConstantList().empty());
}

TEST(GpuProgramParameters, NamedConstantsWriteTheirOwnValuesOnly)
{
    GpuProgramParameters p;
    p._setNamedConstants(namedConstants({{"colour", GCT_FLOAT4}, {"scale", GCT_FLOAT1}, {"count", GCT_INT1},
                                         {"xform", GCT_MATRIX_4X4}}));
    // The colour has 4 floats, the scale 1 and the matrix 16, packed without padding; the integer
    // is counted apart.
    ASSERT_EQ(p.getFloatConstantList().size(), 21u);
    ASSERT_EQ(p.getIntConstantList().size(), 1u);

    p.setNamedConstant("colour", Vector4(1, 2, 3, 4));
    const float many[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    p.setNamedConstant("scale", many, 8);  // one float belongs to it
    p.setNamedConstant("count", 5);
    p.setNamedConstant("xform", counting());
    // Positions 0 to 3 are the colour, 4 is the scale, and 5 is the first value of the matrix.
    EXPECT_EQ(valuesAt(p, 0, 6), (std::vector<float>{1, 2, 3, 4, 7, 1}));
    EXPECT_EQ(p.getIntConstantList()[0], 5);

    struct Bad
    {
        const char* what;
        std::function<void()> call;
    } bad[] = {
        {"unknown name", [&] { p.setNamedConstant("missing", 1.0f); }},
        {"int into a float", [&] { p.setNamedConstant("colour", 3); }},
        {"float into an int", [&] { p.setNamedConstant("count", 1.0f); }},
    };
    // A type mismatch throws just like an unknown name, so a wrong call cannot write into the
    // other family's buffer.
    for (const Bad& b : bad)
        EXPECT_THROW(b.call(), InvalidParametersException) << b.what;
    // The loop above has already required this call to throw; here only the wording matters, which
    // has to name the parameter.
    try
    {
        p.setNamedConstant("missing", 1.0f);
    }
    catch (const Exception& e)
    {
        EXPECT_NE(e.getFullDescription().find("Parameter called missing does not exist"), String::npos);
    }
    // Covers missing names only. The type check that follows still throws.
    p.setIgnoreMissingParams(true);
    EXPECT_NO_THROW(p.setNamedConstant("missing", 1.0f));
    EXPECT_THROW(p.setNamedConstant("count", 1.0f), InvalidParametersException) << "a wrong type is still wrong";
}

TEST(GpuNamedConstants, ArrayEntriesStepByTheElementSize)
{
    GpuConstantDefinition def;
    def.constType = GCT_FLOAT3;
    def.elementSize = 3;
    def.arraySize = 4;
    def.physicalIndex = 10;
    GpuNamedConstants c;
    // Adds one entry per element but not the bare name, hence 4 entries and not 5.
    c.generateConstantDefinitionArrayEntries("lights", def);
    ASSERT_EQ(c.map.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const GpuConstantDefinition& e = c.map.at("lights[" + std::to_string(i) + "]");
        // An element of a vec3 array takes 3 floats, so lights[3] lies at 10 + 9 = 19.
        EXPECT_EQ(e.physicalIndex, 10 + 3 * i);
        EXPECT_EQ(e.arraySize, 1u);
    }

    def.arraySize = 40;
    GpuNamedConstants big;
    big.generateConstantDefinitionArrayEntries("bones", def);
    EXPECT_EQ(big.map.size(), 1u) << "large arrays only answer to [0]";
    // This switch is static and affects every later call in the process, so it has to be turned
    // off again before other tests run.
    GpuNamedConstants::setGenerateAllConstantDefinitionArrayEntries(true);
    GpuNamedConstants all;
    all.generateConstantDefinitionArrayEntries("bones", def);
    GpuNamedConstants::setGenerateAllConstantDefinitionArrayEntries(false);
    EXPECT_EQ(all.map.size(), 40u);
    // 10 + 3 * 39 = 127.
    EXPECT_EQ(all.map.at("bones[39]").physicalIndex, 10u + 3 * 39);
}

TEST(GpuConstantDefinition, SizesAndFamilies)
{
    // Padding fills each vector up to 4 values: a 2x3 matrix grows from 2 * 3 = 6 to 2 * 4 = 8,
    // and a 4x3 matrix from 12 to 16. Samplers count neither as floats nor as plain integers.
    struct Row
    {
        GpuConstantType type;
        size_t size, padded;
        bool isFloat, isSampler;
    } rows[] = {
        {GCT_FLOAT1, 1, 4, true, false},      {GCT_FLOAT3, 3, 4, true, false},
        {GCT_MATRIX_2X3, 6, 8, true, false},  {GCT_MATRIX_3X3, 9, 12, true, false},
        {GCT_MATRIX_4X3, 12, 16, true, false}, {GCT_MATRIX_4X4, 16, 16, true, false},
        {GCT_INT2, 2, 4, false, false},       {GCT_SAMPLER2D, 1, 4, false, true},
        {GCT_SAMPLER2DSHADOW, 1, 4, false, true},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(GpuConstantDefinition::getElementSize(r.type, false), r.size) << r.type;
        EXPECT_EQ(GpuConstantDefinition::getElementSize(r.type, true), r.padded) << r.type;
        EXPECT_EQ(GpuConstantDefinition::isFloat(r.type), r.isFloat) << r.type;
        EXPECT_EQ(GpuConstantDefinition::isSampler(r.type), r.isSampler) << r.type;
    }
}

// Each automatic constant marks its register with how often it changes, and an update writes only
// the registers that its mask selects.
TEST(GpuProgramParameters, AutomaticConstantsFollowTheirVariability)
{
    GpuProgramParametersSharedPtr p = lowLevelParams();
    p->setConstant(0, Vector4(1, 1, 1, 1));
    p->setAutoConstant(4, GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    p->setAutoConstant(8, GpuProgramParameters::ACT_VIEW_MATRIX);
    p->setAutoConstant(12, GpuProgramParameters::ACT_LIGHT_POSITION_OBJECT_SPACE, 0);
    const GpuLogicalIndexUseMap& map = p->getFloatLogicalBufferStruct()->map;
    EXPECT_EQ(map.at(0).variability, GPV_GLOBAL);
    EXPECT_EQ(map.at(4).variability, GPV_PER_OBJECT);
    EXPECT_EQ(map.at(4).currentSize, 16u);
    EXPECT_EQ(map.at(8).variability, GPV_GLOBAL);
    // The position depends on the light and on the object's transform, so a change of either has
    // to refresh it.
    EXPECT_EQ(map.at(12).variability, GPV_PER_OBJECT | GPV_LIGHTS);
    // The union of all registers' flags, which tells at once whether an update could concern this
    // set.
    EXPECT_EQ(p->getCombinedVariability(), GPV_GLOBAL | GPV_PER_OBJECT | GPV_LIGHTS);

    AutoParamDataSource source;
    Matrix4 world;
    world.makeTrans(Vector3(1, 2, 3));
    Matrix4 view;
    view.makeTrans(Vector3(0, 0, -5));
    source.setWorldMatrix(world);
    source.setViewMatrix(view);
    Light light;
    // With the world matrix moving by (1, 2, 3), this light lies at (0, 0, 10) in object space,
    // the value expected below.
    light.setPosition(Vector3(1, 2, 13));
    source.setLights(LightList{&light});

    // Only what the mask names is written.
    p->_updateAutoParams(&source, GPV_GLOBAL);
    // The third row of the view matrix starts 8 floats in and ends with the translation of -5.
    EXPECT_EQ(valuesAt(*p, map.at(8).physicalIndex + 8, 4), (std::vector<float>{0, 0, 1, -5}));
    // Still zero, because the mask left out the per-object constants.
    EXPECT_EQ(valuesAt(*p, map.at(4).physicalIndex, 4), (std::vector<float>{0, 0, 0, 0}));
    p->_updateAutoParams(&source, GPV_PER_OBJECT);
    const Matrix4 wvp = source.getWorldViewProjMatrix();
    EXPECT_EQ(valuesAt(*p, map.at(4).physicalIndex, 16), std::vector<float>(&wvp[0][0], &wvp[0][0] + 16));
    EXPECT_EQ(valuesAt(*p, map.at(12).physicalIndex, 4), (std::vector<float>{0, 0, 10, 1}))
        << "the light in the object's own space";

    // A constant set by hand again is global again.
    p->clearAutoConstant(4);
    EXPECT_EQ(map.at(4).variability, GPV_GLOBAL);
    // Three automatic constants were set and one was cleared; the other two have to stay.
    EXPECT_EQ(p->getAutoConstantList().size(), 2u);
}

TEST(GpuProgramParameters, PassIterationConstantCountsFromZero)
{
    GpuProgramParametersSharedPtr p = lowLevelParams();
    EXPECT_FALSE(p->hasPassIterationNumber());
    // Has to be harmless without such a constant, so that callers need not ask first.
    p->incPassIterationNumber();  // nothing to count
    p->setConstant(0, Vector4(1, 2, 3, 4));
    p->setAutoConstant(3, GpuProgramParameters::ACT_PASS_ITERATION_NUMBER);
    ASSERT_TRUE(p->hasPassIterationNumber());
    const size_t at = p->getPassIterationNumberIndex();
    // Register 0 takes positions 0 to 3, so register 3 starts at 4.
    EXPECT_EQ(at, 4u);
    EXPECT_EQ(p->getFloatLogicalIndexForPhysicalIndex(at), 3u);
    EXPECT_EQ(p->getFloatLogicalBufferStruct()->map.at(3).variability, GPV_PASS_ITERATION_NUMBER);

    // A leftover value that the update below has to replace with 0.
    p->_writeRawConstant(at, 7.0f);
    AutoParamDataSource source;
    p->_updateAutoParams(&source, GPV_PASS_ITERATION_NUMBER);
    EXPECT_EQ(p->getFloatConstantList()[at], 0.0f) << "every pass starts at iteration 0";
    p->incPassIterationNumber();
    p->incPassIterationNumber();
    EXPECT_EQ(p->getFloatConstantList()[at], 2.0f);
    p->setPassIterationNumber(0);
    EXPECT_EQ(p->getFloatConstantList()[at], 0.0f);

    // Another automatic constant in its register ends the count.
    p->setAutoConstant(3, GpuProgramParameters::ACT_TIME);
    EXPECT_FALSE(p->hasPassIterationNumber());
    p->setAutoConstant(3, GpuProgramParameters::ACT_PASS_ITERATION_NUMBER);
    p->clearAutoConstants();
    EXPECT_FALSE(p->hasPassIterationNumber());
}

TEST(GpuSharedParameters, CopiedIntoTheSetsThatUseThem)
{
    GpuSharedParametersPtr shared(new GpuSharedParameters("scene"));
    shared->addConstantDefinition("ambient", GCT_FLOAT4);
    shared->addConstantDefinition("count", GCT_INT1);
    shared->addConstantDefinition("unused", GCT_FLOAT2);
    // A name can be defined once, even if the second definition has another type.
    EXPECT_THROW(shared->addConstantDefinition("ambient", GCT_FLOAT1), InvalidParametersException);
    shared->setNamedConstant("ambient", Vector4(0.1f, 0.2f, 0.3f, 1));
    const int three = 3;
    shared->setNamedConstant("count", &three, 1);
    EXPECT_THROW(shared->setNamedConstant("count", 1.0f), InvalidParametersException);

    GpuProgramParameters p;
    // "count" is a float here: a different family is not copied.
    p._setNamedConstants(namedConstants({{"tint", GCT_FLOAT4}, {"ambient", GCT_FLOAT4}, {"count", GCT_FLOAT1}}));
    p.addSharedParameters(shared);
    p.addSharedParameters(shared);  // once is enough
    EXPECT_TRUE(p.isUsingSharedParameters("scene"));
    p._copySharedParams();
    EXPECT_EQ(valuesAt(p, 4, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(valuesAt(p, 8, 1), (std::vector<float>{0}));
    // The shared set has no tint, so the copy must leave that constant alone.
    EXPECT_EQ(valuesAt(p, 0, 4), (std::vector<float>{0, 0, 0, 0}));

    // A changed definition list is mapped again.
    shared->removeConstantDefinition("count");
    // Changed together with the definition list, so the second copy has to deliver the new value
    // through the new mapping.
    shared->setNamedConstant("ambient", Vector4(1, 1, 1, 1));
    p._copySharedParams();
    EXPECT_EQ(valuesAt(p, 4, 4), (std::vector<float>{1, 1, 1, 1}));

    p.removeSharedParameters("scene");
    shared->setNamedConstant("ambient", Vector4(2, 2, 2, 2));
    p._copySharedParams();
    // Removing the shared set stops further copies but does not undo the last one, so the values
    // stay at 1.
    EXPECT_EQ(valuesAt(p, 4, 4), (std::vector<float>{1, 1, 1, 1}));
}
