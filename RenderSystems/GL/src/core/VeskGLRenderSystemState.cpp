/*
 * Turns the engine's render state (matrices, lights, materials, blending, depth, stencil, clip
 * planes) into fixed-function GL state. Settings the state cache has a call for go through
 * mStateCache, while light, material, fog and point parameters go straight to GL. World and view
 * matrices are kept apart, but GL holds only their product, so either setter loads a new one.
 * Projection, culling and two-sided stencil read the active render target when called, so their
 * result fits the target active at that moment. Lights and clip planes are sent under the view
 * matrix alone, between a push and a pop of the model-view matrix.
 */
#include "core/VeskGLRenderSystem.h"

#include "VeskException.h"
#include "VeskFrustum.h"
#include "core/VeskGLCompilerHints.h"
#include "core/VeskGLEnumMapping.h"
#include "state/VeskGLStateCache.h"
#include "VeskRenderTarget.h"
#include "VeskViewport.h"

#include <cstring>

namespace Vesk {

namespace {
/// view * world in GL's column-major order: column c of the product is the view's columns
/// weighted by column c of the world matrix, out[c][r] = sum over k of view[r][k] * world[k][c]
/// (the terms added in the order k = 0..3, the same in both branches).
void modelViewGL(GLfloat out[16], const GLfloat viewGL[16], const Matrix4& world)
{
#if VESK_GL_HAS_VECTORS
    // One four-wide multiply-add per term: each column of the product is a sum of columns.
    GLFloat4 column[4];
    // Copying through memcpy lets viewGL and out have any float alignment; a direct cast to the
    // vector type would demand the vector's own.
    std::memcpy(column, viewGL, sizeof(column));
    for (int c = 0; c < 4; ++c)
    {
        // With a view that only moves by (0, 0, -5) and a world that only moves by (2, 0, 0),
        // column 3 becomes 2 * column[0] + column[3] = (2, 0, -5, 1), the combined translation.
        const GLFloat4 o = column[0] * world[0][c] + column[1] * world[1][c] + column[2] * world[2][c] +
                       column[3] * world[3][c];
        std::memcpy(out + 4 * c, &o, sizeof(o));
    }
#else
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = viewGL[r] * world[0][c] + viewGL[4 + r] * world[1][c] + viewGL[8 + r] * world[2][c] +
                             viewGL[12 + r] * world[3][c];
#endif
}
}

// Relies on mViewGL, the GL form of the view that _setViewMatrix keeps, so a world change costs
// one product and no conversion of the view. Clip planes stay valid, since they depend on the view
// and not on the world matrix.
void GLRenderSystem::_setWorldMatrix(const Matrix4& m)
{
    mWorldMatrix = m;
    alignas(16) GLfloat mat[16];
    modelViewGL(mat, mViewGL, mWorldMatrix);
    mStateCache->loadMatrix(GL_MODELVIEW, mat);
}

void GLRenderSystem::_setViewMatrix(const Matrix4& m)
{
    mViewMatrix = m;
    // Must come before the product below: modelViewGL reads mViewGL, and so does each later
    // _setWorldMatrix. A stale copy would pair new world matrices with the old view.
    makeGLMatrix(mViewGL, mViewMatrix);
    alignas(16) GLfloat mat[16];
    modelViewGL(mat, mViewGL, mWorldMatrix);
    mStateCache->loadMatrix(GL_MODELVIEW, mat);
    // Clip planes are given in world space and taken relative to the view when sent.
    if (!mClipPlanes.empty())
        mClipPlanesDirty = true;
}

void GLRenderSystem::_setProjectionMatrix(const Matrix4& m)
{
    GLfloat mat[16];
    makeGLMatrix(mat, m);
    if (mActiveRenderTarget && mActiveRenderTarget->requiresTextureFlipping())
    {
        // Render textures are stored upside down relative to windows.
        mat[1] = -mat[1];
        // Entries 1, 5, 9 and 13 form row 1 of the column-major matrix, the row that yields
        // clip-space y. Negating all four turns a y of 0.5 into -0.5 and leaves x, z and w alone.
        // It also reverses the winding on screen, which _setCullingMode allows for.
        mat[5] = -mat[5];
        mat[9] = -mat[9];
        mat[13] = -mat[13];
    }
    mStateCache->loadMatrix(GL_PROJECTION, mat);
    // Leaves model-view selected, so that a matrix call made later without choosing a mode does
    // not land on the projection stack.
    mStateCache->matrixMode(GL_MODELVIEW);
    if (!mClipPlanes.empty())
        mClipPlanesDirty = true;
}

// The matrix is taken over unchanged: the builders below already produce GL's clip depth of -1 to
// 1.
void GLRenderSystem::_convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool)
{
    dest = matrix;
}

