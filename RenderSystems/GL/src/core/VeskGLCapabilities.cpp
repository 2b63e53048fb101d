/*
 * Turns what the driver reports into the render system's choices. gatherGLDriverFacts() asks the
 * loader and GL and stores the answers as plain values, so it needs a current context and an
 * initialised loader. fillGLCapabilities() runs the detect steps, which read those values and make
 * no GL calls. From the resulting capabilities, further functions choose how to render to
 * textures, limit the fixed-function units and describe the choices as text lines.
 */
#include "core/VeskGLCapabilities.h"

#include "platform/VeskGLSupport.h"
#include "VeskStringConverter.h"

#include <algorithm>

namespace Vesk {

namespace {

GLint getInteger(GLenum name)
{
    // GL leaves the variable alone when it rejects the name, so the initial 0 becomes the answer
    // in that case.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLint getProgramInteger(GLenum target, GLenum name)
{
    GLint value = 0;
    glGetProgramivARB(target, name, &value);
    return value;
}

String glString(GLenum name)
{
    // glGetString returns null on an error, and building a String from null is undefined
    // behaviour.
    const GLubyte* s = glGetString(name);
    return s ? String(reinterpret_cast<const char*>(s)) : String();
}

ushort clampToUShort(int value)
{
    // Clamps before narrowing: -1 becomes 0 and 70000 becomes 65535, where a bare cast would wrap
    // 70000 round to 4464.
    return static_cast<ushort>(std::min(std::max(value, 0), 0xFFFF));
}

bool hasGLSL(const GLDriverFacts& f)
{
    // GL 2.0 has GLSL in core. Below that all four extensions are needed, as each brings only a
    // part of it.
    return f.GL_2_0 || (f.ARB_shading_language_100 && f.ARB_shader_objects && f.ARB_fragment_shader &&
                        f.ARB_vertex_shader);
}

// GLSL geometry shaders: GL_EXT_geometry_shader4 on GL 2.0, or GL 3.2 core (today's drivers).
bool hasGeometryPrograms(const GLDriverFacts& f)
{
    // The GL 2.0 test is not redundant: hasGLSL() also accepts older drivers through the ARB
    // extensions, and those are ruled out here.
    return hasGLSL(f) && f.GL_2_0 && (f.EXT_geometry_shader4 || f.GL_3_2);
}

bool hasDrawBuffers(const GLDriverFacts& f)
{
    // Used by both the gathering and the detection, so the draw-buffer limit is queried exactly
    // when detectRenderToTexture() will read it.
    return f.EXT_framebuffer_object && (f.GL_2_0 || f.ARB_draw_buffers || f.ATI_draw_buffers);
}

}

GLDriverFacts gatherGLDriverFacts(GLSupport& support)
{
    GLDriverFacts f;
    // The GLEW names only read flags that its initialisation filled in; before that they would all
    // say no.
    f.GL_1_3 = GLEW_VERSION_1_3;
    f.GL_1_4 = GLEW_VERSION_1_4;
    f.GL_1_5 = GLEW_VERSION_1_5;
    f.GL_2_0 = GLEW_VERSION_2_0;
    f.GL_3_0 = GLEW_VERSION_3_0;
    f.GL_3_2 = GLEW_VERSION_3_2;

    f.ARB_draw_buffers = GLEW_ARB_draw_buffers;
    f.ARB_fragment_program = GLEW_ARB_fragment_program;
    f.ARB_fragment_shader = GLEW_ARB_fragment_shader;
    f.ARB_multitexture = GLEW_ARB_multitexture;
    f.ARB_occlusion_query = GLEW_ARB_occlusion_query;
    f.ARB_point_parameters = GLEW_ARB_point_parameters;
    f.ARB_point_sprite = GLEW_ARB_point_sprite;
    f.ARB_shader_objects = GLEW_ARB_shader_objects;
    f.ARB_shading_language_100 = GLEW_ARB_shading_language_100;
    f.ARB_texture_compression = GLEW_ARB_texture_compression;
    f.ARB_texture_cube_map = GLEW_ARB_texture_cube_map;
    f.ARB_texture_env_combine = GLEW_ARB_texture_env_combine;
    f.ARB_texture_env_dot3 = GLEW_ARB_texture_env_dot3;
    f.ARB_texture_float = GLEW_ARB_texture_float;
    f.ARB_texture_non_power_of_two = GLEW_ARB_texture_non_power_of_two;
    f.ARB_vertex_buffer_object = GLEW_ARB_vertex_buffer_object;
    f.ARB_vertex_program = GLEW_ARB_vertex_program;
    f.ARB_vertex_shader = GLEW_ARB_vertex_shader;
    f.ATI_draw_buffers = GLEW_ATI_draw_buffers;
    f.ATI_fragment_shader = GLEW_ATI_fragment_shader;
    f.ATI_texture_float = GLEW_ATI_texture_float;
    f.EXT_framebuffer_object = GLEW_EXT_framebuffer_object;
    f.EXT_geometry_shader4 = GLEW_EXT_geometry_shader4;
    f.EXT_point_parameters = GLEW_EXT_point_parameters;
    f.EXT_stencil_two_side = GLEW_EXT_stencil_two_side;
    f.EXT_stencil_wrap = GLEW_EXT_stencil_wrap;
    f.EXT_texture_compression_s3tc = GLEW_EXT_texture_compression_s3tc;
    f.EXT_texture_cube_map = GLEW_EXT_texture_cube_map;
    f.EXT_texture_env_combine = GLEW_EXT_texture_env_combine;
    f.EXT_texture_env_dot3 = GLEW_EXT_texture_env_dot3;
    f.EXT_texture_filter_anisotropic = GLEW_EXT_texture_filter_anisotropic;
    f.EXT_texture_lod_bias = GLEW_EXT_texture_lod_bias;
    f.EXT_transform_feedback = GLEW_EXT_transform_feedback;
    f.NV_fragment_program2 = GLEW_NV_fragment_program2;
    f.NV_fragment_program_option = GLEW_NV_fragment_program_option;
    f.NV_occlusion_query = GLEW_NV_occlusion_query;
    f.NV_register_combiners2 = GLEW_NV_register_combiners2;
    f.NV_texture_compression_vtc = GLEW_NV_texture_compression_vtc;
    f.NV_texture_shader = GLEW_NV_texture_shader;
    f.NV_transform_feedback = GLEW_NV_transform_feedback;
    f.NV_vertex_program2_option = GLEW_NV_vertex_program2_option;
    f.NV_vertex_program3 = GLEW_NV_vertex_program3;
    f.NV_vertex_program4 = GLEW_NV_vertex_program4;
    f.SGIS_generate_mipmap = GLEW_SGIS_generate_mipmap;

    // These two are looked up by extension name through the support object, not through the
    // loader's flags, and are kept apart from ARB_vertex_shader above.
    f.hasVertexShaderName = support.checkExtension("GL_ARB_vertex_shader");
    f.hasMultisampleName = support.checkExtension("GL_ARB_multisample");
    f.supportsPBuffers = support.supportsPBuffers();

    // Each query only where detection reads it, so that a driver is never asked
    // for a limit of an extension it did not report.
    f.stencilBits = getInteger(GL_STENCIL_BITS);
    // A limit whose condition fails keeps the value GLDriverFacts starts with, so a detect step
    // must test the same condition before it relies on the limit.
    if (f.GL_1_3 || f.ARB_multitexture)
        f.maxTextureUnits = getInteger(GL_MAX_TEXTURE_UNITS);
    if (f.ARB_fragment_program)
        f.maxTextureImageUnits = getInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB);
    // Requires GL_ARB_vertex_program / GL_ARB_fragment_program.
    if (f.ARB_vertex_program)
        f.maxVertexProgramLocalParameters =
            getProgramInteger(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB);
    if (f.ARB_fragment_program)
        f.maxFragmentProgramLocalParameters =
            getProgramInteger(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB);
    // Requires GL 2.0 and GL_EXT_geometry_shader4, or GL 3.2 (the same enums).
    if (hasGeometryPrograms(f))
    {
        f.maxGeometryUniformComponents = getInteger(GL_MAX_GEOMETRY_UNIFORM_COMPONENTS_EXT);
        f.maxGeometryOutputVertices = getInteger(GL_MAX_GEOMETRY_OUTPUT_VERTICES_EXT);
    }
    // Requires GL_EXT_framebuffer_object and GL 2.0 or a draw-buffers extension.
    if (hasDrawBuffers(f))
        f.maxDrawBuffers = getInteger(GL_MAX_DRAW_BUFFERS_ARB);
    // detectPoints() repeats this GL 1.4 test and so reads only the field that was filled here.
    if (f.GL_1_4)
    {
        glGetFloatv(GL_POINT_SIZE_MAX, &f.pointSizeMax);
    }
    else
    {
        // Zeroed so that a rejected query yields an empty range and not stray values.
        GLint range[2] = {0, 0};
        glGetIntegerv(GL_POINT_SIZE_RANGE, range);
        f.pointSizeRange[0] = range[0];
        f.pointSizeRange[1] = range[1];
    }
    if (f.hasVertexShaderName)
        f.maxVertexTextureImageUnits = getInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB);

