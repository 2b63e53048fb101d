// The record of raster and blending state: capabilities, blending, depth, stencil, alpha
// test, culling, polygons, clears, viewport and scissor, matrices and current colours.

#include "state/VeskGLStateCache.h"

#include "VeskStringConverter.h"

namespace Vesk {

namespace {

// The enumerant goes to GL through capabilityEnum, while the text is what capabilityName returns.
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
// Only the count is checked here. Two rows in the wrong order still compile, and the cache would
// then switch one capability under the name of another, so a new enumerator needs its row at the
// same position.
static_assert(sizeof(kCapabilities) / sizeof(kCapabilities[0]) == GLStateCache::CAP_LIGHT0,
              "one name per capability before the lights");

}

// Three ranges share one enum: table rows below CAP_LIGHT0 (21), eight lights from there, and six
// clip planes from CAP_CLIP_PLANE0 (29). So 23 becomes GL_LIGHT0 + 2 and 31 becomes GL_CLIP_PLANE0
// + 2.
GLenum GLStateCache::capabilityEnum(Capability cap)
{
    // The highest range is tested first: clip planes also satisfy the light test, and plane 0
    // would otherwise go out as GL_LIGHT0 + 8.
    if (cap >= CAP_CLIP_PLANE0)
        return static_cast<GLenum>(GL_CLIP_PLANE0 + (cap - CAP_CLIP_PLANE0));
    if (cap >= CAP_LIGHT0)
        return static_cast<GLenum>(GL_LIGHT0 + (cap - CAP_LIGHT0));
    // Whatever gets here is below CAP_LIGHT0, which the assertion above makes the table's size.
    return kCapabilities[cap].gl;
}

// The ranges must be split as in capabilityEnum, or a message would name another switch than the
// one sent; 23 gives "GL_LIGHT2".
String GLStateCache::capabilityName(Capability cap)
{
    if (cap >= CAP_CLIP_PLANE0)
        return "GL_CLIP_PLANE" + StringConverter::toString(static_cast<int>(cap - CAP_CLIP_PLANE0));
    if (cap >= CAP_LIGHT0)
        return "GL_LIGHT" + StringConverter::toString(static_cast<int>(cap - CAP_LIGHT0));
    return kCapabilities[cap].name;
}

// Neither reads nor changes the record, so a caller has to keep raster().caps in step itself.
void GLStateCache::sendCapability(Capability cap, bool on)
{
    const GLenum gl = capabilityEnum(cap);
    on ? glEnable(gl) : glDisable(gl);
}

// Asks GL only while the field is unknown. The answer is then recorded, so later questions cost no
// query.
bool GLStateCache::isEnabled(Capability cap)
{
    GLCached<bool>& c = raster().caps[cap];
    if (!c.known)
    {
        c.value = glIsEnabled(capabilityEnum(cap)) == GL_TRUE;
        c.known = true;
    }
    return c.value;
}

void GLStateCache::blendFuncSeparate(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha)
{
    // Requires GL 1.4 or GL_EXT_blend_func_separate.
    update(raster().blendFunc, std::array<GLenum, 4>{src, dst, srcAlpha, dstAlpha},
           [&] { glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha); }, [&] { checkBlendFunc(); });
}

// Both modes form one recorded value, as GL takes them in one call. The entry point is chosen only
// when there is something to send.
void GLStateCache::blendEquationSeparate(GLenum mode, GLenum modeAlpha)
{
    update(raster().blendEquation, std::array<GLenum, 2>{mode, modeAlpha}, [&] {
        // Requires GL 2.0; GL_EXT_blend_equation_separate otherwise.
        if (GLEW_VERSION_2_0)
            glBlendEquationSeparate(mode, modeAlpha);
        else
            glBlendEquationSeparateEXT(mode, modeAlpha);
    }, [&] { checkBlendEquation(true); });
}

// The mask governs glClear as well: with it off, clearing the depth buffer changes nothing.
void GLStateCache::depthMask(bool on)
{
    update(raster().depthMask, on, [&] { glDepthMask(on ? GL_TRUE : GL_FALSE); },
           [&] { checkInt(GL_DEPTH_WRITEMASK, on ? 1 : 0, "depth write mask"); });
}