namespace {
/// The depth row of a perspective projection; a far plane of 0 is infinitely far.
void perspectiveDepthTerms(Real nearPlane, Real farPlane, Real& q, Real& qn)
{
    if (farPlane == 0)
    {
        // These are the limits of the other branch for a growing far plane, q = -1 and qn = -2 *
        // near, shifted by the adjustment. The near plane still maps to exactly -1, while distant
        // points approach 1 minus the adjustment instead of 1.
        q = Frustum::INFINITE_FAR_PLANE_ADJUST - 1;
        qn = nearPlane * (Frustum::INFINITE_FAR_PLANE_ADJUST - 2);
    }
    else
    {
        // For near 1 and far 3 this gives q = -2 and qn = -3. A point at z = -1 gets (2 - 3) / 1 =
        // -1, and one at z = -3 gets (6 - 3) / 3 = 1. The two planes must differ, or the division
        // is by zero.
        q = -(farPlane + nearPlane) / (farPlane - nearPlane);
        qn = -2 * (farPlane * nearPlane) / (farPlane - nearPlane);
    }
}
}

void GLRenderSystem::_makeProjectionMatrix(const Radian& fovy, Real aspect, Real nearPlane, Real farPlane,
                                           Matrix4& dest, bool)
{
    Radian thetaY(fovy.valueRadians() / 2.0f);
    // fovy is the full vertical angle, so the half angle sets the scale: 90 degrees with an aspect
    // of 2 gives tan 45 = 1, h = 1 and w = 0.5. Both the angle and the aspect must be non-zero.
    Real tanThetaY = Math::Tan(thetaY);
    Real h = 1.0f / tanThetaY;
    Real w = h / aspect;
    Real q, qn;
    perspectiveDepthTerms(nearPlane, farPlane, q, qn);
    dest = Matrix4::ZERO;
    dest[0][0] = w;
    dest[1][1] = h;
    dest[2][2] = q;
    dest[2][3] = qn;
    // Makes clip w equal to -z, the distance in front of a viewer looking down the negative z
    // axis, so the divide by w shrinks distant things.
    dest[3][2] = -1;
}

void GLRenderSystem::_makeProjectionMatrix(Real left, Real right, Real bottom, Real top, Real nearPlane,
                                           Real farPlane, Matrix4& dest, bool)
{
    Real width = right - left;
    Real height = top - bottom;
    Real q, qn;
    perspectiveDepthTerms(nearPlane, farPlane, q, qn);
    dest = Matrix4::ZERO;
    dest[0][0] = 2 * nearPlane / width;
    // Shifts an off-centre window into place; it is 0 when left and right mirror each other. With
    // left -1, right 3 and near 1, the scale is 0.5 and the shift 0.5, so on the near plane x = 3
    // gives 1.5 - 0.5 = 1 and x = -1 gives -1.
    dest[0][2] = (right + left) / width;
    dest[1][1] = 2 * nearPlane / height;
    dest[1][2] = (top + bottom) / height;
    dest[2][2] = q;
    dest[2][3] = qn;
    dest[3][2] = -1;
}

