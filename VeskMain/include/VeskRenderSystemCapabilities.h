/*
 * Stores what a render system's device can do as plain data: one-bit capabilities packed into a
 * word per category, numeric limits, driver and vendor details, and a set of shader profile names.
 * Each Capabilities value carries its own position, so categoryOf picks the word and bitsOf the
 * bit, and setting, clearing and testing all go through that pair. The filling code calls the
 * setters; readers then query the object or have it written to a Log. The inline setters derive
 * nothing: setNumMultiRenderTargets does not set CAP_MRT, so the caller has to keep bits and
 * limits in agreement.
 */
#ifndef VESK_RENDER_SYSTEM_CAPABILITIES_H
#define VESK_RENDER_SYSTEM_CAPABILITIES_H

#include "VeskMemoryAllocator.h"

namespace Vesk {

class Log;

/// The words capabilities are grouped in; the last belongs to the GL render system.
enum CapabilitiesCategory
{
    CAPS_CATEGORY_COMMON = 0,
    CAPS_CATEGORY_COMMON_2 = 1,
    // This word has its slot in the arrays although no capability below lies in it.
    CAPS_CATEGORY_COMMON_3 = 2,
    CAPS_CATEGORY_GL = 3,
    // Sizes the two per-category arrays, so it has to stay last and one above the highest
    // category. The four category bits of a capability can hold 0 to 15.
    CAPS_CATEGORY_COUNT = 4
};

// The bit may run from 0 to 27, because bits 28 to 31 hold the category; a bit of 28 would turn
// category 0 into category 1. CAP_FBO, for example, is 3 << 28 | 1u << 2 = 0x30000004.
#define VESK_CAPS_VALUE(cat, bit) ((cat) << 28 | (1u << (bit)))

/// Each capability is one bit of one word: the word in the top four bits, the bit below.
enum Capabilities : unsigned int
{
    // Pass one capability at a time: ORing values of different categories also mixes their top
    // bits, so one from category 1 joined with one from category 2 would be looked up in word 3.
    CAP_AUTOMIPMAP = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 0),
    CAP_BLENDING = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 1),
    CAP_ANISOTROPY = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 2),
    CAP_DOT3 = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 3),
    CAP_CUBEMAPPING = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 4),
    CAP_HWSTENCIL = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 5),
    // Positions need not be contiguous; bits 6 and 8 carry no capability in this word.
    CAP_VBO = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 7),
    CAP_VERTEX_PROGRAM = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 9),
    CAP_FRAGMENT_PROGRAM = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 10),
    CAP_SCISSOR_TEST = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 11),
    CAP_TWO_SIDED_STENCIL = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 12),
    CAP_STENCIL_WRAP = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 13),
    CAP_HWOCCLUSION = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 14),
    CAP_USER_CLIP_PLANES = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 15),
    CAP_VERTEX_FORMAT_UBYTE4 = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 16),
    CAP_INFINITE_FAR_PLANE = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 17),
    CAP_HWRENDER_TO_TEXTURE = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 18),
    CAP_TEXTURE_FLOAT = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 19),
    CAP_NON_POWER_OF_2_TEXTURES = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 20),
    CAP_TEXTURE_3D = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 21),
    CAP_POINT_SPRITES = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 22),
    CAP_POINT_EXTENDED_PARAMETERS = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 23),
    CAP_VERTEX_TEXTURE_FETCH = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 24),
    CAP_MIPMAP_LOD_BIAS = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 25),
    CAP_GEOMETRY_PROGRAM = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 26),
    // This is 0x08000000, the highest bit a word has room for, so a further common capability
    // needs a free lower bit or another word.
    CAP_HWRENDER_TO_VERTEX_BUFFER = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON, 27),

    CAP_TEXTURE_COMPRESSION = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 0),
    CAP_TEXTURE_COMPRESSION_DXT = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 1),
    CAP_TEXTURE_COMPRESSION_VTC = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 2),
    CAP_FIXED_FUNCTION = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 4),
    CAP_MRT = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 5),
    CAP_ALPHA_TO_COVERAGE = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 6),
    CAP_ADVANCED_BLEND_OPERATIONS = VESK_CAPS_VALUE(CAPS_CATEGORY_COMMON_2, 7),

    // Bit positions start again in each word: this is 0x30000002 and CAP_BLENDING is 0x00000002,
    // told apart only by the category.
    CAP_GL1_5_NOVBO = VESK_CAPS_VALUE(CAPS_CATEGORY_GL, 1),
    CAP_FBO = VESK_CAPS_VALUE(CAPS_CATEGORY_GL, 2),
    CAP_FBO_ARB = VESK_CAPS_VALUE(CAPS_CATEGORY_GL, 3),
    CAP_FBO_ATI = VESK_CAPS_VALUE(CAPS_CATEGORY_GL, 4),
    CAP_PBUFFER = VESK_CAPS_VALUE(CAPS_CATEGORY_GL, 5),
    CAP_GL1_5_NOHWOCCLUSION = VESK_CAPS_VALUE(CAPS_CATEGORY_GL, 6),
    CAP_POINT_EXTENDED_PARAMETERS_ARB = VESK_CAPS_VALUE(CAPS_CATEGORY_GL, 7),
    CAP_POINT_EXTENDED_PARAMETERS_EXT = VESK_CAPS_VALUE(CAPS_CATEGORY_GL, 8)
};