void GLStateCache::colorMask(bool r, bool g, bool b, bool a)
{
    update(raster().colorMask, std::array<bool, 4>{r, g, b, a}, [&] { glColorMask(r, g, b, a); }, [&] {
        // The flags widen to 0 or 1, the form in which GL returns booleans through an integer
        // query.
        const GLint want[4] = {r, g, b, a};
        checkInts(GL_COLOR_WRITEMASK, want, 4, "colour write mask");
    });
}

// Serves the setters whose single GL call changes front and back together. The member pointer
// picks which part of GLStencilFace is compared and written, so mask, function and operation share
// this code.
template <typename T, typename Send>
void GLStateCache::updateBothFaces(GLCached<T> GLStencilFace::*field, const T& value, Send&& send)
{
    GLCached<T>& front = raster().stencil[0].*field;
    GLCached<T>& back = raster().stencil[1].*field;
    // One differing or unknown face is enough to send. With front mask 0xFF and back 0x0F,
    // stencilMask(0xFF) must still go out, because the back face has to change.
    if (!(front.known && back.known && sameValue(front.value, value) && sameValue(back.value, value)))
    {
        send();
        // Counted once, though two fields of the record change.
        ++mCallsSent;
        front.value = back.value = value;
        front.known = back.known = true;
    }
    // Runs even when nothing was sent, since a skipped call is where a record that no longer
    // matches GL would do harm.
    if (mCheck)
        checkStencil();
}

// The mask also limits which bits a stencil clear writes, so it matters outside stencil drawing
// too.
void GLStateCache::stencilMask(GLuint mask)
{
    updateBothFaces(&GLStencilFace::mask, mask, [&] { glStencilMask(mask); });
}

// Function, reference and mask share one array of GLint, so the mask is stored signed: 0xFFFFFFFF
// is held as -1. stencilFuncSeparate converts the same way, which keeps the two comparable.
void GLStateCache::stencilFunc(GLenum func, GLint ref, GLuint mask)
{
    updateBothFaces(&GLStencilFace::func, std::array<GLint, 3>{GLint(func), ref, GLint(mask)},
                    [&] { glStencilFunc(func, ref, mask); });
}

void GLStateCache::stencilOp(GLenum fail, GLenum zfail, GLenum zpass)
{
    updateBothFaces(&GLStencilFace::op, std::array<GLenum, 3>{fail, zfail, zpass},
                    [&] { glStencilOp(fail, zfail, zpass); });
}

// The face must be GL_FRONT or GL_BACK. Any value but GL_BACK is recorded as the front only, so a
// change of both faces belongs in stencilMask, which writes both records.
void GLStateCache::stencilMaskSeparate(GLenum face, GLuint mask)
{
    // Requires GL 2.0.
    update(raster().stencil[face == GL_BACK ? 1 : 0].mask, mask, [&] { glStencilMaskSeparate(face, mask); },
           [&] { checkStencil(); });
}

// Takes GL_FRONT or GL_BACK only, as stencilMaskSeparate does; stencilFunc is the setter for both
// faces.
void GLStateCache::stencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    // Requires GL 2.0.
    update(raster().stencil[face == GL_BACK ? 1 : 0].func, std::array<GLint, 3>{GLint(func), ref, GLint(mask)},
           [&] { glStencilFuncSeparate(face, func, ref, mask); }, [&] { checkStencil(); });
}

// Here too the face picks a single record, so setting both at once is left to stencilOp.
void GLStateCache::stencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass)
{
    // Requires GL 2.0.
    update(raster().stencil[face == GL_BACK ? 1 : 0].op, std::array<GLenum, 3>{fail, zfail, zpass},
           [&] { glStencilOpSeparate(face, fail, zfail, zpass); }, [&] { checkStencil(); });
}

// Sends nothing to GL: mask, function and operation of both faces become unknown, so the next
// setter of each sends whatever its value. The switch CAP_STENCIL_TEST is recorded apart and stays
// as it was.
void GLStateCache::forgetStencil()
{
    for (GLStencilFace& f : raster().stencil)
        f = GLStencilFace();
}

// GL clamps the reference to 0..1, so a value outside that range would not read back as the one
// passed here.
void GLStateCache::alphaFunc(GLenum func, GLfloat ref)
{
    update(raster().alphaFunc, std::make_pair(func, ref), [&] { glAlphaFunc(func, ref); }, [&] {
        checkInt(GL_ALPHA_TEST_FUNC, GLint(func), "alpha test function");
        checkFloats(GL_ALPHA_TEST_REF, &ref, 1, "alpha test reference", 1e-6f);
    });
}

