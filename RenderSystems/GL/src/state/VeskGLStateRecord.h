#ifndef VESK_GL_STATE_RECORD_H
#define VESK_GL_STATE_RECORD_H

#include "core/VeskGLPrerequisites.h"
#include "core/VeskGLCapabilities.h"
#include "core/VeskGLCompilerHints.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace Vesk {

/** One field of the record: either known, and then equal to GL's state, or unknown, and
    then the next setter sends. A new field is unknown, so nothing assumes GL's defaults. */
template <typename T> struct GLCached
{
    T value{};
    bool known = false;
};

/// Whether a recorded value equals a new one.
template <typename T, typename V> bool sameValue(const T& recorded, const V& value) { return recorded == value; }

template <typename T, size_t N, size_t... I>
bool sameElements(const std::array<T, N>& a, const std::array<T, N>& b, std::index_sequence<I...>)
{
    return ((a[I] == b[I]) && ...);
}

/// Arrays element by element, inline: the library's operator== compares integers through a
/// call of memcmp, on the per-draw path of blending.
template <typename T, size_t N> bool sameValue(const std::array<T, N>& recorded, const std::array<T, N>& value)
{
    return sameElements(recorded, value, std::make_index_sequence<N>());
}

/** Floats compared as raw bits and copied as they are: -0 against 0 only sends once more,
    and nothing converts a value on its way into the record. */
template <int N> struct GLFloatBits
{
    GLfloat v[N];

    bool operator==(const GLfloat* o) const
    {
        // A matrix a word pair at a time, without a call; shorter ones fold into word compares.
        if constexpr (N == 16)
            return sameMatrixBits(v, o);
        else
            return std::memcmp(v, o, sizeof(v)) == 0;
    }
    GLFloatBits& operator=(const GLfloat* o)
    {
        std::memcpy(v, o, sizeof(v));
        return *this;
    }
    const GLfloat* data() const { return v; }
};

/// What the record's tables are indexed by.
struct GLStateKeys
{
    /// Switches on or off with the context, not per texture unit.
    enum Capability
    {
        CAP_BLEND,
        CAP_DEPTH_TEST,
        CAP_ALPHA_TEST,
        CAP_CULL_FACE,
        CAP_STENCIL_TEST,
        CAP_SCISSOR_TEST,
        CAP_LIGHTING,
        CAP_NORMALIZE,
        CAP_FOG,
        CAP_COLOR_MATERIAL,
        CAP_POLYGON_OFFSET_FILL,
        CAP_POLYGON_OFFSET_LINE,
        CAP_POLYGON_OFFSET_POINT,
        CAP_POINT_SPRITE,
        CAP_VERTEX_PROGRAM_POINT_SIZE,
        CAP_SAMPLE_ALPHA_TO_COVERAGE,
        CAP_STENCIL_TEST_TWO_SIDE,
        CAP_FRAMEBUFFER_SRGB,
        CAP_COLOR_SUM,
        CAP_DITHER,
        CAP_MULTISAMPLE,
        CAP_LIGHT0,
        CAP_CLIP_PLANE0 = CAP_LIGHT0 + 8,
        CAP_COUNT = CAP_CLIP_PLANE0 + 6
    };

    /// Client arrays: the fixed ones, one texture-coordinate array per unit, generic attributes.
    enum ClientArray
    {
        ARRAY_VERTEX,
        ARRAY_NORMAL,
        ARRAY_COLOR,
        ARRAY_SECONDARY_COLOR,
        ARRAY_TEXCOORD0,
        ARRAY_ATTRIB0 = ARRAY_TEXCOORD0 + kMaxTextureUnits,
        ARRAY_COUNT = ARRAY_ATTRIB0 + 32
    };
    /// The ARB assembly program targets, in the order the record keeps them.
    enum ArbTarget
    {
        ARB_VERTEX,
        ARB_FRAGMENT,
        ARB_GEOMETRY,  // GL_GEOMETRY_PROGRAM_NV
        ARB_TARGET_COUNT
    };
};

// ---- raster and blending: what the fragment and vertex stages of the context do ----

struct GLStencilFace
{
    GLCached<GLuint> mask;
    GLCached<std::array<GLint, 3>> func;  // function, reference, mask
    GLCached<std::array<GLenum, 3>> op;   // fail, depth fail, pass
};

struct GLRasterState
{
    using Box = std::array<GLint, 4>;
    using Colour = std::array<GLfloat, 4>;

    GLCached<bool> caps[GLStateKeys::CAP_COUNT];
    GLCached<std::array<GLenum, 4>> blendFunc;  // source, destination; then the same for alpha
    GLCached<std::array<GLenum, 2>> blendEquation;
    GLCached<GLenum> depthFunc;
    GLCached<bool> depthMask;
    GLCached<std::array<bool, 4>> colorMask;
    GLStencilFace stencil[2];  // front, back
    GLCached<std::pair<GLenum, GLfloat>> alphaFunc;
    GLCached<GLenum> cullFace, polygonMode, shadeModel, matrixMode;
    GLCached<std::pair<GLfloat, GLfloat>> polygonOffset;
    GLCached<Colour> clearColor;
    GLCached<GLdouble> clearDepth;
    GLCached<GLint> clearStencil;
    GLCached<Box> viewport, scissor;
    GLCached<GLFloatBits<16>> modelView, projection;
    GLCached<GLFloatBits<4>> colour;
    GLCached<GLFloatBits<3>> secondaryColour;

