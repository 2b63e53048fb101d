// Capability detection and the choices made from capabilities, fed with the
// facts of drivers this machine does not have. No GL context.

// gtest first: the GL headers pull in X11's macros (None), which break its templates.
#include <gtest/gtest.h>

#include "core/VeskGLCapabilities.h"

#include <initializer_list>

using namespace Vesk;

namespace {

// Builds the expected capability word from bit positions, so a failing comparison can be read
// against the bit numbers of the table. The positions are ORed together: order and duplicates do
// not matter, an empty list gives 0, and {4} gives 16. Each number has to lie between 0 and 31, as
// a shift outside the width of the word is undefined.
uint32 bits(std::initializer_list<int> numbers)
{
    uint32 word = 0;
    for (int n : numbers)
        word |= 1u << n;
    return word;
}

// Runs detection into a fresh capabilities object on each call. Tests that change a fact and
// detect again therefore see nothing left over from the earlier run, which matters where they
// expect a capability to have gone.
RenderSystemCapabilities detect(const GLDriverFacts& f)
{
    RenderSystemCapabilities caps;
    fillGLCapabilities(f, caps);
    return caps;
}

// The base the other driver descriptions are built on. It sets names and the point size range and
// leaves the version and extension flags alone, so the tests count on those being false by
// default. A flag that defaulted to true would show up in the exact words compared in the first
// test.
GLDriverFacts gl11()
{
    GLDriverFacts f;
    f.renderSystemName = "OpenGL Rendering Subsystem";
    f.vendor = "Mesa/X.org";
    f.renderer = "Software Rasterizer";
    f.pointSizeRange[0] = 1;
    f.pointSizeRange[1] = 64;
    return f;
}

// Versions are independent flags, so each one up to 2.0 has to be set by hand; setting GL_2_0 does
// not imply the earlier ones. The two ARB extensions are kept beside core GL 1.5 because their
// absence is what produces the core-only marks.
GLDriverFacts gl20()
{
    GLDriverFacts f = gl11();
    f.GL_1_3 = f.GL_1_4 = f.GL_1_5 = f.GL_2_0 = true;
    f.ARB_vertex_buffer_object = f.ARB_occlusion_query = true;
    f.maxTextureUnits = 4;
    // Differs on purpose from the 64 in the point size range inherited from gl11(), so a test can
    // tell which of the two queries supplied the maximum.
    f.pointSizeMax = 63.5f;
    return f;
}

/// A GL 1.3 driver that reaches everything later through extensions.
GLDriverFacts gl13WithExtensions()
{
    GLDriverFacts f = gl11();
    f.GL_1_3 = true;
    // Smaller than the 16 image units below, so the reported number of units shows which limit was
    // used.
    f.maxTextureUnits = 4;
    f.SGIS_generate_mipmap = true;
    f.ARB_vertex_buffer_object = true;
    f.ARB_occlusion_query = true;
    f.ARB_vertex_program = true;
    // The limits here are all different numbers (96, 16, 24, 4), so a value copied into the wrong
    // capability fails a test instead of matching by chance.
    f.maxVertexProgramLocalParameters = 96;
    f.ARB_fragment_program = true;
    f.maxTextureImageUnits = 16;
    f.maxFragmentProgramLocalParameters = 24;
    f.ARB_shading_language_100 = f.ARB_shader_objects = f.ARB_fragment_shader = f.ARB_vertex_shader = true;
    f.EXT_geometry_shader4 = true;
    f.NV_transform_feedback = true;
    f.EXT_framebuffer_object = true;
    f.ARB_draw_buffers = true;
    f.ATI_draw_buffers = true;
    f.maxDrawBuffers = 4;
    f.EXT_stencil_two_side = f.EXT_stencil_wrap = true;
    f.ARB_point_sprite = true;
    f.EXT_texture_lod_bias = true;
    f.stencilBits = 8;
    return f;
}

}