void GLRenderSystem::_makeOrthoMatrix(const Radian& fovy, Real aspect, Real nearPlane, Real farPlane,
                                      Matrix4& dest, bool)
{
    Radian thetaY(fovy.valueRadians() / 2.0f);
    Real tanThetaY = Math::Tan(thetaY);
    Real tanThetaX = tanThetaY * aspect;
    // The box is as wide and high as the matching perspective frustum at its near plane: 90
    // degrees, aspect 2 and near 10 give a half width of 20 and a half height of 10. The near
    // plane must therefore not be 0, as both halves are divided by below.
    Real halfW = tanThetaX * nearPlane;
    Real halfH = tanThetaY * nearPlane;
    Real iw = 1.0f / halfW;
    Real ih = 1.0f / halfH;
    // For near 1 and far 3, q is 1 and qn is -2, so with the negated q stored below z = -1 maps to
    // 1 - 2 = -1 and z = -3 to 3 - 2 = 1. No divide follows, because w stays 1.
    Real q = farPlane != 0 ? 2 / (farPlane - nearPlane) : 0;
    Real qn = farPlane != 0 ? -(farPlane + nearPlane) / (farPlane - nearPlane) : 1;
    dest = Matrix4::ZERO;
    dest[0][0] = iw;
    dest[1][1] = ih;
    dest[2][2] = -q;
    dest[2][3] = qn;
    dest[3][3] = 1;
}

// Replaces the depth row so that the given plane becomes the near plane, leaving x, y and w as
// they were. The plane must be in view space and the matrix a perspective one with -1 in its last
// row, as the + 1.0f below relies on that row. Depth precision between the planes changes with the
// tilt of the plane.
void GLRenderSystem::_applyObliqueDepthProjection(Matrix4& matrix, const Plane& plane, bool)
{
    // The corner of the frustum opposite the clip plane, in clip space, kept at far depth.
    Vector4 q;
    // Solves the old projection backwards for the corner whose clip x and y are the signs of the
    // normal and whose depth is 1. It reads the old depth row, so it has to run before that row is
    // overwritten. For near 1 and far 3, q.w is (1 - 2) / -3 = 1/3, which puts the corner at z =
    // -3, the far plane.
    q.x = (Math::Sign(plane.normal.x) + matrix[0][2]) / matrix[0][0];
    q.y = (Math::Sign(plane.normal.y) + matrix[1][2]) / matrix[1][1];
    q.z = -1.0f;
    q.w = (1.0f + matrix[2][2]) / matrix[2][3];
    Vector4 clipPlane4d(plane.normal.x, plane.normal.y, plane.normal.z, plane.d);
    Vector4 c;
    // Scales the plane so that its product with q is 2. The corner then gets clip z = 2 - 1 = 1
    // with w = 1, the far depth, while a point on the plane gets clip z = z with w = -z, the near
    // depth of -1. A plane passing through the corner would divide by zero.
    Real s = 2.0f / clipPlane4d.dotProduct(q);
    c = Vector4(clipPlane4d.x * s, clipPlane4d.y * s, clipPlane4d.z * s, clipPlane4d.w * s);
    matrix[2][0] = c.x;
    matrix[2][1] = c.y;
    matrix[2][2] = c.z + 1.0f;
    matrix[2][3] = c.w;
}

void GLRenderSystem::setAmbientLight(float r, float g, float b)
{
    GLfloat lmodel_ambient[] = {r, g, b, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lmodel_ambient);
}

void GLRenderSystem::setShadingType(ShadeOptions so)
{
    mStateCache->shadeModel(getShadeModel(so));
}

void GLRenderSystem::setLightingEnabled(bool enabled)
{
    mStateCache->setEnabled(GLStateCache::CAP_LIGHTING, enabled);
}

void GLRenderSystem::setNormaliseNormals(bool normalise)
{
    mStateCache->setEnabled(GLStateCache::CAP_NORMALIZE, normalise);
}

void GLRenderSystem::setStencilCheckEnabled(bool enabled)
{
    mStateCache->setEnabled(GLStateCache::CAP_STENCIL_TEST, enabled);
}

