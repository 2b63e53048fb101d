/*
 * Holds the state common to GPU programs: stage, syntax code, source, feature flags and the tables
 * that describe their parameters. The feature settings are also reachable as text through small
 * command objects registered in a parameter dictionary. Setting a source only stores it; loading
 * later reads the file if needed and hands the text to loadFromSource, remembering a failure so
 * that isSupported says no. Parameter objects are then created from the program's tables and start
 * with its default values.
 */
#include "VeskGpuProgram.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskRenderSystem.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"

namespace Vesk {

// Every value other than vertex and geometry is named as a fragment program, which mirrors how
// CmdType reads the names back.
String gpuProgramTypeToString(GpuProgramType type)
{
    switch (type)
    {
    case GPT_VERTEX_PROGRAM: return "vertex_program";
    case GPT_GEOMETRY_PROGRAM: return "geometry_program";
    default: return "fragment_program";
    }
}

namespace {

// The pointer must have been a StringInterface pointer when it became void*. Going back through
// that type first lets the second cast correct the address, which a direct cast to GpuProgram
// could not do if the base lies at another offset.
GpuProgram* programOf(void* target) { return static_cast<GpuProgram*>(static_cast<StringInterface*>(target)); }
const GpuProgram* programOf(const void* target)
{
    return static_cast<const GpuProgram*>(static_cast<const StringInterface*>(target));
}

// The command classes have no fields: each call works on the program passed as target, so one
// object serves all programs.
class CmdType : public ParamCommand
{
public:
    String doGet(const void* target) const override { return gpuProgramTypeToString(programOf(target)->getType()); }
    void doSet(void* target, const String& val) override
    {
        // The same reading as program creation from a parameter list: only the exact
        // vertex and geometry names select those stages.
        GpuProgramType t = val == "vertex_program"     ? GPT_VERTEX_PROGRAM
                           : val == "geometry_program" ? GPT_GEOMETRY_PROGRAM
                                                       : GPT_FRAGMENT_PROGRAM;
        programOf(target)->setType(t);
    }
};

class CmdSyntax : public ParamCommand
{
public:
    String doGet(const void* target) const override { return programOf(target)->getSyntaxCode(); }
    void doSet(void* target, const String& val) override { programOf(target)->setSyntaxCode(val); }
};

class CmdSkeletal : public ParamCommand
{
public:
    String doGet(const void* target) const override
    {
        return StringConverter::toString(programOf(target)->isSkeletalAnimationIncluded());
    }
    void doSet(void* target, const String& val) override
    {
        programOf(target)->setSkeletalAnimationIncluded(StringConverter::parseBool(val));
    }
};

class CmdMorph : public ParamCommand
{
public:
    String doGet(const void* target) const override
    {
        return StringConverter::toString(programOf(target)->isMorphAnimationIncluded());
    }
    void doSet(void* target, const String& val) override
    {
        programOf(target)->setMorphAnimationIncluded(StringConverter::parseBool(val));
    }
};

class CmdPose : public ParamCommand
{
public:
    String doGet(const void* target) const override
    {
        return StringConverter::toString(programOf(target)->getNumberOfPosesIncluded());
    }
    void doSet(void* target, const String& val) override
    {
        const unsigned int n = StringConverter::parseUnsignedInt(val);
        // The count is stored in 16 bits. Without the limit 70000 would wrap to 4464; with it, it
        // becomes 65535.
        programOf(target)->setPoseAnimationIncluded(static_cast<ushort>(n > 0xFFFF ? 0xFFFF : n));
    }
};

class CmdVTF : public ParamCommand
{
public:
    String doGet(const void* target) const override
    {
        return StringConverter::toString(programOf(target)->isVertexTextureFetchRequired());
    }
    void doSet(void* target, const String& val) override
    {
        programOf(target)->setVertexTextureFetchRequired(StringConverter::parseBool(val));
    }
};

class CmdAdjacency : public ParamCommand
{
public:
    String doGet(const void* target) const override
    {
        return StringConverter::toString(programOf(target)->isAdjacencyInfoRequired());
    }
    void doSet(void* target, const String& val) override
    {
        programOf(target)->setAdjacencyInfoRequired(StringConverter::parseBool(val));
    }
};

// The dictionary is given the addresses of these objects, so they live at namespace scope rather
// than inside the setup function.
CmdType gCmdType;
CmdSyntax gCmdSyntax;
CmdSkeletal gCmdSkeletal;
CmdMorph gCmdMorph;
CmdPose gCmdPose;
CmdVTF gCmdVTF;
CmdAdjacency gCmdAdjacency;

}

GpuProgram::GpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                       bool isManual, ManualResourceLoader* loader)
    : Resource(creator, name, handle, group, isManual, loader), mType(GPT_VERTEX_PROGRAM), mLoadFromFile(true),
      mSkeletalAnimation(false), mMorphAnimation(false), mPoseAnimation(0), mVertexTextureFetch(false),
      mNeedsAdjacencyInfo(false), mCompileError(false)
{
    // The tables exist from the start, so createParameters has something to pass on even before
    // the program is loaded.
    createParameterMappingStructures(true);
}

GpuProgram::~GpuProgram() {}