// Compares whole words instead of asking for single capabilities, so a bit set without reason
// fails just as a missing one does. A new capability that is always set has to be added to these
// lists.
TEST(CapabilityWords, NothingButGL11SetsOnlyTheAlwaysSetBits)
{
    RenderSystemCapabilities caps = detect(gl11());
    EXPECT_EQ(caps.getCapabilityWord(CAPS_CATEGORY_COMMON), bits({11, 15, 16, 17, 21}));
    EXPECT_EQ(caps.getCapabilityWord(CAPS_CATEGORY_COMMON_2), bits({4}));
    EXPECT_EQ(caps.getCapabilityWord(CAPS_CATEGORY_COMMON_3), 0u);
    EXPECT_EQ(caps.getCapabilityWord(CAPS_CATEGORY_GL), 0u);
    // The GL category counts as relevant even though its word is 0: relevance tells who filled the
    // capabilities in, not whether a bit is set.
    EXPECT_TRUE(caps.isCategoryRelevant(CAPS_CATEGORY_GL));
    EXPECT_EQ(caps.getNumTextureUnits(), 1) << "no multitexturing";
    // One target is the floor without any multiple render target support, so code that loops over
    // targets need not treat 0 specially.
    EXPECT_EQ(caps.getNumMultiRenderTargets(), 1);
    EXPECT_EQ(caps.getMaxPointSize(), 64.0f) << "second integer of the point size range";
    EXPECT_TRUE(caps.getSupportedShaderProfiles().empty());
}

// The opposite end from the GL 1.1 test: the facts are switched on together and the complete words
// compared. Bits 6 and 8 of the first word and bit 3 of the second stay clear even here, so a
// change that starts to set one of them is caught.
TEST(CapabilityWords, EveryFlagGivesEveryBitOfTheTable)
{
    GLDriverFacts f = gl20();
    // The vendor from gl11() would be detected as GPU_UNKNOWN, so it is replaced to give the
    // vendor check at the end something to find.
    f.vendor = "NVIDIA Corporation";
    f.EXT_texture_filter_anisotropic = f.ARB_point_parameters = f.EXT_point_parameters = true;
    f.stencilBits = 8;
    f.ARB_vertex_program = f.ARB_fragment_program = f.ATI_fragment_shader = true;
    f.NV_register_combiners2 = f.NV_texture_shader = true;
    f.EXT_geometry_shader4 = f.NV_transform_feedback = true;
    f.EXT_texture_compression_s3tc = f.NV_texture_compression_vtc = true;
    f.ARB_texture_non_power_of_two = f.ARB_texture_float = true;
    f.EXT_framebuffer_object = true;
    f.maxDrawBuffers = 8;
    f.supportsPBuffers = true;
    f.hasVertexShaderName = true;
    f.maxVertexTextureImageUnits = 4;
    f.hasMultisampleName = true;
    RenderSystemCapabilities caps = detect(f);
    EXPECT_EQ(caps.getCapabilityWord(CAPS_CATEGORY_COMMON),
              bits({0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}));
    EXPECT_EQ(caps.getCapabilityWord(CAPS_CATEGORY_COMMON_2), bits({0, 1, 2, 4, 5, 6, 7}));
    // GL 2.0 has core buffers, queries and draw buffers: no ARB/ATI variants, no core-only marks.
    EXPECT_EQ(caps.getCapabilityWord(CAPS_CATEGORY_GL), bits({2, 5, 7, 8}));
    EXPECT_EQ(caps.getVendor(), GPU_NVIDIA);
}

// Checks that names, version and geometry limits pass through unchanged, and that shader profiles
// follow from combinations of flags. The profile collections are compared whole, so an extra
// profile fails as well.
TEST(CapabilityDetection, NamesVersionAndProfilesInTheirConditions)
{
    GLDriverFacts f = gl20();
    f.driverVersion.major = 2;
    f.driverVersion.minor = 1;
    f.driverVersion.release = 2;
    f.renderer = "GeForce 8800 GTX/PCI/SSE2";
    f.ARB_vertex_program = f.NV_vertex_program2_option = f.NV_vertex_program3 = f.NV_vertex_program4 = true;
    f.ARB_fragment_program = f.NV_fragment_program_option = f.NV_fragment_program2 = true;
    f.EXT_geometry_shader4 = true;
    f.maxGeometryUniformComponents = 2048;
    f.maxGeometryOutputVertices = 1024;
    RenderSystemCapabilities caps = detect(f);
    EXPECT_EQ(caps.getDeviceName(), "GeForce 8800 GTX/PCI/SSE2");
    EXPECT_EQ(caps.getRenderSystemName(), "OpenGL Rendering Subsystem");
    EXPECT_EQ(caps.getDriverVersion().major, 2);
    EXPECT_EQ(caps.getDriverVersion().minor, 1);
    EXPECT_EQ(caps.getDriverVersion().release, 2);
    EXPECT_EQ(caps.getSupportedShaderProfiles(),
              (RenderSystemCapabilities::ShaderProfiles{"arbvp1", "vp30", "vp40", "gp4vp", "gpu_vp", "arbfp1",
                                                        "fp30", "fp40", "glsl", "nvgp4", "gpu_gp", "gp4gp"}));
    EXPECT_EQ(caps.getGeometryProgramConstantFloatCount(), 2048);
    EXPECT_EQ(caps.getGeometryProgramNumOutputVertices(), 1024);

    // The NV options mean nothing without the ARB program extension they extend.
    f.ARB_vertex_program = f.ARB_fragment_program = false;
    // The NV flags are still true for this second run, yet the arbvp1 and arbfp1 groups have to
    // vanish completely. What remains comes from GL 2.0 and the geometry shader extension, whose
    // facts were not touched.
    caps = detect(f);
    EXPECT_EQ(caps.getSupportedShaderProfiles(),
              (RenderSystemCapabilities::ShaderProfiles{"glsl", "nvgp4", "gpu_gp", "gp4gp"}));
}