void GLRenderSystem::_useLights(const LightList& lights, unsigned short limit)
{
    // Light positions are world positions: load the view alone (the pop below puts the
    // model-view matrix back as the state record has it).
    mStateCache->matrixMode(GL_MODELVIEW);
    glPushMatrix();
    GLfloat mat[16];
    makeGLMatrix(mat, mViewMatrix);
    glLoadMatrixf(mat);

    size_t num = std::min<size_t>(limit, lights.size());
    num = std::min<size_t>(num, kMaxLights);
    for (size_t i = 0; i < num; ++i)
    {
        setGLLight(i, lights[i]);
        mLights[i] = lights[i];
    }
    // Turns off the slots the last call used and this one does not: after five lights, a call with
    // three disables slots 3 and 4 and clears their pointers, so the position loop below skips
    // them.
    for (size_t i = num; i < mCurrentLights; ++i)
    {
        setGLLight(i, 0);
        mLights[i] = 0;
    }
    mCurrentLights = static_cast<ushort>(num);

    for (size_t i = 0; i < kMaxLights; ++i)
        if (mLights[i])
            setGLLightPositionDirection(mLights[i], static_cast<GLenum>(GL_LIGHT0 + i));

    glPopMatrix();
}

// Expects the view matrix alone to be loaded, since it sends a position that GL transforms on
// arrival. A null light only disables the slot; its other GL parameters stay until a light is set
// there again.
void GLRenderSystem::setGLLight(size_t index, Light* lt)
{
    GLenum gl_index = static_cast<GLenum>(GL_LIGHT0 + index);
    // Relies on the CAP_LIGHT enumerators being consecutive, as GL_LIGHT0 + index does for GL's
    // own.
    const GLStateCache::Capability cap = static_cast<GLStateCache::Capability>(GLStateCache::CAP_LIGHT0 + index);
    if (!lt)
    {
        mStateCache->setEnabled(cap, false);
        return;
    }
    if (lt->getType() == Light::LT_SPOTLIGHT)
    {
        // GL measures the cutoff from the cone's axis, the engine across the whole cone: an outer
        // angle of 60 degrees becomes a cutoff of 30.
        glLightf(gl_index, GL_SPOT_CUTOFF, 0.5f * lt->getSpotlightOuterAngle().valueDegrees());
        glLightf(gl_index, GL_SPOT_EXPONENT, lt->getSpotlightFalloff());
    }
    else
    {
        // 180 is GL's value for a light that shines in every direction. It has to be sent because
        // the slot may have held a spotlight before; the old exponent and direction then have no
        // effect.
        glLightf(gl_index, GL_SPOT_CUTOFF, 180.0f);
    }
    glLightfv(gl_index, GL_DIFFUSE, lt->getDiffuseColour().ptr());
    glLightfv(gl_index, GL_SPECULAR, lt->getSpecularColour().ptr());
    // Ambient comes from the scene, not from each light.
    const GLfloat ambient[4] = {0, 0, 0, 1};
    glLightfv(gl_index, GL_AMBIENT, ambient);

    setGLLightPositionDirection(lt, gl_index);

    glLightf(gl_index, GL_CONSTANT_ATTENUATION, lt->getAttenuationConstant());
    glLightf(gl_index, GL_LINEAR_ATTENUATION, lt->getAttenuationLinear());
    glLightf(gl_index, GL_QUADRATIC_ATTENUATION, lt->getAttenuationQuadric());
    mStateCache->setEnabled(cap, true);
}

void GLRenderSystem::setGLLightPositionDirection(Light* lt, GLenum lightIndex)
{
    // GL reads the fourth component as the kind of light: 0 makes the vector a direction, anything
    // else a position.
    Vector4 vec = lt->getAs4DVector(true);
    glLightfv(lightIndex, GL_POSITION, vec.ptr());
    if (lt->getType() == Light::LT_SPOTLIGHT)
    {
        Vector3 d = lt->getDerivedDirection();
        const GLfloat dir[4] = {d.x, d.y, d.z, 0};
        glLightfv(lightIndex, GL_SPOT_DIRECTION, dir);
    }
}