#undef VESK_CAPS_VALUE

enum GPUVendor
{
    GPU_UNKNOWN = 0,
    GPU_NVIDIA = 1,
    GPU_ATI = 2,
    GPU_INTEL = 3,
    GPU_S3 = 4,
    GPU_MATROX = 5,
    GPU_3DLABS = 6,
    GPU_SIS = 7,
    // Equals the number of entries before it. The values are written out, so it has to be raised
    // by hand when a vendor is added.
    GPU_VENDOR_COUNT = 8
};

struct _VeskExport DriverVersion
{
    int major;
    int minor;
    int release;
    int build;

    // A version that was never filled in cannot be told from one set to zeros.
    DriverVersion() : major(0), minor(0), release(0), build(0) {}
    String toString() const;
};

/// A capability with the label the log and the tools show it under.
struct CapabilityLabel
{
    Capabilities capability;
    // The struct only points at the text and never frees it, so the text must outlive the entry,
    // as a string literal does.
    const char* label;
};

/// What a render system's device can do: capability bits, limits, vendor and shader profiles.
class _VeskExport RenderSystemCapabilities : public AllocatedObject
{
public:
    // A set keeps each profile once and in sorted order, so adding one twice changes nothing.
    typedef std::set<String> ShaderProfiles;

    /** Every capability the host knows of, in the order the log lists them: the common
        words first, then the GL word (listed only where that word is relevant). */
    static const std::vector<CapabilityLabel>& getCapabilityLabels();

    // The numeric and flag members have no initialisers in the class, so the constructor has to
    // give each a value, including any added later.
    RenderSystemCapabilities();
    virtual ~RenderSystemCapabilities() {}

    static CapabilitiesCategory categoryOf(Capabilities c)
    {
        // Shifting an unsigned value brings in zeros: 0x30000004 >> 28 gives 3. The result indexes
        // the arrays without a range check, so it must be below CAPS_CATEGORY_COUNT.
        return static_cast<CapabilitiesCategory>(static_cast<unsigned int>(c) >> 28);
    }
    // Without the mask the category bits would be stored too, and one set GL capability would make
    // hasCapability answer true for every other GL capability, since they share those bits.
    static unsigned int bitsOf(Capabilities c) { return static_cast<unsigned int>(c) & 0x0FFFFFFFu; }

    // Other bits stay as they are: with CAP_FBO (4) stored, adding CAP_PBUFFER (0x20) makes the GL
    // word 0x24.
    void setCapability(Capabilities c) { mCapabilities[categoryOf(c)] |= bitsOf(c); }
    // The inverted mask spares the other capabilities: clearing CAP_FBO from 0x24 leaves 0x20.
    // Clearing a bit that is not set changes nothing.
    void unsetCapability(Capabilities c) { mCapabilities[categoryOf(c)] &= ~bitsOf(c); }
    // Ignores the relevance flag, so a bit set in an irrelevant category still answers true.
    bool hasCapability(Capabilities c) const { return (mCapabilities[categoryOf(c)] & bitsOf(c)) != 0; }
    /// The raw capability word of a category.
    uint32 getCapabilityWord(CapabilitiesCategory cat) const { return mCapabilities[cat]; }
    void setCategoryRelevant(CapabilitiesCategory cat, bool relevant) { mCategoryRelevant[cat] = relevant; }
    bool isCategoryRelevant(CapabilitiesCategory cat) const { return mCategoryRelevant[cat]; }

    void setDriverVersion(const DriverVersion& v) { mDriverVersion = v; }
    const DriverVersion& getDriverVersion() const { return mDriverVersion; }
    void setVendor(GPUVendor v) { mVendor = v; }
    GPUVendor getVendor() const { return mVendor; }
    static String vendorToString(GPUVendor v);
    void setDeviceName(const String& name) { mDeviceName = name; }
    // The reference points into this object and shows later changes; copy the string to keep it
    // longer than the object.
    const String& getDeviceName() const { return mDeviceName; }
    void setRenderSystemName(const String& name) { mRenderSystemName = name; }
    const String& getRenderSystemName() const { return mRenderSystemName; }

