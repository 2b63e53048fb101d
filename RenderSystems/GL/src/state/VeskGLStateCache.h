#ifndef VESK_GL_STATE_CACHE_H
#define VESK_GL_STATE_CACHE_H

#include "state/VeskGLStateRecord.h"

#include <map>
#include <memory>
#include <type_traits>

namespace Vesk {

/** What the render system last sent to GL, so that a setter sends only what differs.

    One record per GL context (state is per context; a switch selects the record of the
    context made current, which kept its state), plus one table of texture parameters per
    texture object (objects are shared by every context of the render system). The record
    is an aggregate of parts, one per kind of state (VeskGLStateRecord.h); the setters of
    each kind live in a file of their own, the read-backs in VeskGLStateCheck.cpp.

    Every cached call goes through one idiom, `update(field, value, send, check)`: a field
    either known, and then equal to GL's state, or unknown, and then the next setter sends.
    A new record starts unknown, so nothing assumes GL's defaults. The render system owns
    the cache; the managers it makes, and the textures and buffers they make, are handed it.

    Code that changes GL state behind the cache (an application calling GL itself) calls
    `forget` (through `GLRenderSystem::forgetGLState`) and everything is sent again.

    With the environment variable VESK_GL_STATE_CHECK set to 1 every cached setter reads
    its state back with glGet* after it ran and raises InternalErrorException naming the
    state when the record and GL disagree: the `check` of the idiom. */
class GLStateCache : public GLStateKeys
{
public:
    GLStateCache();
    ~GLStateCache();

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
    /// Deletes a texture object and tells the record, so that a reused name starts unknown.
    void deleteTexture(GLuint name);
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