// Separates features an extension can supply from those that need a later core version. The first
// loop lists what must be found through extensions alone; the second lists what must stay off,
// including geometry programs and transform feedback although their extension flags are set.
TEST(CapabilityDetection, GL13DriverReachesLaterFeaturesThroughExtensions)
{
    RenderSystemCapabilities caps = detect(gl13WithExtensions());
    EXPECT_TRUE(caps.hasCapability(CAP_AUTOMIPMAP)) << "GL_SGIS_generate_mipmap";
    for (Capabilities c : {CAP_BLENDING, CAP_DOT3, CAP_CUBEMAPPING, CAP_TEXTURE_COMPRESSION, CAP_VBO,
                           CAP_HWOCCLUSION, CAP_TWO_SIDED_STENCIL, CAP_STENCIL_WRAP, CAP_POINT_SPRITES,
                           CAP_MIPMAP_LOD_BIAS, CAP_FBO, CAP_MRT, CAP_FBO_ARB, CAP_FBO_ATI, CAP_HWRENDER_TO_TEXTURE,
                           CAP_VERTEX_PROGRAM, CAP_FRAGMENT_PROGRAM})
        EXPECT_TRUE(caps.hasCapability(c)) << std::hex << c;
    // Needs GL 1.4 / 1.5 / 2.0 themselves.
    for (Capabilities c : {CAP_POINT_EXTENDED_PARAMETERS, CAP_GL1_5_NOVBO, CAP_GL1_5_NOHWOCCLUSION,
                           CAP_GEOMETRY_PROGRAM, CAP_HWRENDER_TO_VERTEX_BUFFER, CAP_ADVANCED_BLEND_OPERATIONS,
                           CAP_TEXTURE_COMPRESSION_DXT, CAP_PBUFFER})
        EXPECT_FALSE(caps.hasCapability(c)) << std::hex << c;
    EXPECT_TRUE(caps.isShaderProfileSupported("glsl")) << "all four ARB shader extensions";
    // The geometry extension is present, but its profile is withheld together with the geometry
    // capability, because the driver lacks GL 2.0.
    EXPECT_FALSE(caps.isShaderProfileSupported("nvgp4"));
    // The larger of the two limits counts once fragment programs exist: 4 multitexture units
    // against 16 image units gives 16.
    EXPECT_EQ(caps.getNumTextureUnits(), 16) << "image units of fragment programs beyond the 4 units";
    GLDriverFacts many = gl13WithExtensions();
    // With 32 image units the result has to be cut to kMaxTextureUnits. Together with the uncut 16
    // above, this holds only while that constant lies between 16 and 32; raising it beyond 32
    // needs a larger number here.
    many.maxTextureImageUnits = 32;
    EXPECT_EQ(detect(many).getNumTextureUnits(), kMaxTextureUnits) << "no more units than the per-unit state holds";
    EXPECT_EQ(caps.getNumMultiRenderTargets(), 4);
    EXPECT_EQ(caps.getVertexProgramConstantFloatCount(), 96);
    EXPECT_EQ(caps.getFragmentProgramConstantFloatCount(), 24);
    EXPECT_EQ(caps.getStencilBufferBitDepth(), 8);
    // Without GL 1.4 the maximum comes from the point size range, so the upper bound of 64 set in
    // gl11() is expected.
    EXPECT_EQ(caps.getMaxPointSize(), 64.0f);

    // Missing one of the four ARB shader extensions: no GLSL.
    GLDriverFacts f = gl13WithExtensions();
    // A new copy of the facts is used, so the missing extension is the one difference from the
    // driver that reported GLSL above.
    f.ARB_fragment_shader = false;
    EXPECT_FALSE(detect(f).isShaderProfileSupported("glsl"));
}