// Chooses the face only; whether culling happens is the separate switch CAP_CULL_FACE.
void GLStateCache::cullFace(GLenum face)
{
    update(raster().cullFace, face, [&] { glCullFace(face); },
           [&] { checkInt(GL_CULL_FACE_MODE, GLint(face), "cull face"); });
}

void GLStateCache::polygonMode(GLenum mode)
{
    update(raster().polygonMode, mode, [&] { glPolygonMode(GL_FRONT_AND_BACK, mode); }, [&] {
        // GL answers this query with two values, front then back, and both were set by the one
        // call.
        const GLint want[2] = {GLint(mode), GLint(mode)};
        checkInts(GL_POLYGON_MODE, want, 2, "polygon mode");
    });
}

// Takes effect only while the polygon offset capability for fill, line or point is on.
void GLStateCache::polygonOffset(GLfloat factor, GLfloat units)
{
    update(raster().polygonOffset, std::make_pair(factor, units), [&] { glPolygonOffset(factor, units); }, [&] {
        checkFloats(GL_POLYGON_OFFSET_FACTOR, &factor, 1, "polygon offset factor");
        checkFloats(GL_POLYGON_OFFSET_UNITS, &units, 1, "polygon offset units");
    });
}

void GLStateCache::shadeModel(GLenum mode)
{
    update(raster().shadeModel, mode, [&] { glShadeModel(mode); },
           [&] { checkInt(GL_SHADE_MODEL, GLint(mode), "shade model"); });
}

void GLStateCache::clearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    const GLRasterState::Colour c{r, g, b, a};
    update(raster().clearColor, c, [&] { glClearColor(r, g, b, a); },
           [&] { checkFloats(GL_COLOR_CLEAR_VALUE, c.data(), 4, "clear colour", 1e-6f); });
}

void GLStateCache::clearDepth(GLdouble depth)
{
    update(raster().clearDepth, depth, [&] { glClearDepth(depth); }, [&] {
        // The record keeps the double, but the read-back is in floats. A depth of 0.1 changes by
        // about 1.5e-9 when narrowed, well inside the tolerance of 1e-6.
        const GLfloat want = static_cast<GLfloat>(depth);
        checkFloats(GL_DEPTH_CLEAR_VALUE, &want, 1, "clear depth", 1e-6f);
    });
}

void GLStateCache::clearStencil(GLint s)
{
    update(raster().clearStencil, s, [&] { glClearStencil(s); },
           [&] { checkInt(GL_STENCIL_CLEAR_VALUE, s, "clear stencil"); });
}

void GLStateCache::viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    // The order x, y, width, height is also the one GL_VIEWPORT returns, so the same array serves
    // the record and the check.
    const GLRasterState::Box box{x, y, w, h};
    update(raster().viewport, box, [&] { glViewport(x, y, w, h); },
           [&] { checkInts(GL_VIEWPORT, box.data(), 4, "viewport"); });
}

// The box may be set while CAP_SCISSOR_TEST is off; GL keeps it until the test is enabled.
void GLStateCache::scissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    const GLRasterState::Box box{x, y, w, h};
    update(raster().scissor, box, [&] { glScissor(x, y, w, h); },
           [&] { checkInts(GL_SCISSOR_BOX, box.data(), 4, "scissor box"); });
}

namespace {

// Fills an unknown box from GL and marks it known, so the next setter given the same box has
// nothing to send.
std::array<GLint, 4> readBox(GLCached<GLRasterState::Box>& c, GLenum pname)
{
    if (!c.known)
    {
        // Both boxes queried this way return four integers, exactly what a Box holds; a pname with
        // more values would write past it.
        glGetIntegerv(pname, c.value.data());
        c.known = true;
    }
    return c.value;
}

}

// Returned by value, so a caller can keep the old viewport, set another and later pass the old one
// back.
std::array<GLint, 4> GLStateCache::getViewport() { return readBox(raster().viewport, GL_VIEWPORT); }
std::array<GLint, 4> GLStateCache::getScissor() { return readBox(raster().scissor, GL_SCISSOR_BOX); }

}