    // ---- raster and blending (VeskGLStateRaster.cpp) ----
    void setEnabled(Capability cap, bool on)
    {
        // Inline: every pass switches a few capabilities.
        update(raster().caps[cap], on, [&] { sendCapability(cap, on); }, [&] { checkCap(cap); });
    }
    /// Whether a capability is on; reads GL (and remembers) when unknown.
    bool isEnabled(Capability cap);
    void blendFunc(GLenum src, GLenum dst)
    {
        update(raster().blendFunc, std::array<GLenum, 4>{src, dst, src, dst}, [&] { glBlendFunc(src, dst); },
               [&] { checkBlendFunc(); });
    }
    void blendFuncSeparate(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha);
    void blendEquation(GLenum mode)
    {
        update(raster().blendEquation, std::array<GLenum, 2>{mode, mode}, [&] {
            // Requires GL 1.4 or GL_ARB_imaging; GL_EXT_blend_minmax otherwise.
            if (GLEW_VERSION_1_4 || GLEW_ARB_imaging)
                glBlendEquation(mode);
            else
                glBlendEquationEXT(mode);
        }, [&] { checkBlendEquation(false); });
    }
    void blendEquationSeparate(GLenum mode, GLenum modeAlpha);
    void depthFunc(GLenum func)
    {
        update(raster().depthFunc, func, [&] { glDepthFunc(func); },
               [this] { checkInt(GL_DEPTH_FUNC, GLint(raster().depthFunc.value), "depth function"); });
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
        // Inline: lights, clip planes and texture matrices ask for the model-view mode.
        update(raster().matrixMode, mode, [&] { glMatrixMode(mode); },
               [this] { checkInt(GL_MATRIX_MODE, GLint(raster().matrixMode.value), "matrix mode"); });
    }
    /// Loads the model-view or projection matrix (GL order). Inline: every draw has its own.
    void loadMatrix(GLenum mode, const GLfloat m[16])
    {
        // Compared in place, bit for bit: one matrix a draw, mostly a different one. Its
        // matrix mode is sent on the way and read back by the matrix's own check.
        const bool projection = mode == GL_PROJECTION;
        update(projection ? raster().projection : raster().modelView, m, [this, mode, m] {
            sendIfChanged(raster().matrixMode, mode, [mode] { glMatrixMode(mode); });
            glLoadMatrixf(m);
        }, [this, projection] { checkMatrix(projection); });
    }
    /// The current colour and secondary colour (inline: every draw resets them).
    void color(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
    {
        // Sent here: after every draw that read colours from an array.
        const GLfloat v[4] = {r, g, b, a};
        update(raster().colour, v, [&] { glColor4f(r, g, b, a); },
               [&] { checkFloats(GL_CURRENT_COLOR, v, 4, "current colour", 1e-6f); });
    }
    void secondaryColor(GLfloat r, GLfloat g, GLfloat b)
    {
        const GLfloat v[3] = {r, g, b};
        // Requires GL_EXT_secondary_color.
        update(raster().secondaryColour, v, [&] { glSecondaryColor3fEXT(r, g, b); },
               [&] { checkFloats(GL_CURRENT_SECONDARY_COLOR, v, 3, "current secondary colour", 1e-6f); });
    }
    /// After a draw that read colours from an array, that current colour is undefined.
    void forgetCurrentColours(bool colour, bool secondary)
    {
        if (colour)
            raster().colour.known = false;
        if (secondary)
            raster().secondaryColour.known = false;
    }

    // ---- texture units and texture objects (VeskGLStateTextures.cpp) ----
    /// Selects the server-side texture unit (glActiveTexture); inline, as every unit setter asks.
    void activeTexture(size_t unit)
    {
        update(textures().activeTexture, unit, [&] { glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit)); },
               [&] { checkInt(GL_ACTIVE_TEXTURE, GLint(GL_TEXTURE0 + unit), "active texture unit"); });
    }
    size_t getActiveTexture() const;
    /// Selects the unit client-side texture-coordinate calls address (inline: every draw does).
    void clientActiveTexture(size_t unit)
    {
        update(textures().clientActiveTexture, unit, [&] { return sendClientUnit(unit); },
               [this] { checkClientUnit(); });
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
        if (i < 0 || unit >= static_cast<size_t>(kMaxTextureUnits))
            return sendTexEnv(unit, pname, value);
        update(textures().units[unit].env[i], value, [&] { sendTexEnv(unit, pname, value); },
               [&] { checkUnitEnv(unit, pname); });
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

    // ---- client arrays, buffer objects and array pointers (VeskGLStateArrays.cpp) ----
    /// Enables a set of client arrays (bits of ClientArray) in one call: a draw's arrays.
    void enableClientArrays(uint64 arrays)
    {
        if (const uint64 off = arrays & ~this->arrays().on)
            switchClientArrays(off, true);
        if (mCheck)
            checkClientArrays(arrays);
    }
    /// Disables every client array not known to be disabled.
    void disableClientArrays()
    {
        const uint64 possible = mPossibleArrays ? mPossibleArrays : possibleClientArrays();
        // Everything not known to be off: what the last draw enabled, and after a forget, all
        // the driver has.
        const GLArrayState& a = arrays();
        if (const uint64 todo = (a.on | ~a.known) & possible)
        {
            switchClientArrays(todo, false);
            if (mCheck)
                checkClientArrays(todo);
        }
    }
    /// Binds a buffer object to GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER (inline: every
    /// draw binds its buffers). Other targets are not remembered and sent as they come.
    void bindBuffer(GLenum target, GLuint name)
    {
        // Requires GL 1.5 or GL_ARB_vertex_buffer_object. Sent inline, as every draw binds.
        GLCached<GLuint>* c = bufferBinding(target);
        if (!c)
            return sendUnrecorded([&] { glBindBufferARB(target, name); });
        update(*c, name, [&] { glBindBufferARB(target, name); }, [&] { checkBufferBinding(target); });
    }
    /// A buffer object was deleted: its name may come back for another buffer, so no
    /// record may take a binding or an array pointer of that name as known.
    void bufferDeleted(GLuint name);
    /// Deletes a buffer object and tells the record.
    void deleteBuffer(GLuint name);
    /// Points a client array (one of ClientArray) at `pointer`, an offset into the buffer
    /// bound to GL_ARRAY_BUFFER or, with none bound, an address. Sent only when the array's
    /// size, type, normalisation, stride, pointer or buffer differ from what it has.
    void arrayPointer(unsigned array, GLint size, GLenum type, bool normalised, GLsizei stride, const void* pointer)
    {
        // Inline: a draw points each of its arrays.
        GLArrayState& a = arrays();
        const GLArrayPointer p{a.arrayBuffer.value, size, type, stride, pointer, normalised};
        if (array >= ARRAY_COUNT || !a.arrayBuffer.known)
            return sendUncomparedArrayPointer(array, p);
        update(a.pointers[array], p, [&] {
            // The fixed arrays are sent here (a draw's position and colour pointers); the rest out of line.
            switch (array)
            {
            case ARRAY_VERTEX: glVertexPointer(size, type, stride, pointer); break;
            case ARRAY_NORMAL: glNormalPointer(type, stride, pointer); break;
            case ARRAY_COLOR: glColorPointer(size, type, stride, pointer); break;
            default: sendArrayPointer(array, p); break;
            }
        }, [&] { checkArrayPointer(array); });
    }

    // ---- programs (VeskGLStatePrograms.cpp) ----
    static ArbTarget arbTargetOf(GLenum target)
    {
        return target == GL_FRAGMENT_PROGRAM_ARB   ? ARB_FRAGMENT
               : target == GL_GEOMETRY_PROGRAM_NV ? ARB_GEOMETRY
                                                  : ARB_VERTEX;
    }
    /** Enables an ARB target and binds a program to it. Inline: a program switch on a
        target that stays enabled, the common case from draw to draw, is the bind alone. Not
        through the idiom: the record is written before the call, so that the call is the
        last thing a bind does. */
    void useArbProgram(ArbTarget t, GLenum target, GLuint name)
    {
        GLArbTargetState& s = mRecord->programs.arb[t];
        if (mCheck || !s.enabled.known || !s.enabled.value)
            return sendUseArbProgram(t, target, name);
        if (s.bound.value == name)
            return;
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
    /** Makes a GLSL program object current (0: none). Inline, and sent here like the ARB
        bind: every draw asks for its program, and a frame that switches shaders switches
        programs on most draws. */
    void useGLSLProgram(GLhandleARB handle)
    {
        GLCached<GLhandleARB>& c = mRecord->programs.glsl;
        if (mCheck)
            return sendUseGLSLProgram(handle);
        if (c.value == handle)
            return;
        c.value = handle;
        c.known = true;
        ++mCallsSent;
        // Requires GL_ARB_shader_objects (or GL 2.0's glUseProgram behind its name).
        glUseProgramObjectARB(handle);
    }
    /** A GLSL program object is about to be deleted: the current context stops using it
        (a program deleted while in use would live on until another is made current), and
        no other context's record takes it as the current one any more. */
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
    /** The one idiom: when `field` is unknown or differs from `value`, `send` makes the GL
        call, which is counted and recorded; then, in check mode only, `check` reads GL back.
        A send that returns false had no entry point to call: nothing is counted, recorded or
        checked. */
    template <typename T, typename V, typename Send, typename Check>
    void update(GLCached<T>& field, const V& value, Send&& send, Check&& check)
    {
        if (sendIfChanged(field, value, send) && mCheck)
            check();
    }
    /** The compare-and-send of the idiom alone, for a state a setter sends on its way (the
        matrix mode of a matrix load, the client unit of an array call): the enclosing setter's
        check hook reads that state back too, so that the path without checks asks the flag once.
        False only when a send that returns false had nothing to call. */
    template <typename T, typename V, typename Send> bool sendIfChanged(GLCached<T>& field, const V& value, Send&& send)
    {
        if (!field.known || !sameValue(field.value, value))
        {
            if constexpr (std::is_same<decltype(send()), bool>::value)
            {
                if (!send())
                    return false;
            }
            else
                send();
            ++mCallsSent;
            field.value = value;
            field.known = true;
        }
        return true;
    }
    /// A call the record does not follow (a target or parameter it has no field for): counted only.
    template <typename Send> void sendUnrecorded(Send&& send)
    {
        send();
        ++mCallsSent;
    }
    /** The idiom for a call that sets the front and the back face at once: known for both only
        when both match, so it compares two fields where the idiom compares one. */
    template <typename T, typename Send>
    void updateBothFaces(GLCached<T> GLStencilFace::*field, const T& value, Send&& send);

    GLRasterState& raster() { return mRecord->raster; }
    GLTextureState& textures() { return mRecord->textures; }
    GLArrayState& arrays() { return mRecord->arrays; }
    GLProgramState& programs() { return mRecord->programs; }
    /// Runs f(record, current) on every record: deleted objects concern contexts not current too.
    template <typename F> void forEachRecord(F&& f)
    {
        for (auto& kv : mRecords)
            f(*kv.second, kv.second.get() == mRecord);
        f(*mDefaultRecord, mDefaultRecord.get() == mRecord);
    }

    // Raster and blending.
    void sendCapability(Capability cap, bool on);
    static GLenum capabilityEnum(Capability cap);
    static String capabilityName(Capability cap);

    // Texture units and objects.
    /// The environment call of a unit, whether the record follows its parameter or not.
    void sendTexEnv(size_t unit, GLenum pname, GLint value);
    /// Per-object parameters of the texture bound to a unit's target; null when the
    /// binding is unknown or the default object (which is per context, not shared).
    GLTextureParams* boundTexture(size_t unit, GLenum target);
    void ensureActive(size_t unit);
    static int targetIndex(GLenum target);
    static int coordIndex(GLenum coord);
    /// The targets and coordinates in the order of targetIndex and coordIndex, and the
    /// capability that switches each coordinate's generation.
    static constexpr GLenum kTargets[4] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
    static constexpr GLenum kCoords[4] = {GL_S, GL_T, GL_R, GL_Q};
    static constexpr GLenum kTexGenCaps[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    /// Index of an integer environment parameter in GLTextureUnit::env; -1 for others.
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

    // Client arrays, buffers and pointers.
    GLCached<GLuint>* bufferBinding(GLenum target)
    {
        return target == GL_ARRAY_BUFFER_ARB           ? &arrays().arrayBuffer
               : target == GL_ELEMENT_ARRAY_BUFFER_ARB ? &arrays().elementArrayBuffer
                                                       : 0;
    }
    /// The fixed arrays and the first coordinate set: the arrays of the common draw.
    static constexpr uint64 kCommonArrays = (uint64(1) << (ARRAY_TEXCOORD0 + 1)) - 1;
    /** Sends and records one switch of a set of arrays. A bit set, not a field: one call of
        the draw switches all of its arrays. Inline: every draw enables and disables its
        arrays; the common ones are sent here, further units and generic attributes out of line. */
    void switchClientArrays(uint64 arrays, bool on)
    {
        void (GLAPIENTRY* const change)(GLenum) = on ? &glEnableClientState : &glDisableClientState;
        try
        {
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
                selectClientUnit(0);
                change(GL_TEXTURE_COORD_ARRAY);
            }
            if (arrays & ~kCommonArrays)
                sendOtherClientArrays(arrays & ~kCommonArrays, on);
        }
        catch (...)
        {
            // Cut short by an error (a unit selection that raised): which of these arrays GL
            // has switched is not known, so none of them is.
            this->arrays().known &= ~arrays;
            throw;
        }
        mCallsSent += bitCount(arrays);
        GLArrayState& a = this->arrays();
        a.known |= arrays;
        if (on)
            a.on |= arrays;
        else
            a.on &= ~arrays;
    }
    void sendOtherClientArrays(uint64 arrays, bool on);
    /// Without multitexturing there is only unit 0, and no entry point to select it.
    static bool sendClientUnit(size_t unit)
    {
        if (unit == 0 && !glClientActiveTextureARB)
            return false;
        glClientActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit));
        return true;
    }
    /// The client unit of an array call; the array's check hook reads it back.
    void selectClientUnit(size_t unit)
    {
        sendIfChanged(textures().clientActiveTexture, unit, [&] { return sendClientUnit(unit); });
    }
    /// Client arrays this driver can have enabled at all (asked of GL once).
    VESK_GL_RARE uint64 possibleClientArrays();
    /// The pointer call of any array.
    void sendArrayPointer(unsigned array, const GLArrayPointer& p);
    /** A pointer names the buffer bound when it is set: with that binding unknown it can be
        neither compared nor recorded, so it is sent as it comes. */
    VESK_GL_RARE void sendUncomparedArrayPointer(unsigned array, const GLArrayPointer& p);

