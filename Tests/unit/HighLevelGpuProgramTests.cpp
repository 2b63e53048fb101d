// High-level programs without a device: the two-part load through a language
// factory, named constants from the source, unloading, and factories leaving.

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskTestMedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Vesk;

namespace {

// Call totals for the fake programs. They live in the factory, so they can still be read after a
// program is unloaded or destroyed.
struct Counts
{
    int compiles = 0, lowLevel = 0, unloadsHighLevel = 0, builds = 0;
};

/// What the render system binds for a fake program.
class FakeLowLevel : public GpuProgram
{
public:
    // setSource gives the program its text directly, so loading it looks for no file.
    FakeLowLevel(const String& name) : GpuProgram(0, name, 0, "General") { setSource(""); }

protected:
    void loadFromSource() override {}
    void unloadImpl() override {}
};

/// "Compiles" by refusing sources containing "error"; declares one constant per "uniform " word.
class FakeProgram : public HighLevelGpuProgram
{
public:
    // Not owned: points into the factory that made this program, which must therefore outlive it.
    Counts* counts;
    // Source text of the last compile that succeeded; a compile that throws leaves it unchanged.
    String compiled;
    FakeProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                Counts* c)
        : HighLevelGpuProgram(creator, name, handle, group), counts(c)
    {
    }
    // Unloads here, while the object is still a FakeProgram. From a base destructor the virtual
    // call would no longer reach unloadHighLevelImpl below.
    ~FakeProgram() override { unload(); }
    const String& getLanguage() const override
    {
        // Static because the method returns a reference, which must outlive the call.
        static const String lang = "fake";
        return lang;
    }

protected:
    void loadFromSource() override
    {
        // Counted before the source is checked, so a failed compile counts too.
        ++counts->compiles;
        if (mSource.find("error") != String::npos)
            VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Cannot compile " + mName, "FakeProgram::loadFromSource");
        compiled = mSource;
    }
    void createLowLevelImpl() override
    {
        ++counts->lowLevel;
        // The low-level half gets a derived name, such as "tint/low" for "tint".
        mAssemblerProgram.reset(new FakeLowLevel(mName + "/low"));
    }
    void unloadHighLevelImpl() override { ++counts->unloadsHighLevel; }
    void buildConstantDefinitions() override
    {
        ++counts->builds;
        // Runs before the loop, which writes through mConstantDefs.
        createParameterMappingStructures(true);
        size_t at = 0;
        // "uniform " is 8 characters long, so a name runs from pos + 8 to the next semicolon. In
        // "uniform tint; uniform scale;" the first match has pos 0 and end 12, giving the 4
        // characters "tint"; the second has pos 14 and end 27, giving "scale".
        for (size_t pos = mSource.find("uniform "); pos != String::npos; pos = mSource.find("uniform ", pos + 1))
        {
            const size_t end = mSource.find(';', pos);
            GpuConstantDefinition def;
            def.constType = GCT_FLOAT4;
            def.elementSize = 4;
            // Counted in floats, four for each constant: the first starts at 0, the second at 4,
            // and the buffer size ends as 8.
            def.physicalIndex = at;
            at += 4;
            mConstantDefs->map[mSource.substr(pos + 8, end - pos - 8)] = def;
        }
        mConstantDefs->floatBufferSize = at;
    }
};

class FakeFactory : public HighLevelGpuProgramFactory
{
public:
    Counts counts;
    const String& getLanguage() const override
    {
        static const String lang = "fake";
        return lang;
    }
    // Each program gets the address of this factory's counts, so programs from one factory add to
    // the same totals.
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool, ManualResourceLoader*) override
    {
        return new FakeProgram(creator, name, handle, group, &counts);
    }
    // Pairs with the new in create.
    void destroy(HighLevelGpuProgram* prog) override { delete prog; }
};

/// A device that supports the "fake" syntax and nothing else.
class FakeLowLevelManager : public GpuProgramManager
{
public:
    bool isSyntaxSupported(const String& code) const override { return code == "fake"; }

protected:
    Resource* createImpl(const String& name, ResourceHandle, const String& group, bool, ManualResourceLoader*,
                         GpuProgramType, const String&) override
    {
        // The group is part of the name, so equal names in two groups stay distinct.
        return new FakeLowLevel(name + "@" + group);
    }
    Resource* createImpl(const String&, ResourceHandle, const String&, bool, ManualResourceLoader*,
                         const NameValuePairList*) override
    {
        // Creates nothing from a parameter list; the lists in these tests go to the high-level
        // manager.
        return 0;
    }
};

// Members are built in the order declared and destroyed in reverse, so the managers find the log
// and the groups already there. The factory is destroyed before mgr, which is why TearDown has to
// unregister it first.
class HighLevel : public ::testing::Test
{
protected:
    LogManager logs;
    ResourceGroupManager groups;
    FakeLowLevelManager lowLevel;
    HighLevelGpuProgramManager mgr;
    FakeFactory factory;
    // Stays empty unless a test makes a directory; TearDown uses that to decide whether there is
    // one to remove.
    String dir;

    void SetUp() override
    {
        logs.createLog("HighLevelGpuProgramTests.log", true, false, true);
        mgr.addFactory(&factory);
    }
    void TearDown() override
    {
        mgr.removeFactory(&factory);
        if (!dir.empty())
        {
            // The location is dropped whether or not the test passed, but after a failure the
            // files stay on disk for inspection.
            groups.removeResourceLocation(dir);
            if (!HasFailure())
                std::filesystem::remove_all(dir);
        }
    }
};

}