void GLRenderSystem::_setSurfaceParams(const ColourValue& ambient, const ColourValue& diffuse,
                                       const ColourValue& specular, const ColourValue& emissive, Real shininess,
                                       TrackVertexColourType tracking)
{
    if (tracking != TVC_NONE)
    {
        GLenum gt = GL_DIFFUSE;
        // GL tracks one setting at a time, and only ambient with diffuse has a combined value. For
        // other mixes the first match in this chain wins, so diffuse with specular tracks diffuse
        // alone.
        if ((tracking & TVC_AMBIENT) && (tracking & TVC_DIFFUSE))
            gt = GL_AMBIENT_AND_DIFFUSE;
        else if (tracking & TVC_AMBIENT)
            gt = GL_AMBIENT;
        else if (tracking & TVC_DIFFUSE)
            gt = GL_DIFFUSE;
        else if (tracking & TVC_SPECULAR)
            gt = GL_SPECULAR;
        else if (tracking & TVC_EMISSIVE)
            gt = GL_EMISSION;
        // Chosen before tracking is enabled, because enabling copies the current colour at once
        // into whichever property is selected.
        glColorMaterial(GL_FRONT_AND_BACK, gt);
        mStateCache->setEnabled(GLStateCache::CAP_COLOR_MATERIAL, true);
    }
    else
    {
        mStateCache->setEnabled(GLStateCache::CAP_COLOR_MATERIAL, false);
    }
    // Sent after the tracking switch: with tracking off these values stick, and with it on GL
    // keeps the vertex colour for the tracked property and takes the others from here.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse.ptr());
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient.ptr());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular.ptr());
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emissive.ptr());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

void GLRenderSystem::_setPointParameters(Real size, bool attenuationEnabled, Real constant, Real linear,
                                         Real quadratic, Real minSize, Real maxSize)
{
    // These defaults mean no attenuation; they are also sent when attenuation is off, so earlier
    // factors do not linger.
    GLfloat val[4] = {1, 0, 0, 1};
    const RenderSystemCapabilities* caps = mCurrentCapabilities;
    const bool vertexPrograms = caps && caps->hasCapability(CAP_VERTEX_PROGRAM);
    if (attenuationEnabled)
    {
        // Sizes are given relative to the viewport height.
        Real height = static_cast<Real>(mActiveViewport->getActualHeight());
        // A size of 0.1 in a viewport 600 pixels high becomes 60 pixels. This branch needs an
        // active viewport; without attenuation sizes are taken as pixels and none is read.
        size *= height;
        minSize *= height;
        if (maxSize == 0.0f)
            maxSize = caps ? caps->getMaxPointSize() : 1.0f;
        else
            maxSize *= height;
        // The engine's attenuation is per world unit; GL's per pixel-scaled distance.
        val[0] = constant;
        val[1] = linear * 0.005f;
        val[2] = quadratic * 0.005f;
        val[3] = 1;
        if (vertexPrograms)
            mStateCache->setEnabled(GLStateCache::CAP_VERTEX_PROGRAM_POINT_SIZE, true);
    }
    else
    {
        // A maximum of 0 stands for no limit of its own, so the largest size the capabilities
        // report is used, or 1 when there are none.
        if (maxSize == 0.0f)
            maxSize = caps ? caps->getMaxPointSize() : 1.0f;
        if (vertexPrograms)
            mStateCache->setEnabled(GLStateCache::CAP_VERTEX_PROGRAM_POINT_SIZE, false);
    }

    glPointSize(size);

    // The same three values go out through the first entry points available: core, then ARB, then
    // EXT. With none of them only glPointSize above takes effect, without attenuation or limits.
    if (caps && caps->hasCapability(CAP_POINT_EXTENDED_PARAMETERS))
    {
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, val);
        glPointParameterf(GL_POINT_SIZE_MIN, minSize);
        glPointParameterf(GL_POINT_SIZE_MAX, maxSize);
    }
    else if (caps && caps->hasCapability(CAP_POINT_EXTENDED_PARAMETERS_ARB))
    {
        glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION, val);
        glPointParameterfARB(GL_POINT_SIZE_MIN, minSize);
        glPointParameterfARB(GL_POINT_SIZE_MAX, maxSize);
    }
    else if (caps && caps->hasCapability(CAP_POINT_EXTENDED_PARAMETERS_EXT))
    {
        glPointParameterfvEXT(GL_POINT_DISTANCE_ATTENUATION, val);
        glPointParameterfEXT(GL_POINT_SIZE_MIN, minSize);
        glPointParameterfEXT(GL_POINT_SIZE_MAX, maxSize);
    }
}

