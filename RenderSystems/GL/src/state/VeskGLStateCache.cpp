#include "state/VeskGLStateCache.h"

#include "VeskException.h"
#include "VeskStringConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vesk {

template <> GLStateCache* Singleton<GLStateCache>::msSingleton = 0;
GLStateCache& GLStateCache::getSingleton()
{
    assert(msSingleton);
    return *msSingleton;
}
GLStateCache* GLStateCache::getSingletonPtr() { return msSingleton; }

namespace {

struct CapabilityName
{
    GLenum gl;
    const char* name;
};

/// GL enumerant and name of each context-wide capability, in the enum's order.
const CapabilityName kCapabilities[] = {
    {GL_BLEND, "GL_BLEND"},
    {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
    {GL_ALPHA_TEST, "GL_ALPHA_TEST"},
    {GL_CULL_FACE, "GL_CULL_FACE"},
    {GL_STENCIL_TEST, "GL_STENCIL_TEST"},
    {GL_SCISSOR_TEST, "GL_SCISSOR_TEST"},
    {GL_LIGHTING, "GL_LIGHTING"},
    {GL_NORMALIZE, "GL_NORMALIZE"},
    {GL_FOG, "GL_FOG"},
    {GL_COLOR_MATERIAL, "GL_COLOR_MATERIAL"},
    {GL_POLYGON_OFFSET_FILL, "GL_POLYGON_OFFSET_FILL"},
    {GL_POLYGON_OFFSET_LINE, "GL_POLYGON_OFFSET_LINE"},
    {GL_POLYGON_OFFSET_POINT, "GL_POLYGON_OFFSET_POINT"},
    {GL_POINT_SPRITE, "GL_POINT_SPRITE"},
    {GL_VERTEX_PROGRAM_POINT_SIZE, "GL_VERTEX_PROGRAM_POINT_SIZE"},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, "GL_SAMPLE_ALPHA_TO_COVERAGE"},
    {GL_STENCIL_TEST_TWO_SIDE_EXT, "GL_STENCIL_TEST_TWO_SIDE_EXT"},
    {GL_FRAMEBUFFER_SRGB_EXT, "GL_FRAMEBUFFER_SRGB_EXT"},
    {GL_COLOR_SUM, "GL_COLOR_SUM"},
    {GL_DITHER, "GL_DITHER"},
    {GL_MULTISAMPLE_ARB, "GL_MULTISAMPLE"},
};
static_assert(sizeof(kCapabilities) / sizeof(kCapabilities[0]) == GLStateCache::CAP_LIGHT0,
              "one name per capability before the lights");

GLenum capabilityEnum(GLStateCache::Capability cap)
{
    if (cap >= GLStateCache::CAP_CLIP_PLANE0)
        return static_cast<GLenum>(GL_CLIP_PLANE0 + (cap - GLStateCache::CAP_CLIP_PLANE0));
    if (cap >= GLStateCache::CAP_LIGHT0)
        return static_cast<GLenum>(GL_LIGHT0 + (cap - GLStateCache::CAP_LIGHT0));
    return kCapabilities[cap].gl;
}

String capabilityName(GLStateCache::Capability cap)
{
    if (cap >= GLStateCache::CAP_CLIP_PLANE0)
        return "GL_CLIP_PLANE" + StringConverter::toString(static_cast<int>(cap - GLStateCache::CAP_CLIP_PLANE0));
    if (cap >= GLStateCache::CAP_LIGHT0)
        return "GL_LIGHT" + StringConverter::toString(static_cast<int>(cap - GLStateCache::CAP_LIGHT0));
    return kCapabilities[cap].name;
}

const char* const kTargetNames[4] = {"GL_TEXTURE_1D", "GL_TEXTURE_2D", "GL_TEXTURE_3D", "GL_TEXTURE_CUBE_MAP"};
const GLenum kTargetBindings[4] = {GL_TEXTURE_BINDING_1D, GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_3D,
                                   GL_TEXTURE_BINDING_CUBE_MAP};
const GLenum kTexGenCaps[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
const char* const kCoordNames[4] = {"S", "T", "R", "Q"};

struct EnvName
{
    GLenum gl;
    const char* name;
};
const EnvName kEnvParams[] = {
    {GL_TEXTURE_ENV_MODE, "GL_TEXTURE_ENV_MODE"}, {GL_COMBINE_RGB, "GL_COMBINE_RGB"},
    {GL_COMBINE_ALPHA, "GL_COMBINE_ALPHA"},       {GL_SOURCE0_RGB, "GL_SOURCE0_RGB"},
    {GL_SOURCE1_RGB, "GL_SOURCE1_RGB"},           {GL_SOURCE2_RGB, "GL_SOURCE2_RGB"},
    {GL_SOURCE0_ALPHA, "GL_SOURCE0_ALPHA"},       {GL_SOURCE1_ALPHA, "GL_SOURCE1_ALPHA"},
    {GL_SOURCE2_ALPHA, "GL_SOURCE2_ALPHA"},       {GL_OPERAND0_RGB, "GL_OPERAND0_RGB"},
    {GL_OPERAND1_RGB, "GL_OPERAND1_RGB"},         {GL_OPERAND2_RGB, "GL_OPERAND2_RGB"},
    {GL_OPERAND0_ALPHA, "GL_OPERAND0_ALPHA"},     {GL_OPERAND1_ALPHA, "GL_OPERAND1_ALPHA"},
    {GL_OPERAND2_ALPHA, "GL_OPERAND2_ALPHA"},
};

static_assert(sizeof(kEnvParams) / sizeof(kEnvParams[0]) == 15, "one name per cached environment parameter");

const GLenum kFixedArrays[4] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY};
const char* const kFixedArrayNames[4] = {"GL_VERTEX_ARRAY", "GL_NORMAL_ARRAY", "GL_COLOR_ARRAY",
                                         "GL_SECONDARY_COLOR_ARRAY"};

String unitName(size_t unit) { return "texture unit " + StringConverter::toString(unit) + " "; }

String join(const GLint* v, int n)
{
    String s;
    for (int i = 0; i < n; ++i)
        s += (i ? " " : "") + StringConverter::toString(static_cast<long>(v[i]));
    return s;
}

String join(const GLfloat* v, int n)
{
    String s;
    for (int i = 0; i < n; ++i)
        s += (i ? " " : "") + StringConverter::toString(v[i]);
    return s;
}

/// GL clamps some colours to [0, 1] when they are set (GL 2.1) and some drivers keep them
/// as given: either reading is right.
bool sameFloat(GLfloat cached, GLfloat actual, float tolerance)
{
    const float scale = std::max(1.0f, std::fabs(cached));
    if (std::fabs(cached - actual) <= tolerance * scale)
        return true;
    const float clamped = std::min(1.0f, std::max(0.0f, cached));
    return std::fabs(clamped - actual) <= tolerance;
}

/// Column-major product a * b, as glLoadMatrixf(a) followed by glMultMatrixf(b) leaves it.
std::array<GLfloat, 16> multiply(const GLfloat* a, const GLfloat* b)
{
    std::array<GLfloat, 16> c;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[col * 4 + k];
            c[col * 4 + row] = s;
        }
    return c;
}