    // The count arrives as a ushort, so a wider value is narrowed at the call, before the setter
    // sees it; limit it beforehand if it may not fit.
    void setNumTextureUnits(ushort n) { mNumTextureUnits = n; }
    ushort getNumTextureUnits() const { return mNumTextureUnits; }
    void setStencilBufferBitDepth(ushort n) { mStencilBufferBitDepth = n; }
    ushort getStencilBufferBitDepth() const { return mStencilBufferBitDepth; }
    void setNumMultiRenderTargets(ushort n) { mNumMultiRenderTargets = n; }
    ushort getNumMultiRenderTargets() const { return mNumMultiRenderTargets; }
    void setVertexProgramConstantFloatCount(ushort n) { mVertexProgramConstantFloatCount = n; }
    ushort getVertexProgramConstantFloatCount() const { return mVertexProgramConstantFloatCount; }
    void setVertexProgramConstantIntCount(ushort n) { mVertexProgramConstantIntCount = n; }
    ushort getVertexProgramConstantIntCount() const { return mVertexProgramConstantIntCount; }
    void setVertexProgramConstantBoolCount(ushort n) { mVertexProgramConstantBoolCount = n; }
    ushort getVertexProgramConstantBoolCount() const { return mVertexProgramConstantBoolCount; }
    void setFragmentProgramConstantFloatCount(ushort n) { mFragmentProgramConstantFloatCount = n; }
    ushort getFragmentProgramConstantFloatCount() const { return mFragmentProgramConstantFloatCount; }
    void setFragmentProgramConstantIntCount(ushort n) { mFragmentProgramConstantIntCount = n; }
    ushort getFragmentProgramConstantIntCount() const { return mFragmentProgramConstantIntCount; }
    void setFragmentProgramConstantBoolCount(ushort n) { mFragmentProgramConstantBoolCount = n; }
    ushort getFragmentProgramConstantBoolCount() const { return mFragmentProgramConstantBoolCount; }
    void setGeometryProgramConstantFloatCount(ushort n) { mGeometryProgramConstantFloatCount = n; }
    ushort getGeometryProgramConstantFloatCount() const { return mGeometryProgramConstantFloatCount; }
    void setGeometryProgramConstantIntCount(ushort n) { mGeometryProgramConstantIntCount = n; }
    ushort getGeometryProgramConstantIntCount() const { return mGeometryProgramConstantIntCount; }
    void setGeometryProgramConstantBoolCount(ushort n) { mGeometryProgramConstantBoolCount = n; }
    ushort getGeometryProgramConstantBoolCount() const { return mGeometryProgramConstantBoolCount; }
    void setGeometryProgramNumOutputVertices(int n) { mGeometryProgramNumOutputVertices = n; }
    int getGeometryProgramNumOutputVertices() const { return mGeometryProgramNumOutputVertices; }
    void setMaxPointSize(Real s) { mMaxPointSize = s; }
    Real getMaxPointSize() const { return mMaxPointSize; }
    void setNumVertexTextureUnits(ushort n) { mNumVertexTextureUnits = n; }
    ushort getNumVertexTextureUnits() const { return mNumVertexTextureUnits; }
    void setVertexTextureUnitsShared(bool shared) { mVertexTextureUnitsShared = shared; }
    bool getVertexTextureUnitsShared() const { return mVertexTextureUnitsShared; }

    void addShaderProfile(const String& profile) { mSupportedShaderProfiles.insert(profile); }
    // Removing a profile that is not in the set does nothing.
    void removeShaderProfile(const String& profile) { mSupportedShaderProfiles.erase(profile); }
    bool isShaderProfileSupported(const String& profile) const
    {
        return mSupportedShaderProfiles.count(profile) != 0;
    }
    // This is the live set, so removing a profile while walking it invalidates the iterator
    // standing on that element.
    const ShaderProfiles& getSupportedShaderProfiles() const { return mSupportedShaderProfiles; }

    /// Writes every field, one readable line each.
    void log(Log* pLog) const;

private:
    DriverVersion mDriverVersion;
    GPUVendor mVendor;
    String mDeviceName;
    String mRenderSystemName;
    // Holds capability bits 0 to 27 only. Since setCapability ORs into the word, it must start at
    // zero for unset capabilities to read as false.
    uint32 mCapabilities[CAPS_CATEGORY_COUNT];
    bool mCategoryRelevant[CAPS_CATEGORY_COUNT];
    ushort mNumTextureUnits;
    ushort mStencilBufferBitDepth;
    ushort mNumMultiRenderTargets;
    ushort mVertexProgramConstantFloatCount;
    ushort mVertexProgramConstantIntCount;
    ushort mVertexProgramConstantBoolCount;
    ushort mFragmentProgramConstantFloatCount;
    ushort mFragmentProgramConstantIntCount;
    ushort mFragmentProgramConstantBoolCount;
    ushort mGeometryProgramConstantFloatCount;
    ushort mGeometryProgramConstantIntCount;
    ushort mGeometryProgramConstantBoolCount;
    int mGeometryProgramNumOutputVertices;
    Real mMaxPointSize;
    ushort mNumVertexTextureUnits;
    bool mVertexTextureUnitsShared;
    ShaderProfiles mSupportedShaderProfiles;
};

}

#endif