void GLRenderSystem::_setPointSpritesEnabled(bool enabled)
{
    if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_POINT_SPRITES))
        return;
    mStateCache->setEnabled(GLStateCache::CAP_POINT_SPRITE, enabled);
    // Every unit replaces its coordinates across the sprite, or none does.
    for (ushort i = 0; i < mFixedFunctionTextureUnits; ++i)
        if (canSelectTextureUnit(i))
            mStateCache->coordReplace(i, enabled);
    // The loop works on one unit after another, so unit 0 is selected again for texture calls that
    // follow.
    activateGLTextureUnit(0);
}

void GLRenderSystem::_setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                       SceneBlendOperation op)
{
    // One and zero replace the target's colour with the source's, so blending goes off, whatever
    // op is. The equation is still set below.
    if (sourceFactor == SBF_ONE && destFactor == SBF_ZERO)
    {
        mStateCache->setEnabled(GLStateCache::CAP_BLEND, false);
    }
    else
    {
        mStateCache->setEnabled(GLStateCache::CAP_BLEND, true);
        mStateCache->blendFunc(getBlendMode(sourceFactor), getBlendMode(destFactor));
    }
    GLenum func = getBlendOperation(op);
    // GL 1.4 or GL_ARB_imaging take every equation; GL_EXT_blend_minmax only minimum and maximum.
    if (GLEW_VERSION_1_4 || GLEW_ARB_imaging || (GLEW_EXT_blend_minmax && (func == GL_MIN || func == GL_MAX)))
        mStateCache->blendEquation(func);
}

void GLRenderSystem::_setSeparateSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                               SceneBlendFactor sourceFactorAlpha,
                                               SceneBlendFactor destFactorAlpha, SceneBlendOperation op,
                                               SceneBlendOperation alphaOp)
{
    // All four factors must describe replacement: if only the colour pair does, alpha still needs
    // blending and it stays on.
    if (sourceFactor == SBF_ONE && destFactor == SBF_ZERO && sourceFactorAlpha == SBF_ONE &&
        destFactorAlpha == SBF_ZERO)
    {
        mStateCache->setEnabled(GLStateCache::CAP_BLEND, false);
    }
    else
    {
        mStateCache->setEnabled(GLStateCache::CAP_BLEND, true);
        mStateCache->blendFuncSeparate(getBlendMode(sourceFactor), getBlendMode(destFactor),
                                       getBlendMode(sourceFactorAlpha), getBlendMode(destFactorAlpha));
    }
    // GL 2.0, or GL_EXT_blend_equation_separate.
    if (GLEW_VERSION_2_0 || GLEW_EXT_blend_equation_separate)
        mStateCache->blendEquationSeparate(getBlendOperation(op), getBlendOperation(alphaOp));
}

void GLRenderSystem::_setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage)
{
    bool a2c = false;
    if (func == CMPF_ALWAYS_PASS)
    {
        mStateCache->setEnabled(GLStateCache::CAP_ALPHA_TEST, false);
    }
    else
    {
        mStateCache->setEnabled(GLStateCache::CAP_ALPHA_TEST, true);
        // Maps the byte range 0 to 255 onto GL's 0 to 1: 128 becomes about 0.502.
        mStateCache->alphaFunc(convertCompareFunction(func), value / 255.0f);
        a2c = alphaToCoverage;
    }
    // Alpha to coverage is remembered per context like the rest.
    if (mCurrentCapabilities && mCurrentCapabilities->hasCapability(CAP_ALPHA_TO_COVERAGE))
        mStateCache->setEnabled(GLStateCache::CAP_SAMPLE_ALPHA_TO_COVERAGE, a2c);
}

