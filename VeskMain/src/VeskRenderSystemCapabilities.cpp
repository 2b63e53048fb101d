/*
 * Describes what a graphics device can do: capability flags grouped into category words, numeric
 * limits, driver details and shader profiles. A new object claims next to nothing until it is
 * filled in. One label table names the capabilities, and log walks it twice, first for everything
 * outside the GL category and then, if that category is marked relevant, for the GL entries. The
 * same object answers the queries by which RenderSystem decides on vertex textures and texture
 * unit limits.
 */
#include "VeskRenderSystemCapabilities.h"

#include "VeskLog.h"
#include "VeskStringConverter.h"

namespace Vesk {

String DriverVersion::toString() const
{
    return StringConverter::toString(major) + "." + StringConverter::toString(minor) + "." +
           StringConverter::toString(release) + "." + StringConverter::toString(build);
}

// Starts from the least a device offers: one render target, a point size of 1, and zero for the
// other limits. Code that reads a limit before detection therefore sees too little rather than too
// much.
RenderSystemCapabilities::RenderSystemCapabilities()
    : mVendor(GPU_UNKNOWN), mNumTextureUnits(0), mStencilBufferBitDepth(0), mNumMultiRenderTargets(1),
      mVertexProgramConstantFloatCount(0), mVertexProgramConstantIntCount(0),
      mVertexProgramConstantBoolCount(0), mFragmentProgramConstantFloatCount(0),
      mFragmentProgramConstantIntCount(0), mFragmentProgramConstantBoolCount(0),
      mGeometryProgramConstantFloatCount(0), mGeometryProgramConstantIntCount(0),
      mGeometryProgramConstantBoolCount(0), mGeometryProgramNumOutputVertices(0), mMaxPointSize(1),
      mNumVertexTextureUnits(0), mVertexTextureUnitsShared(false)
{
    for (int i = 0; i < CAPS_CATEGORY_COUNT; ++i)
    {
        // Each category has its own word of flags, and a zero word means that none of its
        // capabilities is present.
        mCapabilities[i] = 0;
        // The common words always matter; render-system words are marked by their owners.
        mCategoryRelevant[i] = i < CAPS_CATEGORY_GL;
    }
}

// The enum value is the index into the table, so the names must stay in the order of GPUVendor. A
// vendor added to the enum needs a name at the same position, or its entry would be a null
// pointer. Values outside the range, such as a bad cast, give "unknown".
String RenderSystemCapabilities::vendorToString(GPUVendor v)
{
    static const char* names[GPU_VENDOR_COUNT] = {"unknown", "nvidia", "ati",    "intel",
                                                  "s3",      "matrox", "3dlabs", "sis"};
    return (v >= 0 && v < GPU_VENDOR_COUNT) ? names[v] : "unknown";
}

// The table is built on the first call and shared afterwards, so the reference stays valid for
// callers to keep. Its order is the order of the log lines. A new capability needs an entry here
// to show up in the log; its category comes from categoryOf, not from its place in the list.
const std::vector<CapabilityLabel>& RenderSystemCapabilities::getCapabilityLabels()
{
    static const std::vector<CapabilityLabel> labels = {
        {CAP_FIXED_FUNCTION, "Fixed function pipeline"},
        {CAP_AUTOMIPMAP, "Hardware generation of mipmaps"},
        {CAP_BLENDING, "Texture blending"},
        {CAP_ANISOTROPY, "Anisotropic texture filtering"},
        {CAP_DOT3, "Dot product texture operation"},
        {CAP_CUBEMAPPING, "Cube mapping"},
        {CAP_HWSTENCIL, "Hardware stencil buffer"},
        {CAP_VBO, "Vertex buffer objects"},
        {CAP_VERTEX_PROGRAM, "Vertex programs"},
        {CAP_FRAGMENT_PROGRAM, "Fragment programs"},
        {CAP_GEOMETRY_PROGRAM, "Geometry programs"},
        {CAP_SCISSOR_TEST, "Scissor rectangle"},
        {CAP_TWO_SIDED_STENCIL, "Two sided stencil"},
        {CAP_STENCIL_WRAP, "Wrap stencil values"},
        {CAP_HWOCCLUSION, "Hardware occlusion query"},
        {CAP_USER_CLIP_PLANES, "User clip planes"},
        {CAP_VERTEX_FORMAT_UBYTE4, "UBYTE4 vertex element type"},
        {CAP_INFINITE_FAR_PLANE, "Infinite far plane projection"},
        {CAP_HWRENDER_TO_TEXTURE, "Hardware render-to-texture"},
        {CAP_TEXTURE_FLOAT, "Floating point textures"},
        {CAP_NON_POWER_OF_2_TEXTURES, "Non-power-of-two textures"},
        {CAP_TEXTURE_3D, "Volume textures"},
        {CAP_POINT_SPRITES, "Point sprites"},
        {CAP_POINT_EXTENDED_PARAMETERS, "Extended point parameters"},
        {CAP_VERTEX_TEXTURE_FETCH, "Vertex texture fetch"},
        {CAP_MIPMAP_LOD_BIAS, "Mipmap level of detail bias"},
        {CAP_HWRENDER_TO_VERTEX_BUFFER, "Render to vertex buffer"},
        {CAP_TEXTURE_COMPRESSION, "Texture compression"},
        {CAP_TEXTURE_COMPRESSION_DXT, "Texture compression DXT"},
        {CAP_TEXTURE_COMPRESSION_VTC, "Texture compression VTC"},
        {CAP_MRT, "Multiple render targets"},
        {CAP_ALPHA_TO_COVERAGE, "Alpha to coverage"},
        {CAP_ADVANCED_BLEND_OPERATIONS, "Advanced blend operations"},

        {CAP_GL1_5_NOVBO, "GL 1.5 without VBO extension"},
        {CAP_FBO, "Frame buffer objects"},
        {CAP_FBO_ARB, "Frame buffer objects (ARB draw buffers)"},
        {CAP_FBO_ATI, "Frame buffer objects (ATI draw buffers)"},
        {CAP_PBUFFER, "PBuffer support"},
        {CAP_GL1_5_NOHWOCCLUSION, "GL 1.5 without HW occlusion extension"},
        {CAP_POINT_EXTENDED_PARAMETERS_ARB, "Extended point parameters (ARB)"},
        {CAP_POINT_EXTENDED_PARAMETERS_EXT, "Extended point parameters (EXT)"},
    };
    return labels;
}

// Writes one message per line in a fixed order: identity, common capabilities, limits, shader
// profiles, then the GL entries. A null log is accepted and writes nothing.
void RenderSystemCapabilities::log(Log* pLog) const
{
    if (!pLog)
        return;
    auto yesNo = [](bool b) { return String(b ? "yes" : "no"); };
    auto num = [](unsigned int n) { return StringConverter::toString(n); };
    pLog->logMessage("RenderSystem capabilities");
    pLog->logMessage("-------------------------");
    pLog->logMessage("RenderSystem Name: " + mRenderSystemName);
    pLog->logMessage("GPU Vendor: " + vendorToString(mVendor));
    pLog->logMessage("Device Name: " + mDeviceName);
    pLog->logMessage("Driver Version: " + mDriverVersion.toString());
    const std::vector<CapabilityLabel>& labels = getCapabilityLabels();
    // GL entries are held back for the end, where they appear only if the category applies.
    for (const CapabilityLabel& c : labels)
        if (categoryOf(c.capability) != CAPS_CATEGORY_GL)
            pLog->logMessage(String(" * ") + c.label + ": " + yesNo(hasCapability(c.capability)));
    pLog->logMessage(" * Texture units: " + num(mNumTextureUnits));
    pLog->logMessage(" * Stencil buffer bit depth: " + num(mStencilBufferBitDepth));
    pLog->logMessage(" * Vertex program constants: float " + num(mVertexProgramConstantFloatCount) +
                     ", int " + num(mVertexProgramConstantIntCount) + ", bool " +
                     num(mVertexProgramConstantBoolCount));
    pLog->logMessage(" * Fragment program constants: float " + num(mFragmentProgramConstantFloatCount) +
                     ", int " + num(mFragmentProgramConstantIntCount) + ", bool " +
                     num(mFragmentProgramConstantBoolCount));
    pLog->logMessage(" * Geometry program constants: float " + num(mGeometryProgramConstantFloatCount) +
                     ", int " + num(mGeometryProgramConstantIntCount) + ", bool " +
                     num(mGeometryProgramConstantBoolCount));
    pLog->logMessage(" * Geometry program output vertices: " +
                     StringConverter::toString(mGeometryProgramNumOutputVertices));
    pLog->logMessage(" * Multiple render targets: " + num(mNumMultiRenderTargets));
    pLog->logMessage(" * Max point size: " + StringConverter::toString(mMaxPointSize));
    // The suffix matters to users of vertex textures: RenderSystem::_setVertexTexture binds
    // through the ordinary units only when they are shared, and throws otherwise.
    pLog->logMessage(" * Vertex texture units: " + num(mNumVertexTextureUnits) +
                     (mVertexTextureUnitsShared ? " (shared with fragment units)" : ""));
    // Each profile brings its own leading space, so the label below ends in a bare colon. Two
    // profiles a and b give ": a b", and an empty set leaves nothing after the colon.
    String profiles;
    for (const String& p : mSupportedShaderProfiles)
        profiles += " " + p;
    pLog->logMessage(" * Supported shader profiles:" + profiles);
    // The constructor leaves this category unmarked. Without the check, a render system that has
    // nothing to do with GL would list every GL entry as "no", as if a feature were lacking.
    if (mCategoryRelevant[CAPS_CATEGORY_GL])
    {
        for (const CapabilityLabel& c : labels)
            if (categoryOf(c.capability) == CAPS_CATEGORY_GL)
                pLog->logMessage(String(" * ") + c.label + ": " + yesNo(hasCapability(c.capability)));
    }
}

}
