#ifndef VESK_GL_STATE_CACHE_H
#define VESK_GL_STATE_CACHE_H

#include "core/VeskGLPrerequisites.h"
#include "core/VeskGLCapabilities.h"
#include "core/VeskGLCompilerHints.h"
#include "VeskSingleton.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace Vesk {

/** What the render system last sent to GL, so that a setter sends only what differs.

    One record per GL context (state is per context; a switch selects the record of the
    context made current, which kept its state), plus one table of texture parameters per
    texture object (objects are shared by every context of the render system). Every
    cached call goes through one idiom, `update(field, value, send)`: a field is either
    known, and then equal to GL's state, or unknown, and then the next setter sends. A new
    record starts unknown, so nothing assumes GL's defaults.

    Code that changes GL state behind the cache (an application calling GL itself) calls
    `forget` (through `GLRenderSystem::forgetGLState`) and everything is sent again.

    With the environment variable VESK_GL_STATE_CHECK set to 1 every cached setter reads
    its state back with glGet* after it ran and raises InternalErrorException naming the
    state when the record and GL disagree. */
class GLStateCache : public Singleton<GLStateCache>
{
public:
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

    GLStateCache();
    ~GLStateCache();
    static GLStateCache& getSingleton();
    static GLStateCache* getSingletonPtr();

    /// Makes the record of `context` current (creating an unknown one the first time).
    void selectContext(const GLContext* context);
    /// Drops the record of a context that is going away (its address may be reused).
    void dropContext(const GLContext* context);
    /// Forgets everything known about the current context and every texture object.
    void forget();
    /// Forgets the parameters of a texture object changed behind the cache.
    void forgetTexture(GLuint name);
    /// A texture object was deleted: its name may come back for another texture. The
    /// current context binds 0 in its place; other contexts keep the old object bound.
    void textureDeleted(GLuint name);
    /// Drops every record (the render system shut down; its contexts are gone).
    void reset();
    /// Forgets the matrix mode of the current context (code that switched it itself).
    void forgetMatrixMode();
    /// For display lists and other code that select a texture unit behind the record.
    void forgetActiveTexture();

    /// Whether the read-back check is on (VESK_GL_STATE_CHECK=1 when the cache was made).
    bool checking() const { return mCheck; }
    void setChecking(bool on) { mCheck = on; }
    /// GL calls the cache has sent since the last reset (sokol-style counter for tests and tools).
    unsigned long callsSent() const { return mCallsSent; }
    void resetCallsSent() { mCallsSent = 0; }

    /// The largest anisotropy the driver takes, read once when GL comes up (0 = no anisotropy).
    void setMaxAnisotropy(GLfloat v) { mMaxAnisotropy = v; }
    GLfloat getMaxAnisotropy() const { return mMaxAnisotropy; }

