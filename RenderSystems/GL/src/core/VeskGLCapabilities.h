#ifndef VESK_GL_CAPABILITIES_H
#define VESK_GL_CAPABILITIES_H

#include "VeskConfigOptionMap.h"
#include "core/VeskGLPrerequisites.h"
#include "VeskRenderSystemCapabilities.h"

namespace Vesk {

/// Texture units the render system keeps state for (its per-unit tables).
const int kMaxTextureUnits = 16;

/** Everything capability detection looks at, read once from the driver.
    Detection itself is a pure function of this record, so that drivers this
    machine lacks can be described by hand. Queried values are only read by
    detection where their condition holds; the gatherer queries them under
    the same conditions and leaves the rest 0. */
struct GLDriverFacts
{
    // Version flags of the extension loader.
    bool GL_1_3 = false;
    bool GL_1_4 = false;
    bool GL_1_5 = false;
    bool GL_2_0 = false;
    bool GL_3_0 = false;  ///< transform feedback as core
    bool GL_3_2 = false;  ///< geometry shaders as core

    // Extension flags of the extension loader.
    bool ARB_draw_buffers = false;
    bool ARB_fragment_program = false;
    bool ARB_fragment_shader = false;
    bool ARB_multitexture = false;
    bool ARB_occlusion_query = false;
    bool ARB_point_parameters = false;
    bool ARB_point_sprite = false;
    bool ARB_shader_objects = false;
    bool ARB_shading_language_100 = false;
    bool ARB_texture_compression = false;
    bool ARB_texture_cube_map = false;
    bool ARB_texture_env_combine = false;
    bool ARB_texture_env_dot3 = false;
    bool ARB_texture_float = false;
    bool ARB_texture_non_power_of_two = false;
    bool ARB_vertex_buffer_object = false;
    bool ARB_vertex_program = false;
    bool ARB_vertex_shader = false;
    bool ATI_draw_buffers = false;
    bool ATI_fragment_shader = false;
    bool ATI_texture_float = false;
    bool EXT_framebuffer_object = false;
    bool EXT_geometry_shader4 = false;
    bool EXT_point_parameters = false;
    bool EXT_stencil_two_side = false;
    bool EXT_stencil_wrap = false;
    bool EXT_texture_compression_s3tc = false;
    bool EXT_texture_cube_map = false;
    bool EXT_texture_env_combine = false;
    bool EXT_texture_env_dot3 = false;
    bool EXT_texture_filter_anisotropic = false;
    bool EXT_texture_lod_bias = false;
    bool EXT_transform_feedback = false;
    bool NV_fragment_program2 = false;
    bool NV_fragment_program_option = false;
    bool NV_occlusion_query = false;
    bool NV_register_combiners2 = false;
    bool NV_texture_compression_vtc = false;
    bool NV_texture_shader = false;
    bool NV_transform_feedback = false;
    bool NV_vertex_program2_option = false;
    bool NV_vertex_program3 = false;
    bool NV_vertex_program4 = false;
    bool SGIS_generate_mipmap = false;

    // Answers of the GL support object.
    bool hasVertexShaderName = false;  ///< checkExtension("GL_ARB_vertex_shader")
    bool hasMultisampleName = false;   ///< checkExtension("GL_ARB_multisample")
    bool supportsPBuffers = false;

    // Driver queries.
    int stencilBits = 0;                        ///< GL_STENCIL_BITS
    int maxTextureUnits = 0;                    ///< GL_MAX_TEXTURE_UNITS, with multitexturing
    int maxTextureImageUnits = 0;               ///< GL_MAX_TEXTURE_IMAGE_UNITS_ARB, with ARB fragment programs
    int maxVertexProgramLocalParameters = 0;    ///< with ARB vertex programs
    int maxFragmentProgramLocalParameters = 0;  ///< with ARB fragment programs
    int maxGeometryUniformComponents = 0;       ///< with geometry programs
    int maxGeometryOutputVertices = 0;          ///< with geometry programs
    int maxDrawBuffers = 0;                     ///< GL_MAX_DRAW_BUFFERS_ARB, with FBOs and draw buffers
    float pointSizeMax = 0;                     ///< GL_POINT_SIZE_MAX, with GL 1.4
    int pointSizeRange[2] = {0, 0};             ///< GL_POINT_SIZE_RANGE as integers, without GL 1.4
    int maxVertexTextureImageUnits = 0;         ///< with hasVertexShaderName

    // GL 1.1 strings and the render system's own facts.
    String vendor;    ///< GL_VENDOR
    String renderer;  ///< GL_RENDERER
    String renderSystemName;
    DriverVersion driverVersion;
};

/// Reads the loader's flags, the support object's answers and the queries of the current context.
GLDriverFacts gatherGLDriverFacts(GLSupport& support);

/// The vendor named in a GL_VENDOR text; the first name found in the fixed order wins.
GPUVendor detectGPUVendor(const String& vendorText);

/// Fills capability bits, limits, vendor, names and shader profiles from what the driver said.
void fillGLCapabilities(const GLDriverFacts& facts, RenderSystemCapabilities& caps);

/// The "RTT Preferred Mode" option as a number: "PBuffer" 1, "Copy" 2, anything else 0.
int rttPreferredMode(const ConfigOptionMap& options);

enum GLRTTStrategy
{
    GLRTT_FBO,
    GLRTT_PBUFFER,
    GLRTT_COPY
};

struct GLRTTChoice
{
    GLRTTStrategy strategy;
    /// The capabilities claimed FBOs or PBuffers for this mode but not render to texture.
    bool fellBack;
};

/// Which render-to-texture manager the preferred mode and the capabilities lead to.
GLRTTChoice chooseRTTStrategy(int preferredMode, const RenderSystemCapabilities& caps);

/** Texture units the fixed-function pipeline can use: the unit count, lowered to the
    texture coordinate sets when fragment programs count image units beyond them.
    `queryMaxTextureCoords` is only called with fragment programs. */
ushort fixedFunctionTextureUnitsFor(const RenderSystemCapabilities& caps, GLint (*queryMaxTextureCoords)());

/// The few "GL: " lines that say which path each choice point took.
StringVector describeGLStrategies(const RenderSystemCapabilities& caps, int preferredMode,
                                  const GLRTTChoice& rtt);

}

#endif