    // The check hooks (VeskGLStateCheck.cpp), run only while checking. Those on a unit select
    // it directly and put the record's unit back, so that checking sends nothing of its own.
    friend class GLStateCheckUnit;
    void fail(const String& state, const String& cached, const String& actual);
    void checkEnabled(GLenum cap, bool cached, const String& name);
    VESK_GL_RARE void checkInt(GLenum pname, GLint cached, const char* name);
    VESK_GL_RARE void checkInts(GLenum pname, const GLint* cached, int n, const char* name);
    VESK_GL_RARE void checkFloats(GLenum pname, const GLfloat* cached, int n, const char* name,
                                  float tolerance = 0.0f);
    VESK_GL_RARE void checkCap(Capability cap);
    VESK_GL_RARE void checkBlendFunc();
    /// The alpha equation can be read from GL 2.0 on, or where the separate call exists.
    VESK_GL_RARE void checkBlendEquation(bool separate);
    VESK_GL_RARE void checkStencil();
    /// The matrix mode and the model-view or projection matrix.
    VESK_GL_RARE void checkMatrix(bool projection);
    VESK_GL_RARE void checkClientUnit();
    VESK_GL_RARE void checkTextureBinding(size_t unit, int target);
    VESK_GL_RARE void checkTextureTarget(size_t unit, int target);
    VESK_GL_RARE void checkTexGen(size_t unit, int coord);
    VESK_GL_RARE void checkTexGenMode(size_t unit, int coord);
    VESK_GL_RARE void checkUnitEnv(size_t unit, GLenum pname);
    VESK_GL_RARE void checkLodBias(size_t unit);
    VESK_GL_RARE void checkCoordReplace(size_t unit);
    VESK_GL_RARE void checkTextureMatrix(size_t unit);
    /// `params` are those of the texture bound to the unit's target.
    VESK_GL_RARE void checkTexParameter(size_t unit, GLenum target, GLenum pname, const GLTextureParams& params);
    VESK_GL_RARE void checkClientArrays(uint64 arrays);
    VESK_GL_RARE void checkBufferBinding(GLenum target);
    VESK_GL_RARE void checkArrayPointer(unsigned array);
    VESK_GL_RARE void checkArbTarget(ArbTarget t);
    VESK_GL_RARE void checkGLSLProgram();
    VESK_GL_RARE void checkATIFragmentShader();
    VESK_GL_RARE void checkNVCombiners();

    // Programs.
    void sendUseArbProgram(ArbTarget t, GLenum target, GLuint name);
    void sendUseGLSLProgram(GLhandleARB handle);
    void setArbTargetEnabled(ArbTarget t, bool on);

    std::map<const GLContext*, std::unique_ptr<GLStateRecord>> mRecords;
    /// Used before a context is selected (and by contexts the cache was not told about).
    std::unique_ptr<GLStateRecord> mDefaultRecord;
    GLStateRecord* mRecord;
    GLTextureObjects mTextures;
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
    GLProgramState mSaved;
};

}

#endif