std::array<GLfloat, 16> toMatrix(const GLfloat* m)
{
    std::array<GLfloat, 16> r;
    std::copy(m, m + 16, r.begin());
    return r;
}

}

/// Selects a unit for a read-back (server and client side) and restores the record's units.
class GLStateCheckUnit
{
public:
    GLStateCheckUnit(GLStateCache& cache, size_t unit, bool client = false) : mClient(client)
    {
        GLStateCache::Cached<size_t>& active =
            client ? cache.rec().clientActiveTexture : cache.rec().activeTexture;
        mPrevious = active.known ? active.value : unit;
        // Unknown: the read leaves the unit selected, and the record now knows which.
        active.value = mPrevious;
        active.known = true;
        mSelected = active.value;
        select(unit);
    }
    ~GLStateCheckUnit() { select(mPrevious); }

private:
    void select(size_t unit)
    {
        if (unit == mSelected)
            return;
        const GLenum u = static_cast<GLenum>(GL_TEXTURE0 + unit);
        if (mClient ? !glClientActiveTextureARB : !glActiveTextureARB)
            return;
        mClient ? glClientActiveTextureARB(u) : glActiveTextureARB(u);
        mSelected = unit;
    }
    bool mClient;
    size_t mPrevious;
    size_t mSelected = size_t(-1);
};

GLStateCache::GLStateCache()
    : mDefaultRecord(new Record()), mRecord(mDefaultRecord.get()), mTexturesGeneration(1), mMaxAnisotropy(0),
      mPossibleArrays(0),
      mCheck(false),
      mCallsSent(0)
{
    const char* check = std::getenv("VESK_GL_STATE_CHECK");
    mCheck = check && std::strcmp(check, "1") == 0;
}

GLStateCache::~GLStateCache() {}

void GLStateCache::selectContext(const GLContext* context)
{
    if (!context)
    {
        mRecord = mDefaultRecord.get();
        return;
    }
    std::unique_ptr<Record>& r = mRecords[context];
    if (!r)
        r.reset(new Record());
    mRecord = r.get();
}

void GLStateCache::dropContext(const GLContext* context)
{
    auto it = mRecords.find(context);
    if (it == mRecords.end())
        return;
    if (mRecord == it->second.get())
        mRecord = mDefaultRecord.get();
    mRecords.erase(it);
}

void GLStateCache::forget()
{
    *mRecord = Record();
    mTextures.clear();
    ++mTexturesGeneration;
}

void GLStateCache::forgetTexture(GLuint name)
{
    mTextures.erase(name);
    ++mTexturesGeneration;
}

void GLStateCache::textureDeleted(GLuint name)
{
    if (!name)
        return;
    mTextures.erase(name);
    ++mTexturesGeneration;
    auto unbind = [&](Record& r, bool current) {
        for (Unit& u : r.units)
            for (Cached<GLuint>& b : u.binding)
                if (b.known && b.value == name)
                {
                    if (current)
                        b.value = 0;
                    else
                        b.known = false;
                }
    };
    for (auto& kv : mRecords)
        unbind(*kv.second, kv.second.get() == mRecord);
    unbind(*mDefaultRecord, mDefaultRecord.get() == mRecord);
}

void GLStateCache::reset()
{
    mRecords.clear();
    *mDefaultRecord = Record();
    mRecord = mDefaultRecord.get();
    mTextures.clear();
    ++mTexturesGeneration;
    mMaxAnisotropy = 0;
    mPossibleArrays = 0;
}

void GLStateCache::forgetMatrixMode() { rec().matrixMode.known = false; }
void GLStateCache::forgetActiveTexture() { rec().activeTexture.known = false; }

// ---- context-wide state ----------------------------------------------------------

void GLStateCache::sendEnabled(Capability cap, bool on)
{
    const GLenum gl = capabilityEnum(cap);
    update(rec().caps[cap], on, [&] { on ? glEnable(gl) : glDisable(gl); });
    if (mCheck)
        checkCap(cap);
}

bool GLStateCache::isEnabled(Capability cap)
{
    Cached<bool>& c = rec().caps[cap];
    if (!c.known)
    {
        c.value = glIsEnabled(capabilityEnum(cap)) == GL_TRUE;
        c.known = true;
    }
    return c.value;
}

void GLStateCache::sendBlendFunc(GLenum src, GLenum dst)
{
    update(rec().blendFunc, std::array<GLenum, 4>{src, dst, src, dst}, [&] { glBlendFunc(src, dst); });
    if (mCheck)
        checkBlendFunc();
}

void GLStateCache::blendFuncSeparate(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha)
{
    // Requires GL 1.4 or GL_EXT_blend_func_separate.
    update(rec().blendFunc, std::array<GLenum, 4>{src, dst, srcAlpha, dstAlpha},
           [&] { glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha); });
    if (mCheck)
        checkBlendFunc();
}

void GLStateCache::checkBlendFunc()
{
    const std::array<GLenum, 4>& v = rec().blendFunc.value;
    const GLenum names[4] = {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA};
    const char* const labels[4] = {"blend source factor", "blend destination factor", "alpha blend source factor",
                                   "alpha blend destination factor"};
    for (int i = 0; i < 4; ++i)
    {
        const GLint want = GLint(v[i]);
        checkInts(names[i], &want, 1, labels[i]);
    }
}

void GLStateCache::sendBlendEquation(GLenum mode)
{
    update(rec().blendEquation, std::array<GLenum, 2>{mode, mode}, [&] {
        // Requires GL 1.4 or GL_ARB_imaging; GL_EXT_blend_minmax otherwise.
        if (GLEW_VERSION_1_4 || GLEW_ARB_imaging)
            glBlendEquation(mode);
        else
            glBlendEquationEXT(mode);
    });
    if (mCheck)
    {
        const GLint want[2] = {GLint(rec().blendEquation.value[0]), GLint(rec().blendEquation.value[1])};
        checkInts(GL_BLEND_EQUATION_RGB, &want[0], 1, "blend equation");
        if (GLEW_VERSION_2_0)
            checkInts(GL_BLEND_EQUATION_ALPHA, &want[1], 1, "alpha blend equation");
    }
}

void GLStateCache::blendEquationSeparate(GLenum mode, GLenum modeAlpha)
{
    update(rec().blendEquation, std::array<GLenum, 2>{mode, modeAlpha}, [&] {
        // Requires GL 2.0; GL_EXT_blend_equation_separate otherwise.
        if (GLEW_VERSION_2_0)
            glBlendEquationSeparate(mode, modeAlpha);
        else
            glBlendEquationSeparateEXT(mode, modeAlpha);
    });
    if (mCheck)
    {
        const GLint want[2] = {GLint(mode), GLint(modeAlpha)};
        checkInts(GL_BLEND_EQUATION_RGB, &want[0], 1, "blend equation");
        checkInts(GL_BLEND_EQUATION_ALPHA, &want[1], 1, "alpha blend equation");
    }
}