void GLRenderSystem::_setCullingMode(CullingMode mode)
{
    mCullingMode = mode;
    if (mode == CULL_NONE)
    {
        mStateCache->setEnabled(GLStateCache::CAP_CULL_FACE, false);
        return;
    }
    // Render textures are flipped, and so is everything when the winding is inverted.
    bool flip = mActiveRenderTarget &&
                (mActiveRenderTarget->requiresTextureFlipping() != mInvertVertexWinding);
    // Two reversals cancel out. For CULL_CLOCKWISE a flipped texture alone culls GL_FRONT, while a
    // flipped texture with inverted winding culls GL_BACK, as a plain window does.
    GLenum cullMode;
    if (mode == CULL_CLOCKWISE)
        cullMode = flip ? GL_FRONT : GL_BACK;
    else
        cullMode = flip ? GL_BACK : GL_FRONT;
    mStateCache->setEnabled(GLStateCache::CAP_CULL_FACE, true);
    mStateCache->cullFace(cullMode);
}

void GLRenderSystem::_setDepthBufferParams(bool depthTest, bool depthWrite, CompareFunction depthFunction)
{
    _setDepthBufferCheckEnabled(depthTest);
    _setDepthBufferWriteEnabled(depthWrite);
    _setDepthBufferFunction(depthFunction);
}

void GLRenderSystem::_setDepthBufferCheckEnabled(bool enabled)
{
    // 1.0 is GL's farthest depth, so a later depth clear starts from the far end.
    if (enabled)
        mStateCache->clearDepth(1.0f);
    mStateCache->setEnabled(GLStateCache::CAP_DEPTH_TEST, enabled);
}

void GLRenderSystem::_setDepthBufferWriteEnabled(bool enabled)
{
    mStateCache->depthMask(enabled);
    mDepthWrite = enabled;
}

void GLRenderSystem::_setDepthBufferFunction(CompareFunction func)
{
    mStateCache->depthFunc(convertCompareFunction(func));
}

void GLRenderSystem::_setColourBufferWriteEnabled(bool red, bool green, bool blue, bool alpha)
{
    mStateCache->colorMask(red, green, blue, alpha);
    mColourWrite[0] = red;
    mColourWrite[1] = green;
    mColourWrite[2] = blue;
    mColourWrite[3] = alpha;
}

void GLRenderSystem::_setDepthBias(float constantBias, float slopeScaleBias)
{
    const bool on = constantBias != 0 || slopeScaleBias != 0;
    mStateCache->setEnabled(GLStateCache::CAP_POLYGON_OFFSET_FILL, on);
    mStateCache->setEnabled(GLStateCache::CAP_POLYGON_OFFSET_POINT, on);
    mStateCache->setEnabled(GLStateCache::CAP_POLYGON_OFFSET_LINE, on);
    // The signs are reversed because a positive GL offset pushes geometry away, and the slope
    // factor comes first: a constant bias of 2 with a slope bias of 1 is sent as (-1, -2). With
    // both at 0 the old offset stays set but unused.
    if (on)
        mStateCache->polygonOffset(-slopeScaleBias, -constantBias);
}

void GLRenderSystem::_setFog(FogMode mode, const ColourValue& colour, Real density, Real start, Real end)
{
    const GLint fogMode = getFogMode(mode);
    if (!fogMode)
    {
        mStateCache->setEnabled(GLStateCache::CAP_FOG, false);
        return;
    }
    mStateCache->setEnabled(GLStateCache::CAP_FOG, true);
    // All parameters are sent whatever the mode; GL uses the density for the exponential modes and
    // start and end for the linear one.
    glFogi(GL_FOG_MODE, fogMode);
    glFogfv(GL_FOG_COLOR, colour.ptr());
    glFogf(GL_FOG_DENSITY, density);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
}

void GLRenderSystem::_setPolygonMode(PolygonMode level)
{
    mStateCache->polygonMode(getPolygonMode(level));
}