TEST_F(HighLevel, LoadsThroughItsLanguageFactoryInTwoParts)
{
    EXPECT_TRUE(mgr.isLanguageSupported("fake"));
    EXPECT_THROW(mgr.addFactory(&factory), ItemIdentityException);
    EXPECT_THROW(mgr.createProgram("x", "General", "klingon", GPT_VERTEX_PROGRAM), InvalidParametersException);

    dir = VeskTest::makeTempDir("hl-programs");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load reads it.
    std::ofstream(dir + "/tint.fake") << "uniform tint; uniform scale;";
    groups.addResourceLocation(dir);

    HighLevelGpuProgramPtr p = mgr.createProgram("tint", "General", "fake", GPT_FRAGMENT_PROGRAM);
    p->setSourceFile("tint.fake");
    EXPECT_EQ(p->getSyntaxCode(), "fake");
    EXPECT_EQ(p->getType(), GPT_FRAGMENT_PROGRAM);
    EXPECT_EQ(p->_getBindingDelegate(), nullptr) << "nothing to bind before the load";
    p->load();
    ASSERT_TRUE(p->isLoaded());
    EXPECT_EQ(static_cast<FakeProgram*>(p.get())->compiled, "uniform tint; uniform scale;");
    ASSERT_NE(p->_getBindingDelegate(), nullptr);
    EXPECT_EQ(p->_getBindingDelegate(), p->getAssemblerProgram().get());
    EXPECT_TRUE(p->getAssemblerProgram()->isLoaded());

    GpuProgramParametersSharedPtr params = p->createParameters();
    ASSERT_NE(params->_findNamedConstantDefinition("scale"), nullptr);
    // Two constants of four floats each.
    EXPECT_EQ(params->getFloatConstantList().size(), 8u);
    EXPECT_FALSE(params->hasLogicalIndexedParameters()) << "addressed by name only";
    params->setNamedConstant("scale", Vector4(1, 2, 3, 4));
    p->createParameters();
    EXPECT_EQ(factory.counts.builds, 1) << "constants built once per load";

    // The high-level part is read once even when asked again.
    p->loadHighLevel();
    // Still one compile, after load, two createParameters calls and the explicit loadHighLevel.
    EXPECT_EQ(factory.counts.compiles, 1);

    p->unload();
    EXPECT_EQ(p->getAssemblerProgram(), nullptr);
    EXPECT_EQ(factory.counts.unloadsHighLevel, 1);
    EXPECT_FALSE(p->isHighLevelLoaded());
    // Replaces the file between unload and load, so a stale source or stale constants would show
    // below.
    std::ofstream(dir + "/tint.fake") << "uniform other;";
    p->load();
    EXPECT_EQ(factory.counts.compiles, 2);
    EXPECT_NE(p->createParameters()->_findNamedConstantDefinition("other"), nullptr) << "built again from the new source";
}

TEST_F(HighLevel, AFailedCompileLeavesNothingLoaded)
{
    HighLevelGpuProgramPtr p = mgr.createProgram("broken", "General", "fake", GPT_VERTEX_PROGRAM);
    p->setSource("an error here");
    EXPECT_THROW(p->load(), InternalErrorException);
    EXPECT_FALSE(p->isLoaded());
    EXPECT_FALSE(p->isHighLevelLoaded());
    EXPECT_EQ(p->getAssemblerProgram(), nullptr);
    // The failure is remembered: the program counts as unsupported even though the device accepts
    // its syntax.
    EXPECT_TRUE(p->hasCompileError());
    EXPECT_FALSE(p->isSupported());
    p->load();  // unsupported now: loads as nothing, with nothing to bind
    // The second load did not try the compiler again.
    EXPECT_EQ(factory.counts.compiles, 1);
    EXPECT_EQ(p->_getBindingDelegate(), nullptr);
    p->setSource("fixed");
    // New source and a reload lift the failure, and this time there is something to bind.
    p->reload();
    EXPECT_EQ(factory.counts.compiles, 2);
    EXPECT_NE(p->_getBindingDelegate(), nullptr);
}

TEST_F(HighLevel, ParameterListsNameTheLanguage)
{
    const NameValuePairList noLanguage{{"type", "vertex_program"}};
    // A list with a type but no language cannot be matched to a factory, so creation throws.
    EXPECT_THROW(mgr.create("a", "General", false, 0, &noLanguage), InvalidParametersException);
    const NameValuePairList ok{{"language", "fake"}, {"type", "vertex_program"}};
    ResourcePtr r = mgr.create("a", "General", false, 0, &ok);
    EXPECT_EQ(static_cast<GpuProgram*>(r.get())->getType(), GPT_VERTEX_PROGRAM);
    EXPECT_EQ(lowLevel.getProgramByName("a"), r) << "found through the low-level manager too";
}

TEST_F(HighLevel, AFactoryLeavingTakesItsProgramsAlong)
{
    HighLevelGpuProgramPtr p = mgr.createProgram("gone", "General", "fake", GPT_VERTEX_PROGRAM);
    p->setSource("uniform a;");
    p->load();
    // The test still holds p, so the program object survives, but the manager unloads it and
    // forgets it.
    mgr.removeFactory(&factory);
    EXPECT_FALSE(mgr.isLanguageSupported("fake"));
    EXPECT_EQ(mgr.getResourceCount(), 0u);
    EXPECT_FALSE(p->isLoaded()) << "unloaded while its factory's code was there";
    // Registered again because TearDown removes the factory once more.
    mgr.addFactory(&factory);
}