TEST(CapabilityDetection, GL15WithoutARBExtensionsUsesTheCoreEntryPoints)
{
    GLDriverFacts f = gl20();
    f.GL_2_0 = false;
    f.ARB_vertex_buffer_object = false;
    f.ARB_occlusion_query = false;
    RenderSystemCapabilities caps = detect(f);
    EXPECT_TRUE(caps.hasCapability(CAP_VBO));
    EXPECT_TRUE(caps.hasCapability(CAP_GL1_5_NOVBO));
    EXPECT_TRUE(caps.hasCapability(CAP_HWOCCLUSION));
    EXPECT_TRUE(caps.hasCapability(CAP_GL1_5_NOHWOCCLUSION));

    // Older than GL 1.5: only the extensions count, and never as core-only.
    f.GL_1_5 = false;
    f.ARB_vertex_buffer_object = true;
    f.NV_occlusion_query = true;
    caps = detect(f);
    EXPECT_TRUE(caps.hasCapability(CAP_VBO));
    EXPECT_FALSE(caps.hasCapability(CAP_GL1_5_NOVBO));
    EXPECT_TRUE(caps.hasCapability(CAP_HWOCCLUSION)) << "GL_NV_occlusion_query";
    EXPECT_FALSE(caps.hasCapability(CAP_GL1_5_NOHWOCCLUSION));
    // With neither core 1.5 nor an extension left, both capabilities have to disappear along with
    // their marks.
    f.NV_occlusion_query = false;
    f.ARB_vertex_buffer_object = false;
    caps = detect(f);
    EXPECT_FALSE(caps.hasCapability(CAP_VBO));
    EXPECT_FALSE(caps.hasCapability(CAP_HWOCCLUSION));
}

// Runs a table of drivers through detection. Frame buffer objects are reported when the extension
// is joined by some form of draw buffers: GL 2.0, ARB or ATI. Multiple targets follow the same
// condition, while render to texture needs just the FBO extension or PBuffers.
TEST(CapabilityDetection, FrameBufferObjectsNeedDrawBuffersAndCapTheTargetsAtEight)
{
    struct Case
    {
        const char* name;
        bool gl2, fbo, arbDraw, atiDraw, pbuffers;
        int maxDrawBuffers;
        bool expectFBO, expectRTT, expectPBuffer;
        // The smaller of maxDrawBuffers and 8 when FBOs are reported, otherwise 1. So 16 gives 8,
        // 4 stays 4, 9 gives 8, and the row with FBOs but no draw buffers gives 1 although it
        // states 8 buffers.
        ushort expectMRT;
    } const cases[] = {
        {"GL 2.0 with FBOs", true, true, false, false, false, 16, true, true, false, 8},
        {"GL 2.0 with FBOs, 4 buffers", true, true, false, false, false, 4, true, true, false, 4},
        {"GL 2.0 without FBOs", true, false, true, false, false, 8, false, false, false, 1},
        {"GL 2.0 without FBOs, PBuffers", true, false, false, false, true, 8, false, true, true, 1},
        {"FBOs without draw buffers", false, true, false, false, false, 8, false, true, false, 1},
        {"GL 2.0 with FBOs and ARB draw buffers", true, true, true, false, false, 8, true, true, false, 8},
        {"FBOs with ARB draw buffers", false, true, true, false, false, 2, true, true, false, 2},
        {"FBOs with ATI draw buffers", false, true, false, true, false, 9, true, true, false, 8},
    };
    for (const Case& c : cases)
    {
        GLDriverFacts f = gl20();
        // The other version flags keep their values from gl20(), so rows with gl2 false describe a
        // GL 1.5 driver and differ from the rest in nothing but the columns of the table.
        f.GL_2_0 = c.gl2;
        f.EXT_framebuffer_object = c.fbo;
        f.ARB_draw_buffers = c.arbDraw;
        f.ATI_draw_buffers = c.atiDraw;
        f.supportsPBuffers = c.pbuffers;
        f.maxDrawBuffers = c.maxDrawBuffers;
        RenderSystemCapabilities caps = detect(f);
        EXPECT_EQ(caps.hasCapability(CAP_FBO), c.expectFBO) << c.name;
        // Uses the FBO column on purpose: the two capabilities are expected to be set or cleared
        // together.
        EXPECT_EQ(caps.hasCapability(CAP_MRT), c.expectFBO) << c.name;
        EXPECT_EQ(caps.hasCapability(CAP_HWRENDER_TO_TEXTURE), c.expectRTT) << c.name;
        EXPECT_EQ(caps.hasCapability(CAP_PBUFFER), c.expectPBuffer) << c.name;
        EXPECT_EQ(caps.getNumMultiRenderTargets(), c.expectMRT) << c.name;
        // True for a single row, the one with ATI draw buffers. The ATI fact alone is not enough;
        // FBOs must be reported and GL 2.0 must be absent.
        EXPECT_EQ(caps.hasCapability(CAP_FBO_ATI), c.expectFBO && !c.gl2 && c.atiDraw) << c.name;
        // GL 2.0 has its own draw buffers: the variants only mark older drivers.
        EXPECT_EQ(caps.hasCapability(CAP_FBO_ARB), c.expectFBO && !c.gl2 && c.arbDraw) << c.name;
    }
}