void GLStateCache::sendDepthFunc(GLenum func)
{
    update(rec().depthFunc, func, [&] { glDepthFunc(func); });
    if (mCheck)
    {
        const GLint want = GLint(rec().depthFunc.value);
        checkInts(GL_DEPTH_FUNC, &want, 1, "depth function");
    }
}

void GLStateCache::depthMask(bool on)
{
    update(rec().depthMask, on, [&] { glDepthMask(on ? GL_TRUE : GL_FALSE); });
    if (mCheck)
    {
        const GLint want = rec().depthMask.value ? 1 : 0;
        checkInts(GL_DEPTH_WRITEMASK, &want, 1, "depth write mask");
    }
}

void GLStateCache::colorMask(bool r, bool g, bool b, bool a)
{
    update(rec().colorMask, std::array<bool, 4>{r, g, b, a}, [&] { glColorMask(r, g, b, a); });
    if (mCheck)
    {
        const std::array<bool, 4>& v = rec().colorMask.value;
        const GLint want[4] = {v[0], v[1], v[2], v[3]};
        checkInts(GL_COLOR_WRITEMASK, want, 4, "colour write mask");
    }
}

template <typename T, typename Send>
void GLStateCache::updateBothFaces(Cached<T> StencilFace::*field, const T& value, Send&& send)
{
    // One call sets both faces: known for both only when both match.
    Cached<T>& front = rec().stencil[0].*field;
    Cached<T>& back = rec().stencil[1].*field;
    if (!(front.known && back.known && front.value == value && back.value == value))
    {
        send();
        ++mCallsSent;
        front.value = back.value = value;
        front.known = back.known = true;
    }
    if (mCheck)
        checkStencil();
}

void GLStateCache::stencilMask(GLuint mask)
{
    updateBothFaces(&StencilFace::mask, mask, [&] { glStencilMask(mask); });
}

void GLStateCache::stencilFunc(GLenum func, GLint ref, GLuint mask)
{
    updateBothFaces(&StencilFace::func, std::array<GLint, 3>{GLint(func), ref, GLint(mask)},
                    [&] { glStencilFunc(func, ref, mask); });
}

void GLStateCache::stencilOp(GLenum fail, GLenum zfail, GLenum zpass)
{
    updateBothFaces(&StencilFace::op, std::array<GLenum, 3>{fail, zfail, zpass},
                    [&] { glStencilOp(fail, zfail, zpass); });
}

void GLStateCache::stencilMaskSeparate(GLenum face, GLuint mask)
{
    // Requires GL 2.0.
    update(rec().stencil[face == GL_BACK ? 1 : 0].mask, mask, [&] { glStencilMaskSeparate(face, mask); });
    if (mCheck)
        checkStencil();
}

void GLStateCache::stencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    // Requires GL 2.0.
    update(rec().stencil[face == GL_BACK ? 1 : 0].func, std::array<GLint, 3>{GLint(func), ref, GLint(mask)},
           [&] { glStencilFuncSeparate(face, func, ref, mask); });
    if (mCheck)
        checkStencil();
}

void GLStateCache::stencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass)
{
    // Requires GL 2.0.
    update(rec().stencil[face == GL_BACK ? 1 : 0].op, std::array<GLenum, 3>{fail, zfail, zpass},
           [&] { glStencilOpSeparate(face, fail, zfail, zpass); });
    if (mCheck)
        checkStencil();
}

void GLStateCache::forgetStencil()
{
    for (StencilFace& f : rec().stencil)
        f = StencilFace();
}

void GLStateCache::alphaFunc(GLenum func, GLfloat ref)
{
    update(rec().alphaFunc, std::make_pair(func, ref), [&] { glAlphaFunc(func, ref); });
    if (mCheck)
    {
        const GLint want = GLint(rec().alphaFunc.value.first);
        checkInts(GL_ALPHA_TEST_FUNC, &want, 1, "alpha test function");
        checkFloats(GL_ALPHA_TEST_REF, &rec().alphaFunc.value.second, 1, "alpha test reference", 1e-6f);
    }
}

void GLStateCache::cullFace(GLenum face)
{
    update(rec().cullFace, face, [&] { glCullFace(face); });
    if (mCheck)
    {
        const GLint want = GLint(rec().cullFace.value);
        checkInts(GL_CULL_FACE_MODE, &want, 1, "cull face");
    }
}

void GLStateCache::polygonMode(GLenum mode)
{
    update(rec().polygonMode, mode, [&] { glPolygonMode(GL_FRONT_AND_BACK, mode); });
    if (mCheck)
    {
        const GLint want[2] = {GLint(rec().polygonMode.value), GLint(rec().polygonMode.value)};
        checkInts(GL_POLYGON_MODE, want, 2, "polygon mode");
    }
}

void GLStateCache::polygonOffset(GLfloat factor, GLfloat units)
{
    update(rec().polygonOffset, std::make_pair(factor, units), [&] { glPolygonOffset(factor, units); });
    if (mCheck)
    {
        checkFloats(GL_POLYGON_OFFSET_FACTOR, &rec().polygonOffset.value.first, 1, "polygon offset factor");
        checkFloats(GL_POLYGON_OFFSET_UNITS, &rec().polygonOffset.value.second, 1, "polygon offset units");
    }
}

void GLStateCache::shadeModel(GLenum mode)
{
    update(rec().shadeModel, mode, [&] { glShadeModel(mode); });
    if (mCheck)
    {
        const GLint want = GLint(rec().shadeModel.value);
        checkInts(GL_SHADE_MODEL, &want, 1, "shade model");
    }
}

void GLStateCache::clearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    update(rec().clearColor, Colour{r, g, b, a}, [&] { glClearColor(r, g, b, a); });
    if (mCheck)
        checkFloats(GL_COLOR_CLEAR_VALUE, rec().clearColor.value.data(), 4, "clear colour", 1e-6f);
}

void GLStateCache::clearDepth(GLdouble depth)
{
    update(rec().clearDepth, depth, [&] { glClearDepth(depth); });
    if (mCheck)
    {
        const GLfloat want = static_cast<GLfloat>(rec().clearDepth.value);
        checkFloats(GL_DEPTH_CLEAR_VALUE, &want, 1, "clear depth", 1e-6f);
    }
}

void GLStateCache::clearStencil(GLint s)
{
    update(rec().clearStencil, s, [&] { glClearStencil(s); });
    if (mCheck)
        checkInts(GL_STENCIL_CLEAR_VALUE, &rec().clearStencil.value, 1, "clear stencil");
}

void GLStateCache::viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    update(rec().viewport, Box{x, y, w, h}, [&] { glViewport(x, y, w, h); });
    if (mCheck)
        checkInts(GL_VIEWPORT, rec().viewport.value.data(), 4, "viewport");
}

void GLStateCache::scissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    update(rec().scissor, Box{x, y, w, h}, [&] { glScissor(x, y, w, h); });
    if (mCheck)
        checkInts(GL_SCISSOR_BOX, rec().scissor.value.data(), 4, "scissor box");
}

