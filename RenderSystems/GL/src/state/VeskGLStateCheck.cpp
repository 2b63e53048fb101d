// The check hooks of the state record: with VESK_GL_STATE_CHECK=1 every cached setter
// reads its state back with glGet* and raises, naming the state, where GL disagrees.

#include "state/VeskGLStateCache.h"

#include "VeskException.h"
#include "VeskStringConverter.h"

#include <algorithm>
#include <cmath>

namespace Vesk {

namespace {

const char* const kTargetNames[4] = {"GL_TEXTURE_1D", "GL_TEXTURE_2D", "GL_TEXTURE_3D", "GL_TEXTURE_CUBE_MAP"};
const GLenum kTargetBindings[4] = {GL_TEXTURE_BINDING_1D, GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_3D,
                                   GL_TEXTURE_BINDING_CUBE_MAP};
const char* const kCoordNames[4] = {"S", "T", "R", "Q"};

/// Names of the integer environment parameters, in the order of GLStateCache::envIndex.
const char* const kEnvNames[] = {
    "GL_TEXTURE_ENV_MODE", "GL_COMBINE_RGB",   "GL_COMBINE_ALPHA", "GL_SOURCE0_RGB",   "GL_SOURCE1_RGB",
    "GL_SOURCE2_RGB",      "GL_SOURCE0_ALPHA", "GL_SOURCE1_ALPHA", "GL_SOURCE2_ALPHA", "GL_OPERAND0_RGB",
    "GL_OPERAND1_RGB",     "GL_OPERAND2_RGB",  "GL_OPERAND0_ALPHA", "GL_OPERAND1_ALPHA", "GL_OPERAND2_ALPHA",
};
static_assert(sizeof(kEnvNames) / sizeof(kEnvNames[0]) == GLTextureUnit::kEnvInts,
              "one name per cached environment parameter");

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

}

/// Selects a unit for a read-back (server and client side) and restores the record's units.
class GLStateCheckUnit
{
public:
    GLStateCheckUnit(GLStateCache& cache, size_t unit, bool client = false) : mClient(client)
    {
        GLCached<size_t>& active = client ? cache.textures().clientActiveTexture : cache.textures().activeTexture;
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

void GLStateCache::checkInt(GLenum pname, GLint cached, const char* name) { checkInts(pname, &cached, 1, name); }

void GLStateCache::checkInts(GLenum pname, const GLint* cached, int n, const char* name)
{
    GLint actual[16] = {};
    glGetIntegerv(pname, actual);
    if (!std::equal(cached, cached + n, actual))
        fail(name, join(cached, n), join(actual, n));
}

void GLStateCache::checkFloats(GLenum pname, const GLfloat* cached, int n, const char* name, float tolerance)
{
    GLfloat actual[16] = {};
    glGetFloatv(pname, actual);
    for (int i = 0; i < n; ++i)
        if (!sameFloat(cached[i], actual[i], tolerance))
            fail(name, join(cached, n), join(actual, n));
}

// ---- raster and blending ----------------------------------------------------------------

void GLStateCache::checkCap(Capability cap)
{
    const GLCached<bool>& c = raster().caps[cap];
    if (c.known)
        checkEnabled(capabilityEnum(cap), c.value, capabilityName(cap));
}

void GLStateCache::checkBlendFunc()
{
    const std::array<GLenum, 4>& v = raster().blendFunc.value;
    const GLenum names[4] = {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA};
    const char* const labels[4] = {"blend source factor", "blend destination factor", "alpha blend source factor",
                                   "alpha blend destination factor"};
    for (int i = 0; i < 4; ++i)
        checkInt(names[i], GLint(v[i]), labels[i]);
}

void GLStateCache::checkBlendEquation(bool separate)
{
    const std::array<GLenum, 2>& v = raster().blendEquation.value;
    checkInt(GL_BLEND_EQUATION_RGB, GLint(v[0]), "blend equation");
    if (separate || GLEW_VERSION_2_0)
        checkInt(GL_BLEND_EQUATION_ALPHA, GLint(v[1]), "alpha blend equation");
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
        const GLStencilFace& f = raster().stencil[i];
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
            const GLint ref = std::min(std::max(f.func.value[1], 0), maxRef);
            checkInt(faces[i].func, f.func.value[0], (face + "stencil function").c_str());
            checkInt(faces[i].ref, ref, (face + "stencil reference").c_str());
            checkMask(faces[i].valueMask, GLuint(f.func.value[2]), face + "stencil value mask");
        }
        if (f.op.known)
        {
            checkInt(faces[i].fail, GLint(f.op.value[0]), (face + "stencil fail operation").c_str());
            checkInt(faces[i].zfail, GLint(f.op.value[1]), (face + "stencil depth-fail operation").c_str());
            checkInt(faces[i].zpass, GLint(f.op.value[2]), (face + "stencil pass operation").c_str());
        }
    }
}

void GLStateCache::checkMatrix(bool projection)
{
    const GLRasterState& r = raster();
    if (r.matrixMode.known)
        checkInt(GL_MATRIX_MODE, GLint(r.matrixMode.value), "matrix mode");
    checkFloats(projection ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX,
                (projection ? r.projection : r.modelView).value.data(), 16,
                projection ? "projection matrix" : "model-view matrix");
}

// ---- texture units and texture objects ---------------------------------------------------

void GLStateCache::checkClientUnit()
{
    // Requires GL 1.3 or GL_ARB_multitexture: without, there is no client unit to read.
    const GLCached<size_t>& c = textures().clientActiveTexture;
    if (c.known && glClientActiveTextureARB)
        checkInt(GL_CLIENT_ACTIVE_TEXTURE, GLint(GL_TEXTURE0 + c.value), "client active texture unit");
}

void GLStateCache::checkTextureBinding(size_t unit, int target)
{
    GLStateCheckUnit onUnit(*this, unit);
    checkInt(kTargetBindings[target], GLint(textures().units[unit].binding[target].value),
             (unitName(unit) + kTargetNames[target] + " binding").c_str());
}

void GLStateCache::checkTextureTarget(size_t unit, int target)
{
    GLStateCheckUnit onUnit(*this, unit);
    checkEnabled(kTargets[target], textures().units[unit].target[target].value, unitName(unit) + kTargetNames[target]);
}

void GLStateCache::checkTexGen(size_t unit, int coord)
{
    GLStateCheckUnit onUnit(*this, unit);
    checkEnabled(kTexGenCaps[coord], textures().units[unit].texGen[coord].value,
                 unitName(unit) + "GL_TEXTURE_GEN_" + kCoordNames[coord]);
}

void GLStateCache::checkTexGenMode(size_t unit, int coord)
{
    GLStateCheckUnit onUnit(*this, unit);
    const GLint want = textures().units[unit].texGenMode[coord].value;
    GLint actual = 0;
    glGetTexGeniv(kCoords[coord], GL_TEXTURE_GEN_MODE, &actual);
    if (actual != want)
        fail(unitName(unit) + "texture generation mode " + kCoordNames[coord], join(&want, 1), join(&actual, 1));
}

void GLStateCache::checkUnitEnv(size_t unit, GLenum pname)
{
    GLStateCheckUnit onUnit(*this, unit);
    const GLTextureUnit& u = textures().units[unit];
    const int i = envIndex(pname);
    if (i >= 0)
    {
        GLint actual = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, pname, &actual);
        if (actual != u.env[i].value)
            fail(unitName(unit) + kEnvNames[i], join(&u.env[i].value, 1), join(&actual, 1));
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
    const GLCached<GLfloat>& scale = pname == GL_RGB_SCALE ? u.rgbScale : u.alphaScale;
    if (!sameFloat(scale.value, actual[0], 1e-6f))
        fail(unitName(unit) + (pname == GL_RGB_SCALE ? "GL_RGB_SCALE" : "GL_ALPHA_SCALE"), join(&scale.value, 1),
             join(actual, 1));
}

void GLStateCache::checkLodBias(size_t unit)
{
    GLStateCheckUnit onUnit(*this, unit);
    const GLfloat want = textures().units[unit].lodBias.value;
    GLfloat actual = 0;
    glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &actual);
    if (!sameFloat(want, actual, 1e-6f))
        fail(unitName(unit) + "level-of-detail bias", join(&want, 1), join(&actual, 1));
}