    f.vendor = glString(GL_VENDOR);
    f.renderer = glString(GL_RENDERER);
    return f;
}

GPUVendor detectGPUVendor(const String& vendorText)
{
    // "NVIDIA" before "ATI": a text naming both belongs to NVIDIA.
    static const struct
    {
        const char* text;
        GPUVendor vendor;
    } vendors[] = {
        {"NVIDIA", GPU_NVIDIA}, {"ATI", GPU_ATI},       {"Intel", GPU_INTEL}, {"S3", GPU_S3},
        {"Matrox", GPU_MATROX}, {"3DLabs", GPU_3DLABS}, {"SiS", GPU_SIS},
    };
    // The first match in table order wins, and the search is case-sensitive: the lower-case
    // letters inside \"Corporation\" do not match the ATI entry. Text that matches nothing gives
    // GPU_UNKNOWN.
    for (const auto& v : vendors)
        if (vendorText.find(v.text) != String::npos)
            return v.vendor;
    return GPU_UNKNOWN;
}

namespace {

// The steps of detection, each setting one family of capabilities from the facts.

GPUVendor describeDriver(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    rsc.setCategoryRelevant(CAPS_CATEGORY_GL, true);
    // gatherGLDriverFacts() sets neither driverVersion nor renderSystemName, so a caller that
    // wants them reported fills them in before this step.
    rsc.setDriverVersion(f.driverVersion);

    rsc.setDeviceName(f.renderer);
    rsc.setRenderSystemName(f.renderSystemName);
    const GPUVendor vendor = detectGPUVendor(f.vendor);
    rsc.setVendor(vendor);
    return vendor;
}

void detectTextureUnits(const GLDriverFacts& f, GPUVendor vendor, RenderSystemCapabilities& rsc)
{
    rsc.setCapability(CAP_FIXED_FUNCTION);
    // Automatic mipmaps are not trusted on these vendors' drivers, whatever they announce.
    if (vendor != GPU_INTEL && vendor != GPU_SIS)
    {
        if (f.GL_1_4 || f.SGIS_generate_mipmap)
            rsc.setCapability(CAP_AUTOMIPMAP);
    }

    if (f.GL_1_3 || f.ARB_texture_env_combine || f.EXT_texture_env_combine)
        rsc.setCapability(CAP_BLENDING);
    if (f.GL_1_3 || f.ARB_multitexture)
    {
        // With 4 fixed units and 32 image units, the larger value is 32 and the cap brings it down
        // to 16. Without fragment programs the result would be 4.
        int units = f.maxTextureUnits;
        // Fragment programs may sample more image units than the fixed pipeline has.
        if (f.ARB_fragment_program)
            units = std::max(units, f.maxTextureImageUnits);
        // The render system keeps per-unit state for 16 units; more would run past it.
        rsc.setNumTextureUnits(clampToUShort(std::min(units, kMaxTextureUnits)));
    }
    else
    {
        // Without multitexturing GL still has its one basic unit.
        rsc.setNumTextureUnits(1);
    }
    if (f.EXT_texture_filter_anisotropic)
        rsc.setCapability(CAP_ANISOTROPY);
    if (f.GL_1_3 || f.ARB_texture_env_dot3 || f.EXT_texture_env_dot3)
        rsc.setCapability(CAP_DOT3);
    if (f.GL_1_3 || f.ARB_texture_cube_map || f.EXT_texture_cube_map)
        rsc.setCapability(CAP_CUBEMAPPING);
}

void detectPoints(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    if (f.GL_2_0 || f.ARB_point_sprite)
        rsc.setCapability(CAP_POINT_SPRITES);
    // The three point-parameter flags are independent of one another. A GL 1.4 driver that also
    // lists the ARB extension gets both flags.
    if (f.GL_1_4)
        rsc.setCapability(CAP_POINT_EXTENDED_PARAMETERS);
    if (f.ARB_point_parameters)
        rsc.setCapability(CAP_POINT_EXTENDED_PARAMETERS_ARB);
    if (f.EXT_point_parameters)
        rsc.setCapability(CAP_POINT_EXTENDED_PARAMETERS_EXT);
    rsc.setMaxPointSize(f.GL_1_4 ? f.pointSizeMax : static_cast<Real>(f.pointSizeRange[1]));
}

void detectStencil(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    // Describes the framebuffer that was current when the facts were gathered. With 0 bits neither
    // the capability nor a depth is set.
    if (f.stencilBits != 0)
    {
        rsc.setCapability(CAP_HWSTENCIL);
        rsc.setStencilBufferBitDepth(clampToUShort(f.stencilBits));
    }
    if (f.GL_2_0 || f.EXT_stencil_two_side)
        rsc.setCapability(CAP_TWO_SIDED_STENCIL);
    if (f.GL_1_4 || f.EXT_stencil_wrap)
        rsc.setCapability(CAP_STENCIL_WRAP);
}

void detectBufferObjectsAndQueries(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    if (f.GL_1_5 || f.ARB_vertex_buffer_object)
    {
        rsc.setCapability(CAP_VBO);
        // Buffer code calls the ARB names; this tells initialisation to point them at core.
        if (!f.ARB_vertex_buffer_object)
            rsc.setCapability(CAP_GL1_5_NOVBO);
    }

    if (f.GL_1_5 || f.ARB_occlusion_query)
    {
        rsc.setCapability(CAP_HWOCCLUSION);
        // Query code calls the ARB names; initialisation points them at core.
        if (!f.ARB_occlusion_query)
            rsc.setCapability(CAP_GL1_5_NOHWOCCLUSION);
    }
    else if (f.NV_occlusion_query)
    {
        // No remapping flag here: the NV query functions are called by their own names.
        rsc.setCapability(CAP_HWOCCLUSION);
    }
}

void detectVertexPrograms(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    // Covers assembly programs only. A driver with GLSL but without this extension gets its
    // \"glsl\" profile from detectGLSL().
    if (!f.ARB_vertex_program)
        return;
    rsc.setCapability(CAP_VERTEX_PROGRAM);
    rsc.setVertexProgramConstantFloatCount(clampToUShort(f.maxVertexProgramLocalParameters));
    rsc.setVertexProgramConstantIntCount(0);
    rsc.setVertexProgramConstantBoolCount(0);
    rsc.addShaderProfile("arbvp1");
    if (f.NV_vertex_program2_option)
        rsc.addShaderProfile("vp30");
    if (f.NV_vertex_program3)
        rsc.addShaderProfile("vp40");
    if (f.NV_vertex_program4)
    {
        rsc.addShaderProfile("gp4vp");
        rsc.addShaderProfile("gpu_vp");
    }
}

// The three paths add up: a driver may match several and collects the profiles of each, while the
// constant counts are overwritten by the last path that sets them.
void detectFragmentPrograms(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    if (f.NV_register_combiners2 && f.NV_texture_shader)
    {
        rsc.setCapability(CAP_FRAGMENT_PROGRAM);
        rsc.addShaderProfile("fp20");
    }
    if (f.ATI_fragment_shader)
    {
        rsc.setCapability(CAP_FRAGMENT_PROGRAM);
        rsc.addShaderProfile("ps_1_4");
        rsc.addShaderProfile("ps_1_3");
        rsc.addShaderProfile("ps_1_2");
        rsc.addShaderProfile("ps_1_1");
        rsc.setFragmentProgramConstantFloatCount(8);
        rsc.setFragmentProgramConstantIntCount(0);
        rsc.setFragmentProgramConstantBoolCount(0);
    }
    // After the ATI path on purpose: the ARB constant count is the one to report.
    if (f.ARB_fragment_program)
    {
        rsc.setCapability(CAP_FRAGMENT_PROGRAM);
        rsc.addShaderProfile("arbfp1");
        if (f.NV_fragment_program_option)
            rsc.addShaderProfile("fp30");
        if (f.NV_fragment_program2)
            rsc.addShaderProfile("fp40");
        rsc.setFragmentProgramConstantFloatCount(clampToUShort(f.maxFragmentProgramLocalParameters));
        rsc.setFragmentProgramConstantIntCount(0);
        rsc.setFragmentProgramConstantBoolCount(0);
    }
}

void detectGLSL(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    // Leaving here also skips the render-to-vertex-buffer test at the end, which needs GL 2.0 and
    // therefore GLSL in any case.
    if (!hasGLSL(f))
        return;
    rsc.addShaderProfile("glsl");
    if (hasGeometryPrograms(f))
    {
        rsc.setCapability(CAP_GEOMETRY_PROGRAM);
        // The assembly geometry profiles are the extension's; GL 3.2 brings GLSL ones only.
        if (f.EXT_geometry_shader4)
        {
            rsc.addShaderProfile("nvgp4");
            rsc.addShaderProfile("gpu_gp");
            rsc.addShaderProfile("gp4gp");
        }
        rsc.setGeometryProgramConstantFloatCount(clampToUShort(f.maxGeometryUniformComponents));
        rsc.setGeometryProgramConstantIntCount(0);
        rsc.setGeometryProgramConstantBoolCount(0);
        // Stored without the 16-bit clamp that the constant count above goes through.
        rsc.setGeometryProgramNumOutputVertices(f.maxGeometryOutputVertices);
    }
    // NV transform feedback, or GL 3.0 / EXT transform feedback of GLSL outputs.
    if (f.GL_2_0 && (f.NV_transform_feedback || f.GL_3_0 || f.EXT_transform_feedback))
        rsc.setCapability(CAP_HWRENDER_TO_VERTEX_BUFFER);
}

void detectTextureFormats(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    if (f.GL_1_3 || f.ARB_texture_compression)
    {
        // The specific formats are reported only along with general compression support, since
        // they are uploaded through its entry points.
        rsc.setCapability(CAP_TEXTURE_COMPRESSION);
        if (f.EXT_texture_compression_s3tc)
            rsc.setCapability(CAP_TEXTURE_COMPRESSION_DXT);
        if (f.NV_texture_compression_vtc)
            rsc.setCapability(CAP_TEXTURE_COMPRESSION_VTC);
    }
    if (f.ARB_texture_non_power_of_two)
        rsc.setCapability(CAP_NON_POWER_OF_2_TEXTURES);
    if (f.ATI_texture_float || f.ARB_texture_float)
        rsc.setCapability(CAP_TEXTURE_FLOAT);
    // Set without a test, unlike its neighbours.
    rsc.setCapability(CAP_TEXTURE_3D);
    if (f.GL_1_4 || f.EXT_texture_lod_bias)
        rsc.setCapability(CAP_MIPMAP_LOD_BIAS);
}

void detectRenderToTexture(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    if (f.EXT_framebuffer_object)
    {
        // Without a way to pick draw buffers an FBO cannot be completed for colour output.
        if (hasDrawBuffers(f))
        {
            // At most 8 targets are reported: a driver with 16 draw buffers gives 8, one with 4
            // gives 4.
            rsc.setNumMultiRenderTargets(clampToUShort(std::min(f.maxDrawBuffers, 8)));
            rsc.setCapability(CAP_MRT);
            rsc.setCapability(CAP_FBO);
            // Below GL 2.0 the draw-buffer call exists only under an extension's name, and these
            // flags record which. Both can be set.
            if (!f.GL_2_0)
            {
                if (f.ARB_draw_buffers)
                    rsc.setCapability(CAP_FBO_ARB);
                if (f.ATI_draw_buffers)
                    rsc.setCapability(CAP_FBO_ATI);
            }
        }
        // Set even without draw buffers. Such a driver claims render to texture but not CAP_FBO,
        // so chooseRTTStrategy() passes over frame buffer objects and tries PBuffers, then the
        // copy.
        rsc.setCapability(CAP_HWRENDER_TO_TEXTURE);
    }
    if (f.supportsPBuffers)
    {
        rsc.setCapability(CAP_HWRENDER_TO_TEXTURE);
        rsc.setCapability(CAP_PBUFFER);
    }
}

void detectVertexTextureFetch(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    if (f.hasVertexShaderName)
    {
        rsc.setNumVertexTextureUnits(clampToUShort(f.maxVertexTextureImageUnits));
        rsc.setVertexTextureUnitsShared(true);
    }
    // Reads the count back from rsc and not from the facts: a driver may have vertex shaders and
    // still report 0 texture units for them, and then gets no fetch capability.
    if (rsc.getNumVertexTextureUnits() > 0)
        rsc.setCapability(CAP_VERTEX_TEXTURE_FETCH);
}

void detectRasterFeatures(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    // Every GL has these.
    rsc.setCapability(CAP_SCISSOR_TEST);
    rsc.setCapability(CAP_USER_CLIP_PLANES);
    rsc.setCapability(CAP_VERTEX_FORMAT_UBYTE4);
    rsc.setCapability(CAP_INFINITE_FAR_PLANE);
    if (f.hasMultisampleName)
        rsc.setCapability(CAP_ALPHA_TO_COVERAGE);
    if (f.GL_2_0)
        rsc.setCapability(CAP_ADVANCED_BLEND_OPERATIONS);
}

}