std::array<GLint, 4> GLStateCache::getViewport()
{
    Cached<Box>& c = rec().viewport;
    if (!c.known)
    {
        glGetIntegerv(GL_VIEWPORT, c.value.data());
        c.known = true;
    }
    return c.value;
}

std::array<GLint, 4> GLStateCache::getScissor()
{
    Cached<Box>& c = rec().scissor;
    if (!c.known)
    {
        glGetIntegerv(GL_SCISSOR_BOX, c.value.data());
        c.known = true;
    }
    return c.value;
}

void GLStateCache::sendMatrixMode(GLenum mode)
{
    update(rec().matrixMode, mode, [&] { glMatrixMode(mode); });
    if (mCheck)
    {
        const GLint want = GLint(rec().matrixMode.value);
        checkInts(GL_MATRIX_MODE, &want, 1, "matrix mode");
    }
}

void GLStateCache::sendMatrix(GLenum mode, const GLfloat m[16])
{
    Cached<Matrix>& c = mode == GL_PROJECTION ? rec().projection : rec().modelView;
    // Compared in place, bit for bit: one matrix a draw, mostly a different one.
    if (!c.known || !sameMatrixBits(c.value.data(), m))
    {
        matrixMode(mode);
        glLoadMatrixf(m);
        ++mCallsSent;
        std::memcpy(c.value.data(), m, sizeof(Matrix));
        c.known = true;
    }
    if (mCheck)
        checkFloats(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, c.value.data(), 16,
                    mode == GL_PROJECTION ? "projection matrix" : "model-view matrix");
}

void GLStateCache::sendColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    update(rec().colour, Colour{r, g, b, a}, [&] { glColor4f(r, g, b, a); });
    if (mCheck)
        checkFloats(GL_CURRENT_COLOR, rec().colour.value.data(), 4, "current colour", 1e-6f);
}

void GLStateCache::sendSecondaryColor(GLfloat r, GLfloat g, GLfloat b)
{
    // Requires GL_EXT_secondary_color.
    update(rec().secondaryColour, std::array<GLfloat, 3>{r, g, b}, [&] { glSecondaryColor3fEXT(r, g, b); });
    if (mCheck)
        checkFloats(GL_CURRENT_SECONDARY_COLOR, rec().secondaryColour.value.data(), 3, "current secondary colour",
                    1e-6f);
}


// ---- texture units ------------------------------------------------------------------

void GLStateCache::sendActiveTexture(size_t unit)
{
    update(rec().activeTexture, unit, [&] { glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit)); });
    if (mCheck)
    {
        const GLint want = GLint(GL_TEXTURE0 + rec().activeTexture.value);
        checkInts(GL_ACTIVE_TEXTURE, &want, 1, "active texture unit");
    }
}

size_t GLStateCache::getActiveTexture() const
{
    return mRecord->activeTexture.known ? mRecord->activeTexture.value : 0;
}

void GLStateCache::ensureActive(size_t unit)
{
    // Without multitexturing there is only unit 0, and no entry point to select it.
    if (unit == 0 && !glActiveTextureARB)
        return;
    activeTexture(unit);
}

void GLStateCache::sendClientActiveTexture(size_t unit)
{
    if (unit == 0 && !glClientActiveTextureARB)
        return;
    update(rec().clientActiveTexture, unit,
           [&] { glClientActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit)); });
    if (mCheck)
    {
        const GLint want = GLint(GL_TEXTURE0 + rec().clientActiveTexture.value);
        checkInts(GL_CLIENT_ACTIVE_TEXTURE, &want, 1, "client active texture unit");
    }
}

int GLStateCache::targetIndex(GLenum target)
{
    switch (target)
    {
    case GL_TEXTURE_1D: return 0;
    case GL_TEXTURE_2D: return 1;
    case GL_TEXTURE_3D: return 2;
    case GL_TEXTURE_CUBE_MAP: return 3;
    default: return -1;
    }
}

int GLStateCache::coordIndex(GLenum coord)
{
    switch (coord)
    {
    case GL_S: return 0;
    case GL_T: return 1;
    case GL_R: return 2;
    case GL_Q: return 3;
    default: return -1;
    }
}

void GLStateCache::bindTexture(size_t unit, GLenum target, GLuint name)
{
    const int t = targetIndex(target);
    if (unit >= static_cast<size_t>(kMaxTextureUnits) || t < 0)
    {
        ensureActive(unit);
        glBindTexture(target, name);
        return;
    }
    if (update(rec().units[unit].binding[t], name, [&] {
            ensureActive(unit);
            glBindTexture(target, name);
        }))
        rec().units[unit].params[t] = 0;
    if (mCheck)
    {
        GLStateCheckUnit onUnit(*this, unit);
        const GLint want = GLint(rec().units[unit].binding[t].value);
        checkInts(kTargetBindings[t], &want, 1, unitName(unit) + kTargetNames[t] + " binding");
    }
}

void GLStateCache::bindTextureOnActiveUnit(GLenum target, GLuint name)
{
    if (!rec().activeTexture.known)
    {
        // Nothing says which unit this lands on: bind, and forget that unit's... every unit's binding.
        glBindTexture(target, name);
        const int t = targetIndex(target);
        if (t >= 0)
            for (Unit& u : rec().units)
                u.binding[t].known = false;
        return;
    }
    bindTexture(rec().activeTexture.value, target, name);
}

void GLStateCache::setTextureTargetEnabled(size_t unit, GLenum target, bool on)
{
    const int t = targetIndex(target);
    if (unit >= static_cast<size_t>(kMaxTextureUnits) || t < 0)
        return;
    update(rec().units[unit].target[t], on, [&] {
        ensureActive(unit);
        on ? glEnable(target) : glDisable(target);
    });
    if (mCheck)
    {
        GLStateCheckUnit onUnit(*this, unit);
        checkEnabled(target, rec().units[unit].target[t].value, unitName(unit) + kTargetNames[t]);
    }
}

void GLStateCache::setTexGenEnabled(size_t unit, GLenum coord, bool on)
{
    const int c = coordIndex(coord);
    if (unit >= static_cast<size_t>(kMaxTextureUnits) || c < 0)
        return;
    update(rec().units[unit].texGen[c], on, [&] {
        ensureActive(unit);
        on ? glEnable(kTexGenCaps[c]) : glDisable(kTexGenCaps[c]);
    });
    if (mCheck)
    {
        GLStateCheckUnit onUnit(*this, unit);
        checkEnabled(kTexGenCaps[c], rec().units[unit].texGen[c].value,
                     unitName(unit) + "GL_TEXTURE_GEN_" + kCoordNames[c]);
    }
}

void GLStateCache::texGenMode(size_t unit, GLenum coord, GLint mode)
{
    const int c = coordIndex(coord);
    if (unit >= static_cast<size_t>(kMaxTextureUnits) || c < 0)
        return;
    update(rec().units[unit].texGenMode[c], mode, [&] {
        ensureActive(unit);
        glTexGeni(coord, GL_TEXTURE_GEN_MODE, mode);
    });
    if (mCheck)
    {
        GLStateCheckUnit onUnit(*this, unit);
        GLint actual = 0;
        glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &actual);
        if (actual != rec().units[unit].texGenMode[c].value)
            fail(unitName(unit) + "texture generation mode " + kCoordNames[c],
                 join(&rec().units[unit].texGenMode[c].value, 1), join(&actual, 1));
    }
}