    // ---- context-wide state ----
    void setEnabled(Capability cap, bool on)
    {
        // Inline: every pass switches a few capabilities.
        const Cached<bool>& c = mRecord->caps[cap];
        if (!mCheck && c.known && c.value == on)
            return;
        sendEnabled(cap, on);
    }
    /// Whether a capability is on; reads GL (and remembers) when unknown.
    bool isEnabled(Capability cap);
    void blendFunc(GLenum src, GLenum dst)
    {
        const Cached<std::array<GLenum, 4>>& c = mRecord->blendFunc;
        if (!mCheck && c.known && c.value[0] == src && c.value[1] == dst && c.value[2] == src && c.value[3] == dst)
            return;
        sendBlendFunc(src, dst);
    }
    void blendFuncSeparate(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha);
    void blendEquation(GLenum mode)
    {
        const Cached<std::array<GLenum, 2>>& c = mRecord->blendEquation;
        if (!mCheck && c.known && c.value[0] == mode && c.value[1] == mode)
            return;
        sendBlendEquation(mode);
    }
    void blendEquationSeparate(GLenum mode, GLenum modeAlpha);
    void depthFunc(GLenum func)
    {
        Cached<GLenum>& c = mRecord->depthFunc;
        if (mCheck)
            return sendDepthFunc(func);
        if (c.known && c.value == func)
            return;
        glDepthFunc(func);
        ++mCallsSent;
        c.value = func;
        c.known = true;
    }
    void depthMask(bool on);
    void colorMask(bool r, bool g, bool b, bool a);
    void stencilMask(GLuint mask);
    void stencilFunc(GLenum func, GLint ref, GLuint mask);
    void stencilOp(GLenum fail, GLenum zfail, GLenum zpass);
    /// One face (GL_FRONT or GL_BACK) through the GL 2.0 entry points.
    void stencilMaskSeparate(GLenum face, GLuint mask);
    void stencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask);
    void stencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass);
    /// After stencil calls the cache cannot follow (the EXT two-sided path).
    void forgetStencil();
    void alphaFunc(GLenum func, GLfloat ref);
    void cullFace(GLenum face);
    void polygonMode(GLenum mode);
    void polygonOffset(GLfloat factor, GLfloat units);
    void shadeModel(GLenum mode);
    void clearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void clearDepth(GLdouble depth);
    void clearStencil(GLint s);
    void viewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void scissor(GLint x, GLint y, GLsizei w, GLsizei h);
    /// The viewport and scissor boxes as GL has them; read from GL only when unknown.
    std::array<GLint, 4> getViewport();
    std::array<GLint, 4> getScissor();
    void matrixMode(GLenum mode)
    {
        // Inline: every matrix load asks for its mode.
        if (!mCheck && mRecord->matrixMode.known && mRecord->matrixMode.value == mode)
            return;
        sendMatrixMode(mode);
    }
    /// Loads the model-view or projection matrix (GL order). Inline: every draw has its own.
    void loadMatrix(GLenum mode, const GLfloat m[16])
    {
        Cached<Matrix>& c = mode == GL_PROJECTION ? mRecord->projection : mRecord->modelView;
        if (mCheck)
            return sendMatrix(mode, m);
        // Compared in place, bit for bit: one matrix a draw, mostly a different one.
        if (c.known && sameMatrixBits(c.value.data(), m))
            return;
        matrixMode(mode);
        glLoadMatrixf(m);
        ++mCallsSent;
        std::memcpy(c.value.data(), m, sizeof(Matrix));
        c.known = true;
    }
    /// The current colour and secondary colour (inline: every draw resets them).
    void color(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
    {
        // Compared bit for bit (a word at a time; -0 against 0 only sends once more).
        Cached<Colour>& c = mRecord->colour;
        const GLfloat v[4] = {r, g, b, a};
        if (mCheck)
            return sendColor(r, g, b, a);
        if (c.known && std::memcmp(c.value.data(), v, sizeof(v)) == 0)
            return;
        // Sent here: after every draw that read colours from an array.
        glColor4f(r, g, b, a);
        ++mCallsSent;
        std::memcpy(c.value.data(), v, sizeof(v));
        c.known = true;
    }
    void secondaryColor(GLfloat r, GLfloat g, GLfloat b)
    {
        const Cached<std::array<GLfloat, 3>>& c = mRecord->secondaryColour;
        const GLfloat v[3] = {r, g, b};
        if (!mCheck && c.known && std::memcmp(c.value.data(), v, sizeof(v)) == 0)
            return;
        sendSecondaryColor(r, g, b);
    }
    /// After a draw that read colours from an array, that current colour is undefined.
    void forgetCurrentColours(bool colour, bool secondary)
    {
        if (colour)
            mRecord->colour.known = false;
        if (secondary)
            mRecord->secondaryColour.known = false;
    }

    // ---- texture units ----
    /// Selects the server-side texture unit (glActiveTexture); inline, as every unit setter asks.
    void activeTexture(size_t unit)
    {
        const Cached<size_t>& c = mRecord->activeTexture;
        if (!mCheck && c.known && c.value == unit)
            return;
        sendActiveTexture(unit);
    }
    size_t getActiveTexture() const;
    /// Selects the unit client-side texture-coordinate calls address (inline: every draw does).
    void clientActiveTexture(size_t unit)
    {
        const Cached<size_t>& c = mRecord->clientActiveTexture;
        if (!mCheck && c.known && c.value == unit)
            return;
        sendClientActiveTexture(unit);
    }
    /// Binds a texture to a target of a unit (activating the unit when the binding changes).
    void bindTexture(size_t unit, GLenum target, GLuint name);
    /// Binds on whichever unit is active (texture creation and uploads).
    void bindTextureOnActiveUnit(GLenum target, GLuint name);
    /// Enables or disables a texture target (1D, 2D, 3D, cube) on a unit.
    void setTextureTargetEnabled(size_t unit, GLenum target, bool on);
    /// Coordinate generation on a unit: coord is GL_S, GL_T, GL_R or GL_Q.
    void setTexGenEnabled(size_t unit, GLenum coord, bool on);
    void texGenMode(size_t unit, GLenum coord, GLint mode);
    /// Texture environment of a unit: mode, combiner functions, sources, operands, scales.
    void texEnvi(size_t unit, GLenum pname, GLint value)
    {
        // Inline: a texture layer's blend sets some fifteen of them, mostly unchanged, and
        // with a constant name the lookup folds away.
        const int i = envIndex(pname);
        if (!mCheck && i >= 0 && unit < static_cast<size_t>(kMaxTextureUnits))
        {
            const Cached<GLint>& c = mRecord->units[unit].env[i];
            if (c.known && c.value == value)
                return;
        }
        sendTexEnvi(unit, pname, value);
    }
    void texEnvf(size_t unit, GLenum pname, GLfloat value);
    void texEnvColour(size_t unit, const GLfloat c[4]);
    /// The unit's level-of-detail bias (GL_TEXTURE_FILTER_CONTROL).
    void textureLodBias(size_t unit, GLfloat bias);
    /// Point-sprite coordinate replacement on a unit.
    void coordReplace(size_t unit, bool on);
    /// The unit's texture matrix: `m`, then (when `autoMatrix` is set) multiplied by it.
    void textureMatrix(size_t unit, const GLfloat m[16], const GLfloat* autoMatrix);

    // ---- parameters of the texture bound to a unit's target ----
    void texParameteri(size_t unit, GLenum target, GLenum pname, GLint value);
    void texParameterf(size_t unit, GLenum target, GLenum pname, GLfloat value);
    void texBorderColour(size_t unit, GLenum target, const GLfloat c[4]);
    /// The anisotropy of the texture bound to a unit's target (asked of GL only when unknown).
    GLfloat getTextureAnisotropy(size_t unit, GLenum target);

    // ---- client arrays ----
    void setClientArrayEnabled(unsigned array, bool on)
    {
        // Inline: a draw asks for each of its arrays.
        const uint64 bit = uint64(1) << (array & 63);
        if (!mCheck && array < ARRAY_COUNT && (mRecord->arraysKnown & bit) && ((mRecord->arraysOn & bit) != 0) == on)
            return;
        sendClientArray(array, on);
    }
    /// Enables a set of client arrays (bits of ClientArray) in one call: a draw's arrays.
    void enableClientArrays(uint64 arrays)
    {
        if (mCheck)
            return sendEnableClientArrays(arrays);
        if (const uint64 off = arrays & ~mRecord->arraysOn)
            switchClientArrays(off, true);
    }
    /// Disables every client array not known to be disabled.
    void disableClientArrays()
    {
        if (mCheck || !mPossibleArrays)
            return sendDisableClientArrays();
        // Everything not known to be off: what the last draw enabled, and after a forget, all
        // the driver has.
        if (const uint64 todo = (mRecord->arraysOn | ~mRecord->arraysKnown) & mPossibleArrays)
            switchClientArrays(todo, false);
    }

    // ---- buffer objects and array pointers ----
    /// Binds a buffer object to GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER (inline: every
    /// draw binds its buffers). Other targets are not remembered and sent as they come.
    void bindBuffer(GLenum target, GLuint name)
    {
        Cached<GLuint>* c = bufferBinding(target);
        if (mCheck || !c)
        {
            sendBindBuffer(target, name);
            return;
        }
        if (c->known && c->value == name)
            return;
        // Requires GL 1.5 or GL_ARB_vertex_buffer_object. Sent inline, as every draw binds.
        glBindBufferARB(target, name);
        ++mCallsSent;
        c->value = name;
        c->known = true;
    }
    /// A buffer object was deleted: its name may come back for another buffer, so no
    /// record may take a binding or an array pointer of that name as known.
    void bufferDeleted(GLuint name);
    /// Points a client array (one of ClientArray) at `pointer`, an offset into the buffer
    /// bound to GL_ARRAY_BUFFER or, with none bound, an address. Sent only when the array's
    /// size, type, normalisation, stride, pointer or buffer differ from what it has.
    void arrayPointer(unsigned array, GLint size, GLenum type, bool normalised, GLsizei stride, const void* pointer)
    {
        // Inline: a draw points each of its arrays. A pointer names the buffer bound when it
        // is set, so with that binding unknown it cannot be compared.
        Record& r = *mRecord;
        if (mCheck || array >= ARRAY_COUNT || !r.arrayBuffer.known)
        {
            sendArrayPointer(array, ArrayPointer{r.arrayBuffer.value, size, type, stride, pointer, normalised});
            return;
        }
        Cached<ArrayPointer>& c = r.pointers[array];
        const ArrayPointer& had = c.value;
        if (c.known && had.pointer == pointer && had.buffer == r.arrayBuffer.value && had.stride == stride &&
            had.type == type && had.size == size && had.normalised == normalised)
            return;
        // The fixed arrays are sent here (a draw's position and colour pointers); the rest out of line.
        switch (array)
        {
        case ARRAY_VERTEX: glVertexPointer(size, type, stride, pointer); break;
        case ARRAY_NORMAL: glNormalPointer(type, stride, pointer); break;
        case ARRAY_COLOR: glColorPointer(size, type, stride, pointer); break;
        default:
            sendArrayPointer(array, ArrayPointer{r.arrayBuffer.value, size, type, stride, pointer, normalised});
            return;
        }
        ++mCallsSent;
        c.value = ArrayPointer{r.arrayBuffer.value, size, type, stride, pointer, normalised};
        c.known = true;
    }

    // ---- programs ----
    /// The ARB assembly targets the record follows, in this order.
    enum ArbTarget
    {
        ARB_VERTEX,
        ARB_FRAGMENT,
        ARB_GEOMETRY,  // GL_GEOMETRY_PROGRAM_NV
        ARB_TARGET_COUNT
    };
    static ArbTarget arbTargetOf(GLenum target)
    {
        return target == GL_FRAGMENT_PROGRAM_ARB   ? ARB_FRAGMENT
               : target == GL_GEOMETRY_PROGRAM_NV ? ARB_GEOMETRY
                                                  : ARB_VERTEX;
    }
    /** Enables an ARB target and binds a program to it. Inline: a program switch on a
        target that stays enabled, the common case from draw to draw, is the bind alone. */
    void useArbProgram(ArbTarget t, GLenum target, GLuint name)
    {
        ArbTargetState& s = mRecord->programs.arb[t];
        if (mCheck || !s.enabled.known || !s.enabled.value)
            return sendUseArbProgram(t, target, name);
        if (s.bound.known && s.bound.value == name)
            return;
        // Recorded before the call, so that the call is the last thing a bind does.
        s.bound.value = name;
        s.bound.known = true;
        ++mCallsSent;
        // Requires GL_ARB_vertex_program or GL_ARB_fragment_program (GL_NV_gpu_program4 for geometry).
        glBindProgramARB(target, name);
    }
    /// Binds a program to an ARB target without enabling it (loading and uploads).
    void bindArbProgram(ArbTarget t, GLenum target, GLuint name);
    /// Binds nothing to an ARB target and disables it.
    void releaseArbTarget(ArbTarget t, GLenum target);
    /// An ARB program name was deleted: targets it was bound to have nothing bound now.
    void arbProgramDeleted(GLuint name);
    /// Makes a GLSL program object current (0: none). Inline: every draw asks for its program.
    void useGLSLProgram(GLhandleARB handle)
    {
        Cached<GLhandleARB>& c = mRecord->programs.glsl;
        if (mCheck)
            return sendUseGLSLProgram(handle);
        if (c.known && c.value == handle)
            return;
        // Sent here: a frame that switches between shaders switches programs on most draws.
        c.value = handle;
        c.known = true;
        ++mCallsSent;
        // Requires GL_ARB_shader_objects (or GL 2.0's glUseProgram behind its name).
        glUseProgramObjectARB(handle);
    }
    /** A GLSL program object is about to be deleted: the current context stops using it
        (a program deleted while in use would live on until another is made current), and
        no other context's record takes it as the current one any more.*/
    void glslProgramDeleting(GLhandleARB handle);
    /// Enables or disables GL_FRAGMENT_SHADER_ATI, and binds an ATI fragment shader.
    void setATIFragmentShaderEnabled(bool on);
    void bindATIFragmentShader(GLuint name);
    void atiFragmentShaderDeleted(GLuint name);
    /// The register combiners, texture shaders and per-stage constants of an nvparse program, together.
    void setNVCombinersEnabled(bool on);
    /// Reads the program state back from GL and raises naming what differs from the record.
    void checkProgramState();

    /** For the plug-in's own draws (texture-to-texture blits): no program of any kind
        takes part while the scope lasts. It takes every kind the driver has off through
        the record and, when it ends, puts back what the record knew was on and forgets
        what it did not know, so that the record stays true either way. Bindings stay as
        they are: only enables and the GLSL program in use change. */
    class NoProgramsScope;

private:
    template <typename T> struct Cached
    {
        T value{};
        bool known = false;
    };
    using Box = std::array<GLint, 4>;
    using Matrix = std::array<GLfloat, 16>;
    using Colour = std::array<GLfloat, 4>;
    struct StencilFace
    {
        Cached<GLuint> mask;
        Cached<std::array<GLint, 3>> func;  // function, reference, mask
        Cached<std::array<GLenum, 3>> op;
    };
    struct TextureParams
    {
        Cached<GLint> minFilter, magFilter, wrap[3];
        Cached<GLfloat> anisotropy;
        Cached<Colour> border;
    };
    /// Integer environment parameters of a unit, in the order of kEnvParams.
    static constexpr int kEnvInts = 15;
    struct TextureMatrixKey
    {
        Matrix m;
        bool hasAuto;
        Matrix autoMatrix;
        bool operator==(const TextureMatrixKey& o) const
        {
            return m == o.m && hasAuto == o.hasAuto && (!hasAuto || autoMatrix == o.autoMatrix);
        }
    };
    struct Unit
    {
        Cached<GLuint> binding[4];  // 1D, 2D, 3D, cube map
        Cached<bool> target[4];
        Cached<bool> texGen[4];    // S, T, R, Q
        Cached<GLint> texGenMode[4];
        Cached<GLint> env[kEnvInts];
        Cached<GLfloat> rgbScale, alphaScale, lodBias;
        Cached<Colour> envColour;
        Cached<bool> coordReplace;
        Cached<TextureMatrixKey> matrix;
        /// The parameters of the texture bound to each target, found once per binding
        /// (valid while paramsGeneration matches the cache's).
        TextureParams* params[4] = {};
        uint32 paramsGeneration[4] = {};
    };
    /// Where a client array points: the buffer bound when it was set, and the pointer call's arguments.
    struct ArrayPointer
    {
        GLuint buffer;
        GLint size;
        GLenum type;
        GLsizei stride;
        const void* pointer;
        bool normalised;
        bool operator==(const ArrayPointer& o) const
        {
            return buffer == o.buffer && size == o.size && type == o.type && stride == o.stride &&
                   pointer == o.pointer && normalised == o.normalised;
        }
    };
    /// Program enables and bindings: what each kind of program binding last set in GL.
    struct ArbTargetState
    {
        Cached<GLuint> bound;
        Cached<bool> enabled;
    };
    struct Programs
    {
        ArbTargetState arb[ARB_TARGET_COUNT];
        Cached<GLhandleARB> glsl;
        Cached<bool> atiEnabled;
        Cached<GLuint> atiBound;
        Cached<bool> nvCombiners;
    };
    struct Record
    {
        Cached<bool> caps[CAP_COUNT];
        Cached<std::array<GLenum, 4>> blendFunc;
        Cached<std::array<GLenum, 2>> blendEquation;
        Cached<GLenum> depthFunc;
        Cached<bool> depthMask;
        Cached<std::array<bool, 4>> colorMask;
        StencilFace stencil[2];  // front, back
        Cached<std::pair<GLenum, GLfloat>> alphaFunc;
        Cached<GLenum> cullFace, polygonMode, shadeModel, matrixMode;
        Cached<std::pair<GLfloat, GLfloat>> polygonOffset;
        Cached<Colour> clearColor;
        Cached<GLdouble> clearDepth;
        Cached<GLint> clearStencil;
        Cached<Box> viewport, scissor;
        Cached<Matrix> modelView, projection;
        Cached<Colour> colour;
        Cached<std::array<GLfloat, 3>> secondaryColour;
        Cached<size_t> activeTexture, clientActiveTexture;
        Unit units[kMaxTextureUnits];
        /// Client arrays known to be on, and known at all (either way).
        uint64 arraysOn = 0, arraysKnown = 0;
        Cached<GLuint> arrayBuffer, elementArrayBuffer;
        Cached<ArrayPointer> pointers[ARRAY_COUNT];
        Programs programs;
    };

    /// The one idiom: send and remember when the value differs from what is known.
    template <typename T, typename V, typename Send> bool update(Cached<T>& field, const V& value, Send&& send)
    {
        if (field.known && field.value == value)
            return false;
        send();
        ++mCallsSent;
        field.value = value;
        field.known = true;
        return true;
    }

    Record& rec() { return *mRecord; }
    Cached<GLuint>* bufferBinding(GLenum target)
    {
        return target == GL_ARRAY_BUFFER_ARB           ? &mRecord->arrayBuffer
               : target == GL_ELEMENT_ARRAY_BUFFER_ARB ? &mRecord->elementArrayBuffer
                                                       : 0;
    }
    /// The idiom for a call that sets the front and the back face at once.
    template <typename T, typename Send> void updateBothFaces(Cached<T> StencilFace::*field, const T& value, Send&& send);
    void sendEnabled(Capability cap, bool on);
    void sendBlendFunc(GLenum src, GLenum dst);
    void sendDepthFunc(GLenum func);
    void sendBindBuffer(GLenum target, GLuint name);
    void sendArrayPointer(unsigned array, const ArrayPointer& p);
    /// The fixed arrays and the first coordinate set: the arrays of the common draw.
    static constexpr uint64 kCommonArrays = (uint64(1) << (ARRAY_TEXCOORD0 + 1)) - 1;
    /// Sends and records one switch of a set of arrays. Inline: every draw enables and disables
    /// its arrays; the common ones are sent here, further units and generic attributes out of line.
    void switchClientArrays(uint64 arrays, bool on)
    {
        void (GLAPIENTRY* const change)(GLenum) = on ? &glEnableClientState : &glDisableClientState;
        if (arrays & (uint64(1) << ARRAY_VERTEX))
            change(GL_VERTEX_ARRAY);
        if (arrays & (uint64(1) << ARRAY_NORMAL))
            change(GL_NORMAL_ARRAY);
        if (arrays & (uint64(1) << ARRAY_COLOR))
            change(GL_COLOR_ARRAY);
        if (arrays & (uint64(1) << ARRAY_SECONDARY_COLOR))
            change(GL_SECONDARY_COLOR_ARRAY);
        if (arrays & (uint64(1) << ARRAY_TEXCOORD0))
        {
            clientActiveTexture(0);
            change(GL_TEXTURE_COORD_ARRAY);
        }
        if (arrays & ~kCommonArrays)
            sendOtherClientArrays(arrays & ~kCommonArrays, on);
        mCallsSent += bitCount(arrays);
        mRecord->arraysKnown |= arrays;
        if (on)
            mRecord->arraysOn |= arrays;
        else
            mRecord->arraysOn &= ~arrays;
    }
    void sendEnableClientArrays(uint64 arrays);
    void sendDisableClientArrays();
    void sendOtherClientArrays(uint64 arrays, bool on);
    void sendColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void sendMatrix(GLenum mode, const GLfloat m[16]);
    void sendMatrixMode(GLenum mode);
    void sendActiveTexture(size_t unit);
    void sendBlendEquation(GLenum mode);
    void sendSecondaryColor(GLfloat r, GLfloat g, GLfloat b);
    void sendClientActiveTexture(size_t unit);
    void sendClientArray(unsigned array, bool on);
    void sendTexEnvi(size_t unit, GLenum pname, GLint value);
    void sendUseArbProgram(ArbTarget t, GLenum target, GLuint name);
    void setArbTargetEnabled(ArbTarget t, bool on);
    void sendUseGLSLProgram(GLhandleARB handle);
    // Read-backs of the program state of the current record (check mode).
    void checkArbTarget(ArbTarget t);
    void checkGLSLProgram();
    void checkATIFragmentShader();
    void checkNVCombiners();
    /// Client arrays this driver can have enabled at all (0 until first asked).
    uint64 possibleClientArrays();
    /// Per-object parameters of the texture bound to a unit's target; null when the
    /// binding is unknown or the default object (which is per context, not shared).
    TextureParams* boundTexture(size_t unit, GLenum target);
    void ensureActive(size_t unit);
    static int targetIndex(GLenum target);
    /// Index of an integer environment parameter in Unit::env (the order of kEnvParams); -1 for others.
    static int envIndex(GLenum pname)
    {
        switch (pname)
        {
        case GL_TEXTURE_ENV_MODE: return 0;
        case GL_COMBINE_RGB: return 1;
        case GL_COMBINE_ALPHA: return 2;
        case GL_SOURCE0_RGB: return 3;
        case GL_SOURCE1_RGB: return 4;
        case GL_SOURCE2_RGB: return 5;
        case GL_SOURCE0_ALPHA: return 6;
        case GL_SOURCE1_ALPHA: return 7;
        case GL_SOURCE2_ALPHA: return 8;
        case GL_OPERAND0_RGB: return 9;
        case GL_OPERAND1_RGB: return 10;
        case GL_OPERAND2_RGB: return 11;
        case GL_OPERAND0_ALPHA: return 12;
        case GL_OPERAND1_ALPHA: return 13;
        case GL_OPERAND2_ALPHA: return 14;
        default: return -1;
        }
    }
    static int coordIndex(GLenum coord);

    // Read-back checks, used only while checking. They select the unit they read on
    // directly and put the record's unit back, so that checking sends nothing of its own.
    friend class GLStateCheckUnit;
    void fail(const String& state, const String& cached, const String& actual);
    void checkEnabled(GLenum cap, bool cached, const String& name);
    void checkInts(GLenum pname, const GLint* cached, int n, const String& name);
    void checkFloats(GLenum pname, const GLfloat* cached, int n, const String& name, float tolerance = 0.0f);
    void checkCap(Capability cap);
    void checkBlendFunc();
    void checkStencil();
    void checkUnitEnv(size_t unit, GLenum pname);
    void checkTexParameter(size_t unit, GLenum target, GLenum pname);
    void checkClientArray(unsigned array);
    void checkBufferBinding(GLenum target);
    void checkArrayPointer(unsigned array);

    std::map<const GLContext*, std::unique_ptr<Record>> mRecords;
    /// Used before a context is selected (and by contexts the cache was not told about).
    std::unique_ptr<Record> mDefaultRecord;
    Record* mRecord;
    std::unordered_map<GLuint, TextureParams> mTextures;
    /// Changes whenever entries of mTextures go, so that units look their texture up again.
    uint32 mTexturesGeneration;
    GLfloat mMaxAnisotropy;
    uint64 mPossibleArrays;
    bool mCheck;
    unsigned long mCallsSent;
};

class GLStateCache::NoProgramsScope
{
public:
    explicit NoProgramsScope(GLStateCache& cache);
    ~NoProgramsScope();
    NoProgramsScope(const NoProgramsScope&) = delete;
    NoProgramsScope& operator=(const NoProgramsScope&) = delete;

private:
    GLStateCache& mCache;
    /// What the record held when the scope began.
    Programs mSaved;
};

/// Binds a texture on the active unit through the cache when there is one (texture
/// creation and uploads run outside the render system's setters).
void cachedBindTexture(GLenum target, GLuint name);
/// Deletes a texture object and tells the cache, so that a reused name starts unknown.
void cachedDeleteTexture(GLuint name);
/// Binds a buffer object through the cache when there is one (buffer uploads and locks).
void cachedBindBuffer(GLenum target, GLuint name);
/// Deletes a buffer object and tells the cache.
void cachedDeleteBuffer(GLuint name);

}

#endif