void fillGLCapabilities(const GLDriverFacts& f, RenderSystemCapabilities& rsc)
{
    // Runs first because detectTextureUnits() needs the vendor. The steps set capabilities and do
    // not clear them, so flags already in rsc remain.
    const GPUVendor vendor = describeDriver(f, rsc);
    detectTextureUnits(f, vendor, rsc);
    detectPoints(f, rsc);
    detectStencil(f, rsc);
    detectBufferObjectsAndQueries(f, rsc);
    detectVertexPrograms(f, rsc);
    detectFragmentPrograms(f, rsc);
    detectGLSL(f, rsc);
    detectTextureFormats(f, rsc);
    detectRenderToTexture(f, rsc);
    detectVertexTextureFetch(f, rsc);
    detectRasterFeatures(f, rsc);
}

int rttPreferredMode(const ConfigOptionMap& options)
{
    ConfigOptionMap::const_iterator it = options.find("RTT Preferred Mode");
    // A missing option and an unrecognised value both give 0, the mode that tries frame buffer
    // objects first. 1 asks for PBuffers and 2 for the copy.
    if (it == options.end())
        return 0;
    if (it->second.currentValue == "PBuffer")
        return 1;
    if (it->second.currentValue == "Copy")
        return 2;
    return 0;
}

// Mode 0 tries FBO, then PBuffer, then copy; mode 1 tries PBuffer, then copy, and does not turn to
// FBO; mode 2 always copies. For example, mode 0 with only CAP_PBUFFER and render to texture gives
// PBuffers.
GLRTTChoice chooseRTTStrategy(int preferredMode, const RenderSystemCapabilities& caps)
{
    const bool rtt = caps.hasCapability(CAP_HWRENDER_TO_TEXTURE);
    // fellBack is true when the method is there but CAP_HWRENDER_TO_TEXTURE is not.
    // detectRenderToTexture() sets them together, so this needs capabilities that were changed or
    // came from elsewhere.
    if (preferredMode == 0 && caps.hasCapability(CAP_FBO))
        return rtt ? GLRTTChoice{GLRTT_FBO, false} : GLRTTChoice{GLRTT_COPY, true};
    if (preferredMode < 2 && caps.hasCapability(CAP_PBUFFER))
        return rtt ? GLRTTChoice{GLRTT_PBUFFER, false} : GLRTTChoice{GLRTT_COPY, true};
    return GLRTTChoice{GLRTT_COPY, false};
}