void GLStateCache::sendTexEnvi(size_t unit, GLenum pname, GLint value)
{
    const int i = envIndex(pname);
    if (unit >= static_cast<size_t>(kMaxTextureUnits) || i < 0)
    {
        ensureActive(unit);
        glTexEnvi(GL_TEXTURE_ENV, pname, value);
        return;
    }
    update(rec().units[unit].env[i], value, [&] {
        ensureActive(unit);
        glTexEnvi(GL_TEXTURE_ENV, pname, value);
    });
    if (mCheck)
        checkUnitEnv(unit, pname);
}

void GLStateCache::texEnvf(size_t unit, GLenum pname, GLfloat value)
{
    if (envIndex(pname) >= 0)
    {
        texEnvi(unit, pname, static_cast<GLint>(value));
        return;
    }
    if (unit >= static_cast<size_t>(kMaxTextureUnits) || (pname != GL_RGB_SCALE && pname != GL_ALPHA_SCALE))
    {
        ensureActive(unit);
        glTexEnvf(GL_TEXTURE_ENV, pname, value);
        return;
    }
    Unit& u = rec().units[unit];
    update(pname == GL_RGB_SCALE ? u.rgbScale : u.alphaScale, value, [&] {
        ensureActive(unit);
        glTexEnvf(GL_TEXTURE_ENV, pname, value);
    });
    if (mCheck)
        checkUnitEnv(unit, pname);
}

void GLStateCache::texEnvColour(size_t unit, const GLfloat c[4])
{
    if (unit >= static_cast<size_t>(kMaxTextureUnits))
        return;
    update(rec().units[unit].envColour, Colour{c[0], c[1], c[2], c[3]}, [&] {
        ensureActive(unit);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    });
    if (mCheck)
        checkUnitEnv(unit, GL_TEXTURE_ENV_COLOR);
}

void GLStateCache::textureLodBias(size_t unit, GLfloat bias)
{
    if (unit >= static_cast<size_t>(kMaxTextureUnits))
        return;
    // Requires GL 1.4 or GL_EXT_texture_lod_bias.
    update(rec().units[unit].lodBias, bias, [&] {
        ensureActive(unit);
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
    });
    if (mCheck)
    {
        GLStateCheckUnit onUnit(*this, unit);
        GLfloat actual = 0;
        glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &actual);
        if (!sameFloat(rec().units[unit].lodBias.value, actual, 1e-6f))
            fail(unitName(unit) + "level-of-detail bias", join(&rec().units[unit].lodBias.value, 1),
                 join(&actual, 1));
    }
}

void GLStateCache::coordReplace(size_t unit, bool on)
{
    if (unit >= static_cast<size_t>(kMaxTextureUnits))
        return;
    // Requires GL 2.0 or GL_ARB_point_sprite.
    update(rec().units[unit].coordReplace, on, [&] {
        ensureActive(unit);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, on ? GL_TRUE : GL_FALSE);
    });
    if (mCheck)
    {
        GLStateCheckUnit onUnit(*this, unit);
        GLint actual = 0;
        glGetTexEnviv(GL_POINT_SPRITE, GL_COORD_REPLACE, &actual);
        const GLint want = rec().units[unit].coordReplace.value ? 1 : 0;
        if (actual != want)
            fail(unitName(unit) + "point-sprite coordinate replacement", join(&want, 1), join(&actual, 1));
    }
}

void GLStateCache::textureMatrix(size_t unit, const GLfloat m[16], const GLfloat* autoMatrix)
{
    if (unit >= static_cast<size_t>(kMaxTextureUnits))
        return;
    TextureMatrixKey key;
    key.m = toMatrix(m);
    key.hasAuto = autoMatrix != 0;
    key.autoMatrix = autoMatrix ? toMatrix(autoMatrix) : Matrix{};
    update(rec().units[unit].matrix, key, [&] {
        ensureActive(unit);
        matrixMode(GL_TEXTURE);
        glLoadMatrixf(m);
        if (autoMatrix)
            glMultMatrixf(autoMatrix);
    });
    if (mCheck)
    {
        GLStateCheckUnit onUnit(*this, unit);
        const TextureMatrixKey& k = rec().units[unit].matrix.value;
        const Matrix want = k.hasAuto ? multiply(k.m.data(), k.autoMatrix.data()) : k.m;
        checkFloats(GL_TEXTURE_MATRIX, want.data(), 16, unitName(unit) + "texture matrix", 1e-5f);
    }
}

// ---- texture parameters ------------------------------------------------------------

GLStateCache::TextureParams* GLStateCache::boundTexture(size_t unit, GLenum target)
{
    const int t = targetIndex(target);
    if (unit >= static_cast<size_t>(kMaxTextureUnits) || t < 0)
        return 0;
    Unit& u = rec().units[unit];
    const Cached<GLuint>& b = u.binding[t];
    if (!b.known || b.value == 0)
        return 0;
    if (u.paramsGeneration[t] != mTexturesGeneration || !u.params[t])
    {
        u.params[t] = &mTextures[b.value];
        u.paramsGeneration[t] = mTexturesGeneration;
    }
    return u.params[t];
}

void GLStateCache::texParameteri(size_t unit, GLenum target, GLenum pname, GLint value)
{
    TextureParams* p = boundTexture(unit, target);
    Cached<GLint>* field = 0;
    if (p)
    {
        switch (pname)
        {
        case GL_TEXTURE_MIN_FILTER: field = &p->minFilter; break;
        case GL_TEXTURE_MAG_FILTER: field = &p->magFilter; break;
        case GL_TEXTURE_WRAP_S: field = &p->wrap[0]; break;
        case GL_TEXTURE_WRAP_T: field = &p->wrap[1]; break;
        case GL_TEXTURE_WRAP_R: field = &p->wrap[2]; break;
        default: break;
        }
    }
    auto send = [&] {
        ensureActive(unit);
        glTexParameteri(target, pname, value);
    };
    if (field)
        update(*field, value, send);
    else
    {
        send();
        ++mCallsSent;
    }
    if (mCheck && field)
        checkTexParameter(unit, target, pname);
}

void GLStateCache::texParameterf(size_t unit, GLenum target, GLenum pname, GLfloat value)
{
    TextureParams* p = boundTexture(unit, target);
    auto send = [&] {
        ensureActive(unit);
        glTexParameterf(target, pname, value);
    };
    if (p && pname == GL_TEXTURE_MAX_ANISOTROPY_EXT)
        update(p->anisotropy, value, send);
    else
    {
        send();
        ++mCallsSent;
    }
    if (mCheck && p && pname == GL_TEXTURE_MAX_ANISOTROPY_EXT)
        checkTexParameter(unit, target, pname);
}