    void reset() { *this = GLRasterState(); }
};

// ---- texture units and texture objects ----

/// Parameters of one texture object (shared by every context of the render system).
struct GLTextureParams
{
    GLCached<GLint> minFilter, magFilter, wrap[3];
    GLCached<GLfloat> anisotropy;
    GLCached<std::array<GLfloat, 4>> border;
};

/// A unit's texture matrix: what was loaded, and what (if anything) multiplied it.
struct GLTextureMatrixKey
{
    std::array<GLfloat, 16> m;
    bool hasAuto;
    std::array<GLfloat, 16> autoMatrix;
    bool operator==(const GLTextureMatrixKey& o) const
    {
        return m == o.m && hasAuto == o.hasAuto && (!hasAuto || autoMatrix == o.autoMatrix);
    }
};

struct GLTextureUnit
{
    /// Integer environment parameters, in the order of GLStateCache::envIndex.
    static constexpr int kEnvInts = 15;

    GLCached<GLuint> binding[4];  // 1D, 2D, 3D, cube map
    GLCached<bool> target[4];
    GLCached<bool> texGen[4];     // S, T, R, Q
    GLCached<GLint> texGenMode[4];
    GLCached<GLint> env[kEnvInts];
    GLCached<GLfloat> rgbScale, alphaScale, lodBias;
    GLCached<std::array<GLfloat, 4>> envColour;
    GLCached<bool> coordReplace;
    GLCached<GLTextureMatrixKey> matrix;
    /// The parameters of the texture bound to each target, found once per binding
    /// (valid while paramsGeneration matches GLTextureObjects::generation).
    GLTextureParams* params[4] = {};
    uint32 paramsGeneration[4] = {};
};

struct GLTextureState
{
    GLCached<size_t> activeTexture, clientActiveTexture;
    GLTextureUnit units[kMaxTextureUnits];

    void reset() { *this = GLTextureState(); }
    /// A texture object is gone: the current context has 0 bound in its place, others
    /// still the old object, so there its binding becomes unknown.
    void textureDeleted(GLuint name, bool current);
};

/// Parameters per texture object, shared by every context; not part of a context's record.
struct GLTextureObjects
{
    std::unordered_map<GLuint, GLTextureParams> params;
    /// Changes whenever entries go, so that units look their texture up again.
    uint32 generation = 1;

    void forget(GLuint name)
    {
        params.erase(name);
        ++generation;
    }
    void reset()
    {
        params.clear();
        ++generation;
    }
};

// ---- client arrays, buffer bindings and array pointers ----

/// Where a client array points: the buffer bound when it was set, and the pointer call's arguments.
struct GLArrayPointer
{
    GLuint buffer;
    GLint size;
    GLenum type;
    GLsizei stride;
    const void* pointer;
    bool normalised;
    bool operator==(const GLArrayPointer& o) const
    {
        // The pointer first: a draw's arrays mostly differ there, if anywhere.
        return pointer == o.pointer && buffer == o.buffer && stride == o.stride && type == o.type &&
               size == o.size && normalised == o.normalised;
    }
};

struct GLArrayState
{
    /// Client arrays known to be on, and known at all (either way).
    uint64 on = 0, known = 0;
    GLCached<GLuint> arrayBuffer, elementArrayBuffer;
    GLCached<GLArrayPointer> pointers[GLStateKeys::ARRAY_COUNT];

    void reset() { *this = GLArrayState(); }
    /// A buffer object is gone: no binding or pointer of that name may stay known (the
    /// current context has 0 bound in its place).
    void bufferDeleted(GLuint name, bool current);
};

// ---- programs: which program of each kind the context runs ----

struct GLArbTargetState
{
    /// Not known, it holds a name no program has, so that a program switch asks one compare.
    static constexpr GLuint kNoName = ~GLuint(0);
    GLCached<GLuint> bound{kNoName, false};
    GLCached<bool> enabled;
    void forgetBound() { bound = GLCached<GLuint>{kNoName, false}; }
};

struct GLProgramState
{
    GLArbTargetState arb[GLStateKeys::ARB_TARGET_COUNT];
    /** The GLSL program object in use. Not known, it holds a handle no program has, so that
        the question every draw asks ("is it this one?") is one compare. */
    static constexpr GLhandleARB kNoHandle = ~GLhandleARB(0);
    GLCached<GLhandleARB> glsl{kNoHandle, false};
    void forgetGLSL() { glsl = GLCached<GLhandleARB>{kNoHandle, false}; }
    GLCached<bool> atiEnabled;
    GLCached<GLuint> atiBound;
    /// The register combiners, texture shaders and per-stage constants of nvparse, together.
    GLCached<bool> nvCombiners;

    void reset() { *this = GLProgramState(); }
};

/** Everything recorded of one GL context, one part per kind of state. A new kind is one
    more part: its struct with a reset, a member here and a line in reset(). */
struct GLStateRecord
{
    GLRasterState raster;
    GLTextureState textures;
    GLArrayState arrays;
    GLProgramState programs;

    void reset()
    {
        raster.reset();
        textures.reset();
        arrays.reset();
        programs.reset();
    }
};

}

#endif