void GLStateCache::checkCoordReplace(size_t unit)
{
    GLStateCheckUnit onUnit(*this, unit);
    GLint actual = 0;
    glGetTexEnviv(GL_POINT_SPRITE, GL_COORD_REPLACE, &actual);
    const GLint want = textures().units[unit].coordReplace.value ? 1 : 0;
    if (actual != want)
        fail(unitName(unit) + "point-sprite coordinate replacement", join(&want, 1), join(&actual, 1));
}

void GLStateCache::checkTextureMatrix(size_t unit)
{
    GLStateCheckUnit onUnit(*this, unit);
    const GLTextureMatrixKey& k = textures().units[unit].matrix.value;
    const std::array<GLfloat, 16> want = k.hasAuto ? multiply(k.m.data(), k.autoMatrix.data()) : k.m;
    checkFloats(GL_TEXTURE_MATRIX, want.data(), 16, (unitName(unit) + "texture matrix").c_str(), 1e-5f);
}

void GLStateCache::checkTexParameter(size_t unit, GLenum target, GLenum pname, const GLTextureParams& params)
{
    const GLTextureParams* p = &params;
    GLStateCheckUnit onUnit(*this, unit);
    const String object =
        "texture " + StringConverter::toString(textures().units[unit].binding[targetIndex(target)].value) + " ";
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
    const GLCached<GLint>* field = 0;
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

// ---- client arrays, buffers and pointers -------------------------------------------------

void GLStateCache::checkClientArrays(uint64 arrays)
{
    checkClientUnit();
    const GLArrayState& a = this->arrays();
    for (uint64 left = arrays & a.known & ((uint64(1) << ARRAY_COUNT) - 1); left; left &= left - 1)
    {
        const unsigned array = lowestBit(left);
        const bool cached = (a.on & (uint64(1) << array)) != 0;
        if (array >= ARRAY_ATTRIB0)
        {
            GLint on = 0;
            glGetVertexAttribivARB(array - ARRAY_ATTRIB0, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &on);
            if ((on != 0) != cached)
                fail("generic attribute array " + StringConverter::toString(array - ARRAY_ATTRIB0),
                     cached ? "enabled" : "disabled", on ? "enabled" : "disabled");
        }
        else if (array >= ARRAY_TEXCOORD0)
        {
            GLStateCheckUnit onUnit(*this, array - ARRAY_TEXCOORD0, true);
            checkEnabled(GL_TEXTURE_COORD_ARRAY, cached,
                         unitName(array - ARRAY_TEXCOORD0) + "GL_TEXTURE_COORD_ARRAY");
        }
        else
            checkEnabled(kFixedArrays[array], cached, kFixedArrayNames[array]);
    }
}

void GLStateCache::checkBufferBinding(GLenum target)
{
    const GLCached<GLuint>* c = bufferBinding(target);
    if (!c || !c->known)
        return;
    if (target == GL_ARRAY_BUFFER_ARB)
        checkInt(GL_ARRAY_BUFFER_BINDING_ARB, GLint(c->value), "GL_ARRAY_BUFFER binding");
    else
        checkInt(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, GLint(c->value), "GL_ELEMENT_ARRAY_BUFFER binding");
}

void GLStateCache::checkArrayPointer(unsigned array)
{
    const GLCached<GLArrayPointer>& c = arrays().pointers[array];
    if (!c.known)
        return;
    const GLArrayPointer& p = c.value;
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
            checkClientUnit();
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

}