void GLStateCache::texBorderColour(size_t unit, GLenum target, const GLfloat c[4])
{
    TextureParams* p = boundTexture(unit, target);
    auto send = [&] {
        ensureActive(unit);
        glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, c);
    };
    if (p)
        update(p->border, Colour{c[0], c[1], c[2], c[3]}, send);
    else
    {
        send();
        ++mCallsSent;
    }
    if (mCheck && p)
        checkTexParameter(unit, target, GL_TEXTURE_BORDER_COLOR);
}

GLfloat GLStateCache::getTextureAnisotropy(size_t unit, GLenum target)
{
    TextureParams* p = boundTexture(unit, target);
    if (p && p->anisotropy.known)
        return p->anisotropy.value;
    ensureActive(unit);
    GLfloat v = 0;
    glGetTexParameterfv(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, &v);
    if (p)
    {
        p->anisotropy.value = v;
        p->anisotropy.known = true;
    }
    return v;
}

// ---- client arrays ------------------------------------------------------------------

void GLStateCache::sendClientArray(unsigned array, bool on)
{
    if (array >= ARRAY_COUNT)
        return;
    Record& r = rec();
    const uint64 bit = uint64(1) << array;
    if ((r.arraysKnown & bit) && ((r.arraysOn & bit) != 0) == on)
    {
        if (mCheck)
            checkClientArray(array);
        return;
    }
    if (array >= ARRAY_ATTRIB0)
    {
        // Requires GL_ARB_vertex_program or GL 2.0.
        const GLuint index = array - ARRAY_ATTRIB0;
        on ? glEnableVertexAttribArrayARB(index) : glDisableVertexAttribArrayARB(index);
    }
    else
    {
        GLenum gl;
        if (array >= ARRAY_TEXCOORD0)
        {
            clientActiveTexture(array - ARRAY_TEXCOORD0);
            gl = GL_TEXTURE_COORD_ARRAY;
        }
        else
            gl = kFixedArrays[array];
        on ? glEnableClientState(gl) : glDisableClientState(gl);
    }
    ++mCallsSent;
    r.arraysKnown |= bit;
    if (on)
        r.arraysOn |= bit;
    else
        r.arraysOn &= ~bit;
    if (mCheck)
        checkClientArray(array);
}

uint64 GLStateCache::possibleClientArrays()
{
    if (mPossibleArrays)
        return mPossibleArrays;
    uint64 possible = (uint64(1) << ARRAY_VERTEX) | (uint64(1) << ARRAY_NORMAL) | (uint64(1) << ARRAY_COLOR) |
                      (uint64(1) << ARRAY_TEXCOORD0);
    // Requires GL_EXT_secondary_color.
    if (glSecondaryColorPointerEXT)
        possible |= uint64(1) << ARRAY_SECONDARY_COLOR;
    // Requires GL 1.3 or GL_ARB_multitexture: as many coordinate sets as the driver has.
    if (glClientActiveTextureARB)
    {
        GLint coords = 1;
        glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &coords);
        for (int i = 1; i < std::min<int>(coords, kMaxTextureUnits); ++i)
            possible |= uint64(1) << (ARRAY_TEXCOORD0 + i);
    }
    // Requires GL_ARB_vertex_program or GL 2.0: as many generic attributes as the driver has.
    if (glDisableVertexAttribArrayARB)
    {
        GLint attribs = 16;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS_ARB, &attribs);
        for (int i = 0; i < std::min(attribs, 32); ++i)
            possible |= uint64(1) << (ARRAY_ATTRIB0 + i);
    }
    mPossibleArrays = possible;
    return possible;
}

void GLStateCache::sendDisableClientArrays()
{
    Record& r = rec();
    // Everything not known to be off: what the last draw enabled, and after a forget, all
    // the driver has.
    const uint64 todo = (r.arraysOn | ~r.arraysKnown) & (mPossibleArrays ? mPossibleArrays : possibleClientArrays());
    if (!todo)
        return;
    if (mCheck)
    {
        for (uint64 left = todo; left; left &= left - 1)
            sendClientArray(lowestBit(left), false);
        return;
    }
    switchClientArrays(todo, false);
}

void GLStateCache::sendEnableClientArrays(uint64 arrays)
{
    arrays &= (uint64(1) << ARRAY_COUNT) - 1;
    if (mCheck)
    {
        for (uint64 left = arrays; left; left &= left - 1)
            sendClientArray(lowestBit(left), true);
        return;
    }
    switchClientArrays(arrays & ~rec().arraysOn, true);
}

void GLStateCache::sendOtherClientArrays(uint64 arrays, bool on)
{
    constexpr uint64 texCoords = ((uint64(1) << ARRAY_ATTRIB0) - 1) & ~kCommonArrays;
    for (uint64 left = arrays & texCoords; left; left &= left - 1)
    {
        clientActiveTexture(static_cast<size_t>(lowestBit(left) - ARRAY_TEXCOORD0));
        on ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Requires GL_ARB_vertex_program or GL 2.0.
    for (uint64 left = arrays >> ARRAY_ATTRIB0; left; left &= left - 1)
    {
        const GLuint index = static_cast<GLuint>(lowestBit(left));
        on ? glEnableVertexAttribArrayARB(index) : glDisableVertexAttribArrayARB(index);
    }
}

// ---- buffer objects and array pointers ----------------------------------------------

void GLStateCache::sendBindBuffer(GLenum target, GLuint name)
{
    // Requires GL 1.5 or GL_ARB_vertex_buffer_object.
    Cached<GLuint>* c = bufferBinding(target);
    if (!c)
    {
        glBindBufferARB(target, name);
        ++mCallsSent;
        return;
    }
    // Unless checking, the inline caller has compared already.
    if (!mCheck || !c->known || c->value != name)
    {
        glBindBufferARB(target, name);
        ++mCallsSent;
        c->value = name;
        c->known = true;
    }
    if (mCheck)
        checkBufferBinding(target);
}

void GLStateCache::bufferDeleted(GLuint name)
{
    if (!name)
        return;
    // GL unbinds a deleted buffer from the current context only; other contexts keep the old
    // object. Either way a later buffer of the same name is not what the records hold.
    auto drop = [&](Record& r, bool current) {
        for (Cached<GLuint>* b : {&r.arrayBuffer, &r.elementArrayBuffer})
            if (b->known && b->value == name)
            {
                if (current)
                    b->value = 0;
                else
                    b->known = false;
            }
        for (Cached<ArrayPointer>& p : r.pointers)
            if (p.known && p.value.buffer == name)
                p.known = false;
    };
    for (auto& kv : mRecords)
        drop(*kv.second, kv.second.get() == mRecord);
    drop(*mDefaultRecord, mDefaultRecord.get() == mRecord);
}

void GLStateCache::sendArrayPointer(unsigned array, const ArrayPointer& p)
{
    if (array >= ARRAY_COUNT)
        return;
    Record& r = rec();
    Cached<ArrayPointer>& c = r.pointers[array];
    // Unless checking, the inline caller has compared already.
    if (!mCheck || !r.arrayBuffer.known || !c.known || !(c.value == p))
    {
        switch (array)
        {
        case ARRAY_VERTEX: glVertexPointer(p.size, p.type, p.stride, p.pointer); break;
        case ARRAY_NORMAL: glNormalPointer(p.type, p.stride, p.pointer); break;
        case ARRAY_COLOR: glColorPointer(p.size, p.type, p.stride, p.pointer); break;
        // Requires GL_EXT_secondary_color.
        case ARRAY_SECONDARY_COLOR: glSecondaryColorPointerEXT(p.size, p.type, p.stride, p.pointer); break;
        default:
            if (array >= ARRAY_ATTRIB0)
            {
                // Requires GL_ARB_vertex_program or GL 2.0.
                glVertexAttribPointerARB(array - ARRAY_ATTRIB0, p.size, p.type, p.normalised ? GL_TRUE : GL_FALSE,
                                         p.stride, p.pointer);
            }
            else
            {
                clientActiveTexture(array - ARRAY_TEXCOORD0);
                glTexCoordPointer(p.size, p.type, p.stride, p.pointer);
            }
            break;
        }
        ++mCallsSent;
        c.value = p;
        c.known = r.arrayBuffer.known;
    }
    if (mCheck)
        checkArrayPointer(array);
}

// ---- checks ---------------------------------------------------------------------------

void GLStateCache::fail(const String& state, const String& cached, const String& actual)
{
    VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                "GL state cache out of step with GL for " + state + ": cached " + cached + ", GL has " + actual,
                "GLStateCache::check");
}