// The dictionary must already exist when this is called, as the pointer is used without a test.
void GpuProgram::setupBaseParamDictionary()
{
    ParamDictionary* dict = getParamDictionary();
    dict->addParameter(ParameterDef("type", "'vertex_program', 'geometry_program' or 'fragment_program'", PT_STRING),
                       &gCmdType);
    dict->addParameter(ParameterDef("syntax", "Syntax code, e.g. arbvp1", PT_STRING), &gCmdSyntax);
    dict->addParameter(ParameterDef("includes_skeletal_animation",
                                    "Whether this vertex program includes skeletal animation", PT_BOOL),
                       &gCmdSkeletal);
    dict->addParameter(ParameterDef("includes_morph_animation",
                                    "Whether this vertex program includes morph animation", PT_BOOL),
                       &gCmdMorph);
    dict->addParameter(ParameterDef("includes_pose_animation",
                                    "The number of poses this vertex program supports for pose animation",
                                    PT_UNSIGNED_INT),
                       &gCmdPose);
    dict->addParameter(ParameterDef("uses_vertex_texture_fetch",
                                    "Whether this vertex program requires vertex texture fetch support.", PT_BOOL),
                       &gCmdVTF);
    dict->addParameter(ParameterDef("uses_adjacency_information",
                                    "Whether this geometry program requires adjacency information from the input "
                                    "primitives.",
                                    PT_BOOL),
                       &gCmdAdjacency);
}

// File and text exclude each other, so each setter clears what the other one stored. Both also
// forget an earlier compile error, giving the new source a fresh chance, but neither loads
// anything.
void GpuProgram::setSourceFile(const String& filename)
{
    mFilename = filename;
    mSource.clear();
    mLoadFromFile = true;
    mCompileError = false;
}

void GpuProgram::setSource(const String& source)
{
    mSource = source;
    mFilename.clear();
    mLoadFromFile = false;
    mCompileError = false;
}

const String& GpuProgram::getLanguage() const
{
    static const String language = "asm";
    return language;
}

// The tests go from the program's own state to the device: an earlier load error, then vertex
// texture fetch if it is required, then the syntax code. Whatever cannot be asked counts as
// unsupported, so without a render system a program that needs vertex texture fetch is refused,
// and without a program manager every program is.
bool GpuProgram::isSupported() const
{
    if (mCompileError)
        return false;
    if (mVertexTextureFetch)
    {
        // The root may not exist yet, and it may have no render system chosen.
        RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : 0;
        const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : 0;
        if (!caps || !caps->hasCapability(CAP_VERTEX_TEXTURE_FETCH))
            return false;
    }
    GpuProgramManager* mgr = GpuProgramManager::getSingletonPtr();
    return mgr && mgr->isSyntaxSupported(mSyntaxCode);
}

void GpuProgram::loadImpl()
{
    if (mLoadFromFile)
    {
        // Opening and reading stay outside the try block: a missing file throws without marking
        // the program as failed to compile. The text is read again on each load, because
        // mLoadFromFile stays set.
        DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(mFilename, mGroup, true, this);
        mSource = stream->getAsString();
    }
    try
    {
        loadFromSource();
    }
    catch (const Exception&)
    {
        // Stays unsupported until the source changes; the caller hears why.
        LogManager::getSingleton().logMessage("Gpu program " + mName +
                                              " encountered an error during loading and is thus not supported.");
        mCompileError = true;
        // Rethrows the original exception, with its type and details intact.
        throw;
    }
}

void GpuProgram::createParameterMappingStructures(bool recreateIfExists)
{
    createLogicalParameterMappingStructures(recreateIfExists);
    createNamedParameterMappingStructures(recreateIfExists);
}

// With false, only missing tables are made and existing ones keep their entries; with true, both
// are replaced by empty ones.
void GpuProgram::createLogicalParameterMappingStructures(bool recreateIfExists)
{
    if (recreateIfExists || !mFloatLogicalToPhysical)
        mFloatLogicalToPhysical.reset(new GpuLogicalBufferStruct());
    if (recreateIfExists || !mIntLogicalToPhysical)
        mIntLogicalToPhysical.reset(new GpuLogicalBufferStruct());
}

void GpuProgram::createNamedParameterMappingStructures(bool recreateIfExists)
{
    if (recreateIfExists || !mConstantDefs)
        mConstantDefs.reset(new GpuNamedConstants());
}

const GpuNamedConstants& GpuProgram::getConstantDefinitions()
{
    // Covers the case that the table was dropped. The returned reference is to the current table,
    // and recreating the named structures replaces that one.
    if (!mConstantDefs)
        createNamedParameterMappingStructures(true);
    return *mConstantDefs;
}

// Each call gives a new, independent object to the caller.
GpuProgramParametersSharedPtr GpuProgram::createParameters()
{
    GpuProgramParametersSharedPtr ret(new GpuProgramParameters());
    // An empty table is not attached, so a program without named constants gets parameters with
    // logical indexes only.
    if (mConstantDefs && !mConstantDefs->map.empty())
        ret->_setNamedConstants(mConstantDefs);
    ret->_setLogicalIndexes(mFloatLogicalToPhysical, mIntLogicalToPhysical);
    // The defaults are copied last, once the new object has its tables. For the defaults
    // themselves this is skipped, as mDefaultParams is still null while they are being created.
    if (mDefaultParams)
        ret->copyConstantsFrom(*mDefaultParams);
    return ret;
}

// Made on first use and then shared: values set through the returned pointer become the starting
// values of parameter objects created afterwards, but do not reach those created before.
GpuProgramParametersSharedPtr GpuProgram::getDefaultParameters()
{
    if (!mDefaultParams)
        mDefaultParams = createParameters();
    return mDefaultParams;
}

}