// The query comes in as a function, called only when fragment programs are present, so without
// them no GL call is made.
ushort fixedFunctionTextureUnitsFor(const RenderSystemCapabilities& caps, GLint (*queryMaxTextureCoords)())
{
    ushort units = caps.getNumTextureUnits();
    // Only fragment programs report image units beyond the coordinate sets; the
    // fixed pipeline needs one coordinate set per unit it enables.
    if (caps.hasCapability(CAP_FRAGMENT_PROGRAM))
    {
        GLint coords = queryMaxTextureCoords();
        // 16 image units with 8 coordinate sets give 8. A negative answer is ignored and the unit
        // count stands; the result is never raised.
        if (coords >= 0 && coords < units)
            units = static_cast<ushort>(coords);
    }
    return units;
}

// Only builds text from choices already made. preferredMode and rtt must be the pair that went
// through chooseRTTStrategy(), or the reasons given will not fit.
StringVector describeGLStrategies(const RenderSystemCapabilities& caps, int preferredMode,
                                  const GLRTTChoice& rtt)
{
    StringVector lines;

    // Buffer objects are tested first because CAP_GL1_5_NOVBO is only set along with CAP_VBO and
    // refines the message.
    if (!caps.hasCapability(CAP_VBO))
        lines.push_back("GL: Hardware buffers: system memory (no buffer objects)");
    else if (caps.hasCapability(CAP_GL1_5_NOVBO))
        lines.push_back("GL: Hardware buffers: GL buffer objects (GL 1.5 core entry points)");
    else
        lines.push_back("GL: Hardware buffers: GL buffer objects");

    String why;
    switch (rtt.strategy)
    {
    case GLRTT_FBO:
        lines.push_back("GL: Render to texture: frame buffer objects, up to " +
                        StringConverter::toString(caps.getNumMultiRenderTargets()) + " targets");
        break;
    case GLRTT_PBUFFER:
        // Any mode other than 1 reaches PBuffers only after CAP_FBO was found missing, which is
        // the reason given.
        why = preferredMode == 1 ? "preferred" : "no frame buffer objects";
        lines.push_back("GL: Render to texture: PBuffers (" + why + ")");
        break;
    case GLRTT_COPY:
        // The order matters. In mode 1 a PBuffer may be present and still be turned down by the
        // capabilities, so fellBack is tested before the text that says PBuffers are not
        // available.
        if (preferredMode == 2)
            why = "preferred";
        else if (rtt.fellBack)
            why = "capabilities claim no render to texture";
        else if (preferredMode == 1)
            why = "PBuffers preferred but not available";
        else
            why = "no frame buffer objects or PBuffers";
        lines.push_back("GL: Render to texture: framebuffer copy (" + why + ")");
        break;
    }

    String profiles;
    // The separator goes in front of each profile except the first, so the list has no trailing
    // space.
    for (const String& p : caps.getSupportedShaderProfiles())
        profiles += (profiles.empty() ? "" : " ") + p;
    lines.push_back("GL: Program syntaxes: " + (profiles.empty() ? String("none") : profiles));
    return lines;
}

}