void GLStateCache::checkEnabled(GLenum cap, bool cached, const String& name)
{
    const bool actual = glIsEnabled(cap) == GL_TRUE;
    if (actual != cached)
        fail(name, cached ? "enabled" : "disabled", actual ? "enabled" : "disabled");
}

void GLStateCache::checkInts(GLenum pname, const GLint* cached, int n, const String& name)
{
    GLint actual[16] = {};
    glGetIntegerv(pname, actual);
    if (!std::equal(cached, cached + n, actual))
        fail(name, join(cached, n), join(actual, n));
}

void GLStateCache::checkFloats(GLenum pname, const GLfloat* cached, int n, const String& name, float tolerance)
{
    GLfloat actual[16] = {};
    glGetFloatv(pname, actual);
    for (int i = 0; i < n; ++i)
        if (!sameFloat(cached[i], actual[i], tolerance))
            fail(name, join(cached, n), join(actual, n));
}

void GLStateCache::checkCap(Capability cap)
{
    const Cached<bool>& c = rec().caps[cap];
    if (c.known)
        checkEnabled(capabilityEnum(cap), c.value, capabilityName(cap));
}

void GLStateCache::checkStencil()
{
    GLint bits = 8;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    const GLint maxRef = bits >= 31 ? 0x7fffffff : (1 << bits) - 1;
    struct Names
    {
        GLenum mask, func, ref, valueMask, fail, zfail, zpass;
        const char* face;
    };
    const Names faces[2] = {
        {GL_STENCIL_WRITEMASK, GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
         GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS, "front "},
        {GL_STENCIL_BACK_WRITEMASK, GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK,
         GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS, "back "}};
    // Back-face state can be read from GL 2.0 on.
    const int count = GLEW_VERSION_2_0 ? 2 : 1;
    for (int i = 0; i < count; ++i)
    {
        const StencilFace& f = rec().stencil[i];
        const String face = faces[i].face;
        // Masks only count in the stencil buffer's bits (and GL returns 0xFFFFFFFF as the
        // largest integer it can).
        auto checkMask = [&](GLenum pname, GLuint cached, const String& name) {
            GLint actual = 0;
            glGetIntegerv(pname, &actual);
            if ((GLuint(actual) & GLuint(maxRef)) != (cached & GLuint(maxRef)))
            {
                const GLint want = GLint(cached);
                fail(name, join(&want, 1), join(&actual, 1));
            }
        };
        if (f.mask.known)
            checkMask(faces[i].mask, f.mask.value, face + "stencil write mask");
        if (f.func.known)
        {
            const GLint func = f.func.value[0];
            const GLint ref = std::min(std::max(f.func.value[1], 0), maxRef);
            checkInts(faces[i].func, &func, 1, face + "stencil function");
            checkInts(faces[i].ref, &ref, 1, face + "stencil reference");
            checkMask(faces[i].valueMask, GLuint(f.func.value[2]), face + "stencil value mask");
        }
        if (f.op.known)
        {
            const GLint ops[3] = {GLint(f.op.value[0]), GLint(f.op.value[1]), GLint(f.op.value[2])};
            checkInts(faces[i].fail, &ops[0], 1, face + "stencil fail operation");
            checkInts(faces[i].zfail, &ops[1], 1, face + "stencil depth-fail operation");
            checkInts(faces[i].zpass, &ops[2], 1, face + "stencil pass operation");
        }
    }
}

void GLStateCache::checkUnitEnv(size_t unit, GLenum pname)
{
    GLStateCheckUnit onUnit(*this, unit);
    const Unit& u = rec().units[unit];
    const int i = envIndex(pname);
    if (i >= 0)
    {
        GLint actual = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, pname, &actual);
        if (actual != u.env[i].value)
            fail(unitName(unit) + kEnvParams[i].name, join(&u.env[i].value, 1), join(&actual, 1));
        return;
    }
    GLfloat actual[4] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, pname, actual);
    if (pname == GL_TEXTURE_ENV_COLOR)
    {
        for (int k = 0; k < 4; ++k)
            if (!sameFloat(u.envColour.value[k], actual[k], 1e-6f))
                fail(unitName(unit) + "GL_TEXTURE_ENV_COLOR", join(u.envColour.value.data(), 4), join(actual, 4));
        return;
    }
    const Cached<GLfloat>& scale = pname == GL_RGB_SCALE ? u.rgbScale : u.alphaScale;
    if (!sameFloat(scale.value, actual[0], 1e-6f))
        fail(unitName(unit) + (pname == GL_RGB_SCALE ? "GL_RGB_SCALE" : "GL_ALPHA_SCALE"), join(&scale.value, 1),
             join(actual, 1));
}