// The vendor is searched for anywhere in the string, with exact case, and the first match in a
// fixed order wins. "ATI and NVIDIA" gives NVIDIA, so that name is tried before ATI and need not
// stand at the start, while "3Dlabs" and "nvidia" match nothing.
TEST(CapabilityDetection, VendorsInTheirOrderAndAutomaticMipmaps)
{
    struct Case
    {
        const char* vendor;
        GPUVendor expect;
    } const cases[] = {
        {"NVIDIA Corporation", GPU_NVIDIA},
        {"ATI Technologies Inc.", GPU_ATI},
        {"ATI and NVIDIA", GPU_NVIDIA},
        {"Intel Open Source Technology Center", GPU_INTEL},
        {"S3 Graphics", GPU_S3},
        {"Matrox Graphics Inc.", GPU_MATROX},
        {"3DLabs", GPU_3DLABS},
        {"3Dlabs", GPU_UNKNOWN},
        {"SiS", GPU_SIS},
        {"nvidia", GPU_UNKNOWN},
        {"Mesa/X.org", GPU_UNKNOWN},
        {"", GPU_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        GLDriverFacts f = gl20();
        f.vendor = c.vendor;
        RenderSystemCapabilities caps = detect(f);
        EXPECT_EQ(caps.getVendor(), c.expect) << c.vendor;
        // Automatic mipmaps are withheld from these two vendors whatever the driver claims. An
        // unknown vendor is not affected and keeps them.
        const bool distrusted = c.expect == GPU_INTEL || c.expect == GPU_SIS;
        EXPECT_EQ(caps.hasCapability(CAP_AUTOMIPMAP), !distrusted) << c.vendor;
        // Repeats the check by the other route, with the extension in place of core GL 1.4, since
        // the vendor rule must hold for both.
        f.GL_1_4 = false;
        f.SGIS_generate_mipmap = true;
        EXPECT_EQ(detect(f).hasCapability(CAP_AUTOMIPMAP), !distrusted) << c.vendor << " with the SGIS extension";
    }
}

// Fragment programs can come from three sources: the NV pair of register combiners and texture
// shader, the ATI extension, or the ARB extension. Each adds its own profiles, and the sources can
// be combined.
TEST(CapabilityDetection, FragmentProgramPaths)
{
    GLDriverFacts f = gl20();
    f.NV_register_combiners2 = true;
    EXPECT_FALSE(detect(f).hasCapability(CAP_FRAGMENT_PROGRAM)) << "register combiners alone";
    f.NV_texture_shader = true;
    RenderSystemCapabilities caps = detect(f);
    EXPECT_TRUE(caps.hasCapability(CAP_FRAGMENT_PROGRAM));
    EXPECT_TRUE(caps.isShaderProfileSupported("fp20"));

    // Starts again from plain GL 2.0, which drops the two NV flags; otherwise they would already
    // grant the capability and hide whether the ATI path works.
    f = gl20();
    f.ATI_fragment_shader = true;
    caps = detect(f);
    EXPECT_TRUE(caps.hasCapability(CAP_FRAGMENT_PROGRAM));
    for (const char* p : {"ps_1_4", "ps_1_3", "ps_1_2", "ps_1_1"})
        EXPECT_TRUE(caps.isShaderProfileSupported(p)) << p;
    EXPECT_FALSE(caps.isShaderProfileSupported("arbfp1"));
    // The ATI path brings a fixed count of 8, as no limit was set in the facts for it to read.
    EXPECT_EQ(caps.getFragmentProgramConstantFloatCount(), 8);

    // The ATI flag is still set, so this driver has both. The profiles of the two add up, but the
    // constant count has to be one number, and the ARB limit of 64 replaces the 8.
    f.ARB_fragment_program = true;
    f.maxFragmentProgramLocalParameters = 64;
    caps = detect(f);
    EXPECT_EQ(caps.getFragmentProgramConstantFloatCount(), 64) << "the ARB count wins over ATI's 8";
    EXPECT_TRUE(caps.isShaderProfileSupported("ps_1_4"));
    EXPECT_TRUE(caps.isShaderProfileSupported("arbfp1"));
}

// Raises the version step by step while the extension flags stay set. GL 1.4 and 1.5 change
// nothing; setting GL_2_0 alone turns both features on. Removing the NV extension afterwards shows
// that transform feedback needs the version and the extension together.
TEST(CapabilityDetection, TransformFeedbackAndGeometryProgramsNeedGL20)
{
    GLDriverFacts f = gl13WithExtensions();
    f.GL_1_4 = f.GL_1_5 = true;
    EXPECT_FALSE(detect(f).hasCapability(CAP_HWRENDER_TO_VERTEX_BUFFER));
    f.GL_2_0 = true;
    RenderSystemCapabilities caps = detect(f);
    EXPECT_TRUE(caps.hasCapability(CAP_HWRENDER_TO_VERTEX_BUFFER));
    EXPECT_TRUE(caps.hasCapability(CAP_GEOMETRY_PROGRAM));
    f.NV_transform_feedback = false;
    EXPECT_FALSE(detect(f).hasCapability(CAP_HWRENDER_TO_VERTEX_BUFFER));
}

// Changes one limit at a time on a GL 2.0 driver and checks the capability or number that depends
// on it, including the zero cases.
TEST(CapabilityDetection, LimitsFromTheirQueries)
{
    GLDriverFacts f = gl20();
    // Zero stencil bits must clear the hardware stencil capability as well as report a depth of 0,
    // so callers can test either.
    f.stencilBits = 0;
    RenderSystemCapabilities caps = detect(f);
    EXPECT_FALSE(caps.hasCapability(CAP_HWSTENCIL));
    EXPECT_EQ(caps.getStencilBufferBitDepth(), 0);
    EXPECT_EQ(caps.getNumTextureUnits(), 4) << "multitexture units without fragment programs";
    // gl20() holds both 63.5 and the older upper bound of 64; getting 63.5 shows that the newer
    // query takes precedence from GL 1.4 on.
    EXPECT_EQ(caps.getMaxPointSize(), 63.5f) << "GL_POINT_SIZE_MAX with GL 1.4";
    EXPECT_FALSE(caps.hasCapability(CAP_VERTEX_TEXTURE_FETCH));
    EXPECT_FALSE(caps.getVertexTextureUnitsShared());

    f.hasVertexShaderName = true;
    // The shared mark follows the presence of vertex shaders, while texture fetch also needs a
    // count above 0. That is why the two answers differ for this driver.
    f.maxVertexTextureImageUnits = 0;
    caps = detect(f);
    EXPECT_FALSE(caps.hasCapability(CAP_VERTEX_TEXTURE_FETCH)) << "a vertex shader without texture units";
    EXPECT_TRUE(caps.getVertexTextureUnitsShared());
    f.maxVertexTextureImageUnits = 16;
    caps = detect(f);
    EXPECT_TRUE(caps.hasCapability(CAP_VERTEX_TEXTURE_FETCH));
    EXPECT_EQ(caps.getNumVertexTextureUnits(), 16);

    f.EXT_texture_compression_s3tc = true;
    // The later version flags are still true, so texture compression depends on GL_1_3 itself and
    // is not inferred from a higher version.
    f.GL_1_3 = false;
    EXPECT_FALSE(detect(f).hasCapability(CAP_TEXTURE_COMPRESSION_DXT)) << "DXT needs texture compression";
}

// Checks the choice among frame buffer objects, PBuffers and copying. Mode 0 tries them in that
// order, mode 1 goes from PBuffers straight to copying without trying FBOs, and mode 2 always
// copies.
TEST(RTTChoice, PreferredModeAndCapabilitiesPickTheStrategy)
{
    struct Case
    {
        int mode;
        bool fbo, pbuffer, rtt;
        GLRTTStrategy expect;
        // Set when an FBO or PBuffer choice had to be given up because render to texture is not
        // claimed. It stays false when copying was the ordinary result: mode 1 without PBuffers is
        // not a fallback in this sense, nor is mode 2.
        bool fellBack;
    } const cases[] = {
        {0, true, true, true, GLRTT_FBO, false},
        {0, false, true, true, GLRTT_PBUFFER, false},
        {0, false, false, false, GLRTT_COPY, false},
        {1, true, true, true, GLRTT_PBUFFER, false},
        {1, true, false, true, GLRTT_COPY, false},
        {2, true, true, true, GLRTT_COPY, false},
        // Custom capabilities that claim a strategy without render to texture.
        {0, true, false, false, GLRTT_COPY, true},
        {0, true, true, false, GLRTT_COPY, true},
        {1, false, true, false, GLRTT_COPY, true},
        {2, true, true, false, GLRTT_COPY, false},
    };
    for (const Case& c : cases)
    {
        // The capabilities are set by hand here instead of being detected, which allows
        // contradictory combinations such as FBOs without render to texture.
        RenderSystemCapabilities caps;
        if (c.fbo)
            caps.setCapability(CAP_FBO);
        if (c.pbuffer)
            caps.setCapability(CAP_PBUFFER);
        if (c.rtt)
            caps.setCapability(CAP_HWRENDER_TO_TEXTURE);
        GLRTTChoice choice = chooseRTTStrategy(c.mode, caps);
        EXPECT_EQ(choice.strategy, c.expect) << c.mode << c.fbo << c.pbuffer << c.rtt;
        EXPECT_EQ(choice.fellBack, c.fellBack) << c.mode << c.fbo << c.pbuffer << c.rtt;
    }

    // Reading the option falls back to mode 0 when the entry is missing or its value is not
    // recognised. The comparison respects case, so "copy" gives 0 where "Copy" gives 2.
    ConfigOptionMap options;
    EXPECT_EQ(rttPreferredMode(options), 0) << "no option";
    for (auto v : {std::make_pair("FBO", 0), std::make_pair("PBuffer", 1), std::make_pair("Copy", 2),
                   std::make_pair("copy", 0), std::make_pair("", 0)})
    {
        options["RTT Preferred Mode"].currentValue = v.first;
        EXPECT_EQ(rttPreferredMode(options), v.second) << v.first;
    }
}

namespace {
// Counts calls to the stand-alone query function below. It lives at file scope because a plain
// function passed as a callback has no state of its own in which to keep the count.
int gCoordQueries = 0;
GLint eightCoords()
{
    ++gCoordQueries;
    return 8;
}
}

// Coordinate sets limit the units just when fragment programs exist, and the result is the smaller
// number: 16 units with 8 sets give 8, while 4 units with 8 sets stay 4.
TEST(FixedFunctionUnits, LimitedByCoordinateSetsOnlyWithFragmentPrograms)
{
    RenderSystemCapabilities caps;
    caps.setNumTextureUnits(16);
    // The counter outlives the test, so it is reset to keep the exact counts below valid when the
    // test is repeated in one process.
    gCoordQueries = 0;
    EXPECT_EQ(fixedFunctionTextureUnitsFor(caps, eightCoords), 16);
    EXPECT_EQ(gCoordQueries, 0) << "not queried without fragment programs";
    caps.setCapability(CAP_FRAGMENT_PROGRAM);
    EXPECT_EQ(fixedFunctionTextureUnitsFor(caps, eightCoords), 8);
    // Exactly one call: the first run without fragment programs must not have queried, and the
    // second must not query twice.
    EXPECT_EQ(gCoordQueries, 1);
    caps.setNumTextureUnits(4);
    EXPECT_EQ(fixedFunctionTextureUnitsFor(caps, eightCoords), 4) << "never raised";
}

// Pins the log wording exactly, with the lines in fixed order: hardware buffers, render to
// texture, program syntaxes. The later checks index [0] and [1] and depend on that order.
TEST(StrategyLog, SaysWhichPathEachChoiceTook)
{
    RenderSystemCapabilities caps;
    caps.setCapability(CAP_VBO);
    caps.setNumMultiRenderTargets(4);
    // Added in the reverse of the order expected in the log line, which shows that the listing
    // does not follow the order of insertion.
    caps.addShaderProfile("glsl");
    caps.addShaderProfile("arbvp1");
    EXPECT_EQ(describeGLStrategies(caps, 0, GLRTTChoice{GLRTT_FBO, false}),
              (StringVector{"GL: Hardware buffers: GL buffer objects",
                            "GL: Render to texture: frame buffer objects, up to 4 targets",
                            "GL: Program syntaxes: arbvp1 glsl"}));

    RenderSystemCapabilities none;
    // The preferred mode is passed beside the choice because the reason cannot be told from the
    // choice alone: copying reads as "PBuffers preferred but not available" for mode 1 and as
    // "preferred" for mode 2.
    StringVector lines = describeGLStrategies(none, 1, GLRTTChoice{GLRTT_COPY, false});
    EXPECT_EQ(lines, (StringVector{"GL: Hardware buffers: system memory (no buffer objects)",
                                   "GL: Render to texture: framebuffer copy (PBuffers preferred but not available)",
                                   "GL: Program syntaxes: none"}));

    // Comes on top of CAP_VBO set earlier. The mark adds a remark to the buffer line and does not
    // replace the capability.
    caps.setCapability(CAP_GL1_5_NOVBO);
    EXPECT_EQ(describeGLStrategies(caps, 2, GLRTTChoice{GLRTT_COPY, false})[0],
              "GL: Hardware buffers: GL buffer objects (GL 1.5 core entry points)");
    EXPECT_EQ(describeGLStrategies(caps, 2, GLRTTChoice{GLRTT_COPY, false})[1],
              "GL: Render to texture: framebuffer copy (preferred)");
    // Mode 0 with copying and the fallback flag set, so the reason given is the contradictory
    // capabilities and not the preference.
    EXPECT_EQ(describeGLStrategies(caps, 0, GLRTTChoice{GLRTT_COPY, true})[1],
              "GL: Render to texture: framebuffer copy (capabilities claim no render to texture)");
    EXPECT_EQ(describeGLStrategies(caps, 0, GLRTTChoice{GLRTT_PBUFFER, false})[1],
              "GL: Render to texture: PBuffers (no frame buffer objects)");
}

// Core GL 3.2 is a second source for geometry programs and their two limits, next to the extension
// on GL 2.0. Only the capability and limits come this way, not the extension's profiles.
TEST(CapabilityDetection, GeometryShadersFromCoreGL32WithoutTheExtension)
{
    GLDriverFacts f = gl20();
    f.GL_3_2 = true;
    f.maxGeometryUniformComponents = 1024;
    f.maxGeometryOutputVertices = 256;
    RenderSystemCapabilities caps = detect(f);
    EXPECT_TRUE(caps.hasCapability(CAP_GEOMETRY_PROGRAM));
    EXPECT_EQ(caps.getGeometryProgramNumOutputVertices(), 256);
    EXPECT_EQ(caps.getGeometryProgramConstantFloatCount(), 1024);
    // The assembly geometry profiles belong to the extension.
    EXPECT_EQ(caps.getSupportedShaderProfiles(), (RenderSystemCapabilities::ShaderProfiles{"glsl"}));

    f.GL_2_0 = false;  // GL 3.2 without GL 2.0 is no real driver; GLSL and its geometry stay off
    // GLSL could otherwise still be reached through these four extensions, so they are cleared
    // along with GL 2.0 to rule out that route.
    f.ARB_shading_language_100 = f.ARB_shader_objects = f.ARB_fragment_shader = f.ARB_vertex_shader = false;
    EXPECT_FALSE(detect(f).hasCapability(CAP_GEOMETRY_PROGRAM));
}