void GLRenderSystem::setStencilBufferParams(CompareFunction func, uint32 refValue, uint32 mask,
                                            StencilOperation stencilFailOp, StencilOperation depthFailOp,
                                            StencilOperation passOp, bool twoSidedOperation)
{
    mStencilMask = mask;
    const GLint glFunc = convertCompareFunction(func);
    const GLint ref = static_cast<GLint>(refValue);
    if (twoSidedOperation)
    {
        if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_TWO_SIDED_STENCIL))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "2-sided stencils are not supported",
                        "GLRenderSystem::setStencilBufferParams");
        // Counter-clockwise faces are the front ones, whichever way the target is flipped.
        bool flip = mActiveRenderTarget &&
                    (mActiveRenderTarget->requiresTextureFlipping() != mInvertVertexWinding);
        // The front face has to come last: the extension path below leaves it as the active
        // stencil face, and the one-sided calls, which select no face, then change the front state
        // GL uses when the two-sided test is off.
        const GLenum faces[2] = {GL_BACK, GL_FRONT};
        for (GLenum face : faces)
        {
            // Without a flip the back faces get the inverted operations and the front faces the
            // given ones; with a flip it is the other way round.
            bool invert = face == GL_BACK ? !flip : flip;
            if (GLEW_VERSION_2_0)
            {
                mStateCache->stencilMaskSeparate(face, mask);
                mStateCache->stencilFuncSeparate(face, glFunc, ref, mask);
                mStateCache->stencilOpSeparate(face, convertStencilOp(stencilFailOp, invert),
                                               convertStencilOp(depthFailOp, invert),
                                               convertStencilOp(passOp, invert));
            }
            else
            {
                // GL_EXT_stencil_two_side addresses faces through a selector the record does
                // not follow: send, and let the next one-sided call send again.
                if (face == GL_BACK)
                    mStateCache->setEnabled(GLStateCache::CAP_STENCIL_TEST_TWO_SIDE, true);
                mStateCache->forgetStencil();
                glActiveStencilFaceEXT(face);
                glStencilMask(mask);
                glStencilFunc(glFunc, ref, mask);
                glStencilOp(convertStencilOp(stencilFailOp, invert), convertStencilOp(depthFailOp, invert),
                            convertStencilOp(passOp, invert));
            }
        }
    }
    else
    {
        // Only the extension path turns this test on, so only there must it go off again; left on,
        // back faces would keep their own stencil state.
        if (!GLEW_VERSION_2_0)
            mStateCache->setEnabled(GLStateCache::CAP_STENCIL_TEST_TWO_SIDE, false);
        mStateCache->stencilMask(mask);
        mStateCache->stencilFunc(glFunc, ref, mask);
        mStateCache->stencilOp(convertStencilOp(stencilFailOp), convertStencilOp(depthFailOp),
                               convertStencilOp(passOp));
    }
}

void GLRenderSystem::setClipPlanesImpl(const PlaneList& planes)
{
    // Planes are in world space: take them relative to the view.
    mStateCache->matrixMode(GL_MODELVIEW);
    glPushMatrix();
    GLfloat mat[16];
    makeGLMatrix(mat, mViewMatrix);
    glLoadMatrixf(mat);

    size_t i = 0;
    for (; i < planes.size(); ++i)
    {
        // Planes 0 to 5 are accepted and a seventh throws. The matrix is popped first so that the
        // model-view stack stays balanced; the six planes already sent remain enabled.
        if (i == 6)
        {
            glPopMatrix();
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "Unable to set clip plane",
                        "GLRenderSystem::setClipPlanes");
        }
        const Plane& p = planes[i];
        GLdouble clipPlane[4] = {p.normal.x, p.normal.y, p.normal.z, p.d};
        GLenum clipPlaneId = static_cast<GLenum>(GL_CLIP_PLANE0 + i);
        // GL fixes the plane in eye space with the model-view matrix loaded at this moment, which
        // is why _setViewMatrix marks the planes dirty. Points with normal * p + d of at least 0
        // are kept.
        glClipPlane(clipPlaneId, clipPlane);
        mStateCache->setEnabled(static_cast<GLStateCache::Capability>(GLStateCache::CAP_CLIP_PLANE0 + i), true);
    }
    // Carries on from the last plane sent: two planes leave 2 to 5 disabled, and an empty list
    // disables all six.
    for (; i < 6; ++i)
        mStateCache->setEnabled(static_cast<GLStateCache::Capability>(GLStateCache::CAP_CLIP_PLANE0 + i), false);

    glPopMatrix();
}

}