void GLStateCache::checkTexParameter(size_t unit, GLenum target, GLenum pname)
{
    TextureParams* p = boundTexture(unit, target);
    if (!p)
        return;
    GLStateCheckUnit onUnit(*this, unit);
    const String object = "texture " + StringConverter::toString(rec().units[unit].binding[targetIndex(target)].value) + " ";
    if (pname == GL_TEXTURE_MAX_ANISOTROPY_EXT || pname == GL_TEXTURE_BORDER_COLOR)
    {
        GLfloat actual[4] = {};
        glGetTexParameterfv(target, pname, actual);
        const GLfloat* want = pname == GL_TEXTURE_BORDER_COLOR ? p->border.value.data() : &p->anisotropy.value;
        const int n = pname == GL_TEXTURE_BORDER_COLOR ? 4 : 1;
        for (int k = 0; k < n; ++k)
            if (!sameFloat(want[k], actual[k], 1e-6f))
                fail(object + (n == 4 ? "GL_TEXTURE_BORDER_COLOR" : "GL_TEXTURE_MAX_ANISOTROPY"), join(want, n),
                     join(actual, n));
        return;
    }
    const Cached<GLint>* field = 0;
    const char* name = "";
    switch (pname)
    {
    case GL_TEXTURE_MIN_FILTER: field = &p->minFilter; name = "GL_TEXTURE_MIN_FILTER"; break;
    case GL_TEXTURE_MAG_FILTER: field = &p->magFilter; name = "GL_TEXTURE_MAG_FILTER"; break;
    case GL_TEXTURE_WRAP_S: field = &p->wrap[0]; name = "GL_TEXTURE_WRAP_S"; break;
    case GL_TEXTURE_WRAP_T: field = &p->wrap[1]; name = "GL_TEXTURE_WRAP_T"; break;
    case GL_TEXTURE_WRAP_R: field = &p->wrap[2]; name = "GL_TEXTURE_WRAP_R"; break;
    default: return;
    }
    GLint actual = 0;
    glGetTexParameteriv(target, pname, &actual);
    if (field->known && actual != field->value)
        fail(object + name, join(&field->value, 1), join(&actual, 1));
}

void GLStateCache::checkClientArray(unsigned array)
{
    const Record& r = rec();
    const uint64 bit = uint64(1) << array;
    if (!(r.arraysKnown & bit))
        return;
    const bool cached = (r.arraysOn & bit) != 0;
    if (array >= ARRAY_ATTRIB0)
    {
        GLint on = 0;
        glGetVertexAttribivARB(array - ARRAY_ATTRIB0, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &on);
        if ((on != 0) != cached)
            fail("generic attribute array " + StringConverter::toString(array - ARRAY_ATTRIB0),
                 cached ? "enabled" : "disabled", on ? "enabled" : "disabled");
        return;
    }
    if (array >= ARRAY_TEXCOORD0)
    {
        GLStateCheckUnit onUnit(*this, array - ARRAY_TEXCOORD0, true);
        checkEnabled(GL_TEXTURE_COORD_ARRAY, cached, unitName(array - ARRAY_TEXCOORD0) + "GL_TEXTURE_COORD_ARRAY");
        return;
    }
    checkEnabled(kFixedArrays[array], cached, kFixedArrayNames[array]);
}

void GLStateCache::checkBufferBinding(GLenum target)
{
    const Cached<GLuint>* c = bufferBinding(target);
    if (!c || !c->known)
        return;
    const GLint want = static_cast<GLint>(c->value);
    if (target == GL_ARRAY_BUFFER_ARB)
        checkInts(GL_ARRAY_BUFFER_BINDING_ARB, &want, 1, "GL_ARRAY_BUFFER binding");
    else
        checkInts(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &want, 1, "GL_ELEMENT_ARRAY_BUFFER binding");
}

void GLStateCache::checkArrayPointer(unsigned array)
{
    const Cached<ArrayPointer>& c = rec().pointers[array];
    if (!c.known)
        return;
    const ArrayPointer& p = c.value;
    String name;
    GLint buffer = 0, size = p.size, type = 0, stride = 0;
    void* pointer = 0;
    if (array >= ARRAY_ATTRIB0)
    {
        const GLuint index = array - ARRAY_ATTRIB0;
        name = "generic attribute array " + StringConverter::toString(index);
        glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING_ARB, &buffer);
        glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_SIZE_ARB, &size);
        glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_TYPE_ARB, &type);
        glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE_ARB, &stride);
        GLint normalised = 0;
        glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED_ARB, &normalised);
        glGetVertexAttribPointervARB(index, GL_VERTEX_ATTRIB_ARRAY_POINTER_ARB, &pointer);
        if ((normalised != 0) != p.normalised)
            fail(name + " normalisation", p.normalised ? "on" : "off", normalised ? "on" : "off");
    }
    else
    {
        // Binding, size, type, stride and pointer queries of each fixed array, in ClientArray order.
        struct Queries
        {
            GLenum buffer, size, type, stride, pointer;
        };
        static const Queries kQueries[5] = {
            {GL_VERTEX_ARRAY_BUFFER_BINDING_ARB, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
             GL_VERTEX_ARRAY_POINTER},
            {GL_NORMAL_ARRAY_BUFFER_BINDING_ARB, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
             GL_NORMAL_ARRAY_POINTER},
            {GL_COLOR_ARRAY_BUFFER_BINDING_ARB, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
             GL_COLOR_ARRAY_POINTER},
            {GL_SECONDARY_COLOR_ARRAY_BUFFER_BINDING_ARB, GL_SECONDARY_COLOR_ARRAY_SIZE_EXT,
             GL_SECONDARY_COLOR_ARRAY_TYPE_EXT, GL_SECONDARY_COLOR_ARRAY_STRIDE_EXT,
             GL_SECONDARY_COLOR_ARRAY_POINTER_EXT},
            {GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING_ARB, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
             GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_POINTER}};
        const bool texCoords = array >= ARRAY_TEXCOORD0;
        const Queries& q = kQueries[texCoords ? 4 : array];
        name = texCoords ? unitName(array - ARRAY_TEXCOORD0) + "texture-coordinate array"
                         : String(kFixedArrayNames[array]);
        auto read = [&] {
            glGetIntegerv(q.buffer, &buffer);
            if (q.size)
                glGetIntegerv(q.size, &size);
            glGetIntegerv(q.type, &type);
            glGetIntegerv(q.stride, &stride);
            glGetPointerv(q.pointer, &pointer);
        };
        if (texCoords)
        {
            GLStateCheckUnit onUnit(*this, array - ARRAY_TEXCOORD0, true);
            read();
        }
        else
            read();
    }
    const GLint want[4] = {static_cast<GLint>(p.buffer), p.size, static_cast<GLint>(p.type), p.stride};
    const GLint actual[4] = {buffer, size, type, stride};
    if (!std::equal(want, want + 4, actual))
        fail(name + " (buffer, size, type, stride)", join(want, 4), join(actual, 4));
    if (pointer != p.pointer)
        fail(name + " pointer", StringConverter::toString(reinterpret_cast<size_t>(p.pointer)),
             StringConverter::toString(reinterpret_cast<size_t>(pointer)));
}

void cachedBindBuffer(GLenum target, GLuint name)
{
    if (GLStateCache* cache = GLStateCache::getSingletonPtr())
        cache->bindBuffer(target, name);
    else
        glBindBufferARB(target, name);
}

void cachedDeleteBuffer(GLuint name)
{
    glDeleteBuffersARB(1, &name);
    if (GLStateCache* cache = GLStateCache::getSingletonPtr())
        cache->bufferDeleted(name);
}

void cachedBindTexture(GLenum target, GLuint name)
{
    if (GLStateCache* cache = GLStateCache::getSingletonPtr())
        cache->bindTextureOnActiveUnit(target, name);
    else
        glBindTexture(target, name);
}

void cachedDeleteTexture(GLuint name)
{
    glDeleteTextures(1, &name);
    if (GLStateCache* cache = GLStateCache::getSingletonPtr())
        cache->textureDeleted(name);
}

}
