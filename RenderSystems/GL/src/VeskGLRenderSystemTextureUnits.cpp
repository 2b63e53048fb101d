/*
 * Sets the state of single texture units: bound texture, coordinate source, blending, filtering,
 * addressing and texture matrix. _setTexture records the unit's GL target in mTextureTypes, and
 * the filter, anisotropy, addressing and border setters use that target on whatever texture is
 * bound, so it has to come before them. _setTextureCoordCalculation leaves a matrix in
 * mAutoTextureMatrix for _setTextureMatrix to combine; that matrix and its flag are shared by all
 * units, so the two calls belong together, unit by unit. Setters that select a unit finish by
 * selecting unit 0 again, and do nothing more when the selection fails.
 */
#include "VeskGLRenderSystem.h"

#include "VeskFrustum.h"
#include "VeskGLEnumMapping.h"
#include "VeskGLTexture.h"
#include "VeskGLTextureManager.h"

namespace Vesk {

// Binds a texture to the unit, or unbinds it. Enabling with a null texture is allowed and shows
// the manager's warning texture instead.
void GLRenderSystem::_setTexture(size_t unit, bool enabled, const TexturePtr& texture)
{
    if (unit >= static_cast<size_t>(kMaxTextureUnits))
        return;
    // The target from the unit's previous use, with 0 meaning none so far. It is read before being
    // overwritten because the old target may have to be disabled.
    const GLenum lastTextureType = mTextureTypes[unit];
    if (!activateGLTextureUnit(unit))
        return;

    if (enabled)
    {
        GLTexture* tex = static_cast<GLTexture*>(texture.get());
        if (tex)
        {
            // Loads it on first use.
            if (!tex->isLoaded())
                tex->load();
            mTextureTypes[unit] = tex->getGLTextureTarget();
        }
        else
        {
            mTextureTypes[unit] = GL_TEXTURE_2D;
        }

        // Units beyond the fixed-function ones serve fragment programs only: bound, never enabled.
        if (unit < mFixedFunctionTextureUnits)
        {
            // Fixed-function GL lets several targets be enabled on one unit and then samples by
            // precedence, cube maps before 2D. Going from a cube map to a 2D texture without this
            // disable would keep sampling the cube map target.
            if (lastTextureType != mTextureTypes[unit] && lastTextureType != 0)
                glDisable(lastTextureType);
            glEnable(mTextureTypes[unit]);
        }

        if (tex)
            glBindTexture(mTextureTypes[unit], tex->getGLTextureName());
        else
            glBindTexture(mTextureTypes[unit],
                          static_cast<GLTextureManager*>(mTextureManager)->getWarningTextureName());
    }
    else
    {
        // mTextureTypes keeps its value here. That does no harm to the next enable, which calls
        // glEnable even when the target has not changed.
        if (unit < mFixedFunctionTextureUnits)
        {
            if (lastTextureType != 0)
                glDisable(lastTextureType);
            // Undoes the GL_COMBINE mode that _setTextureBlendMode may have left on the unit.
            glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    activateGLTextureUnit(0);
}

// Only records the choice; no GL call is made. _render reads it when it hands texture coordinates
// to the fixed-function units.
void GLRenderSystem::_setTextureCoordSet(size_t unit, size_t index)
{
    if (unit < static_cast<size_t>(kMaxTextureUnits))
        mTextureCoordIndex[unit] = static_cast<uint32>(index);
}

// Chooses how GL generates the unit's coordinates. For some methods it also prepares a matrix,
// which takes effect only when _setTextureMatrix is called for the unit afterwards.
void GLRenderSystem::_setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum)
{
    if (unit >= mFixedFunctionTextureUnits)
        return;
    // Reset first, so that methods needing no matrix do not inherit the one prepared by an earlier
    // call.
    mUseAutoTextureMatrix = false;
    if (!activateGLTextureUnit(unit))
        return;

    GLfloat M[16];
    switch (m)
    {
    case TEXCALC_NONE:
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        break;
    case TEXCALC_ENVIRONMENT_MAP:
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        // Sphere maps are stored upside down relative to GL's t.
        mUseAutoTextureMatrix = true;
        std::fill(mAutoTextureMatrix, mAutoTextureMatrix + 16, 0.0f);
        mAutoTextureMatrix[0] = mAutoTextureMatrix[10] = mAutoTextureMatrix[15] = 1.0f;
        // Negates t: 0.25 becomes -0.25, which a repeating texture reads at 0.75.
        mAutoTextureMatrix[5] = -1.0f;
        break;
    case TEXCALC_ENVIRONMENT_MAP_PLANAR:
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
        // Planar and reflection mapping share the same generation mode; they differ only in the
        // matrix added below for reflection.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        if (m == TEXCALC_ENVIRONMENT_MAP_REFLECTION)
        {
            // Reflection vectors come out in eye space: rotate them back into the world,
            // with z reversed for the cube map's left-handed faces.
            mUseAutoTextureMatrix = true;
            // GL reads M column by column, so putting row i of the view into column i yields the
            // transpose, which is the inverse of a pure rotation. M[2], M[6] and M[10] make up the
            // row that produces z, hence their minus signs. Translation is left out because
            // directions have no position. The view is captured now, so a camera change calls for
            // another call.
            const Matrix4& v = mViewMatrix;
            M[0] = v[0][0]; M[1] = v[0][1]; M[2] = -v[0][2];
            M[4] = v[1][0]; M[5] = v[1][1]; M[6] = -v[1][2];
            M[8] = v[2][0]; M[9] = v[2][1]; M[10] = -v[2][2];
            M[3] = M[7] = M[11] = M[12] = M[13] = M[14] = 0.0f;
            M[15] = 1.0f;
            std::copy(M, M + 16, mAutoTextureMatrix);
        }
        break;
    case TEXCALC_ENVIRONMENT_MAP_NORMAL:
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        break;
    case TEXCALC_PROJECTIVE_TEXTURE:
    {
        // Identity planes, but GL multiplies each eye plane by the inverse of the modelview matrix
        // in force when it is specified. The generated coordinates therefore depend on the
        // modelview at this call, not just on the one at draw time.
        static const GLfloat eyeS[] = {1, 0, 0, 0}, eyeT[] = {0, 1, 0, 0}, eyeR[] = {0, 0, 1, 0},
                             eyeQ[] = {0, 0, 0, 1};
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(GL_S, GL_EYE_PLANE, eyeS);
        glTexGenfv(GL_T, GL_EYE_PLANE, eyeT);
        glTexGenfv(GL_R, GL_EYE_PLANE, eyeR);
        glTexGenfv(GL_Q, GL_EYE_PLANE, eyeQ);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glEnable(GL_TEXTURE_GEN_Q);
        // Without a frustum the coordinates are still generated, but no projection is prepared for
        // them.
        if (frustum)
        {
            mUseAutoTextureMatrix = true;
            // The relative form takes the view about mTexProjRelativeOrigin instead of the world
            // origin.
            Matrix4 view = mTexProjRelative ? frustum->getViewMatrix(mTexProjRelativeOrigin)
                                            : frustum->getViewMatrix();
            // Reads right to left: object to world, world to the frustum's view, then its
            // projection, then clip space to image space. The world matrix is taken as it stands
            // now, so a new one needs a new call.
            Matrix4 projection =
                Matrix4::CLIPSPACE2DTOIMAGESPACE * frustum->getProjectionMatrix() * view * mWorldMatrix;
            makeGLMatrix(mAutoTextureMatrix, projection);
        }
        break;
    }
    default:
        break;
    }
    activateGLTextureUnit(0);
}

// Handles colour or alpha, one per call, through GL's combiner. Call it for colour before alpha:
// GL has one constant colour per unit, and the alpha call has to upload the RGB part again along
// with its own alpha.
void GLRenderSystem::_setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm)
{
    if (unit >= mFixedFunctionTextureUnits || !mCurrentCapabilities ||
        !mCurrentCapabilities->hasCapability(CAP_BLENDING))
        return;

    ColourValue cv1, cv2;
    // Units past the last slot share that last slot.
    const size_t slot = std::min(unit, kManualBlendColourSlots - 1);
    if (bm.blendType == LBT_COLOUR)
    {
        cv1 = bm.colourArg1;
        cv2 = bm.colourArg2;
        mManualBlendColours[slot][0] = cv1;
        mManualBlendColours[slot][1] = cv2;
    }
    else
    {
        // Takes the colours kept by the colour call and replaces just the alpha. After a colour
        // argument of (1, 0, 0, 1), an alpha argument of 0.5 uploads (1, 0, 0, 0.5), so the red
        // survives.
        cv1 = mManualBlendColours[slot][0];
        cv2 = mManualBlendColours[slot][1];
        cv1.a = bm.alphaArg1;
        cv2.a = bm.alphaArg2;
    }

    const GLint src1op = getBlendSource(bm.source1);
    const GLint src2op = getBlendSource(bm.source2);
    const GLint cmd = getCombineOperation(bm.operation, mCurrentCapabilities->hasCapability(CAP_DOT3));

    if (!activateGLTextureUnit(unit))
        return;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);

    const bool colour = bm.blendType == LBT_COLOUR;
    const GLenum combine = colour ? GL_COMBINE_RGB : GL_COMBINE_ALPHA;
    const GLenum source0 = colour ? GL_SOURCE0_RGB : GL_SOURCE0_ALPHA;
    const GLenum source1 = colour ? GL_SOURCE1_RGB : GL_SOURCE1_ALPHA;
    const GLenum source2 = colour ? GL_SOURCE2_RGB : GL_SOURCE2_ALPHA;
    glTexEnvi(GL_TEXTURE_ENV, combine, cmd);
    // GL_REPLACE passes its first argument through: "source 2" must put source 2 there.
    const bool secondFirst = bm.operation == LBX_SOURCE2;
    glTexEnvi(GL_TEXTURE_ENV, source0, secondFirst ? src2op : src1op);
    glTexEnvi(GL_TEXTURE_ENV, source1, secondFirst ? src1op : src2op);
    // Default for the third argument, which weighs the first two in an interpolation. The switch
    // below replaces it for blends driven by the diffuse colour, the texture or the previous
    // stage.
    glTexEnvi(GL_TEXTURE_ENV, source2, GL_CONSTANT);

    GLint interpolateSource = 0;
    switch (bm.operation)
    {
    case LBX_BLEND_DIFFUSE_ALPHA:
    case LBX_BLEND_DIFFUSE_COLOUR: interpolateSource = GL_PRIMARY_COLOR; break;
    case LBX_BLEND_TEXTURE_ALPHA: interpolateSource = GL_TEXTURE; break;
    case LBX_BLEND_CURRENT_ALPHA: interpolateSource = GL_PREVIOUS; break;
    case LBX_BLEND_MANUAL:
    {
        // The factor sits in alpha because operand 2 reads source alpha for this operation. When
        // interpolating, a factor of 0.25 gives a quarter of the first source plus three quarters
        // of the second.
        GLfloat blendValue[4] = {0, 0, 0, bm.factor};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, blendValue);
        break;
    }
    default: break;
    }
    // Zero means that the constant stays as the third source.
    if (interpolateSource)
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, interpolateSource);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_ALPHA, interpolateSource);
    }

    // Written on every call, even as 1, so that a scale of 4 from an earlier blend does not linger
    // on the unit.
    const GLfloat scale = bm.operation == LBX_MODULATE_X2 ? 2.0f : bm.operation == LBX_MODULATE_X4 ? 4.0f : 1.0f;
    glTexEnvf(GL_TEXTURE_ENV, colour ? GL_RGB_SCALE : GL_ALPHA_SCALE, scale);

    if (colour)
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        // Diffuse colour blending weighs each channel by its own value; the other blends use a
        // single alpha for all three.
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB,
                  bm.operation == LBX_BLEND_DIFFUSE_COLOUR ? GL_SRC_COLOR : GL_SRC_ALPHA);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA);

    // One constant colour per unit: with two manual sources the second wins.
    if (bm.source1 == LBS_MANUAL)
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, cv1.ptr());
    if (bm.source2 == LBS_MANUAL)
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, cv2.ptr());

    activateGLTextureUnit(0);
}

// GL has one minification setting covering both the filter within a level and the choice between
// levels, so the two remembered options are merged. Linear min with point mip gives
// GL_LINEAR_MIPMAP_NEAREST; a mip option of FO_NONE selects a filter that ignores mipmaps.
// Anisotropic counts as linear here, its degree being set by _setTextureLayerAnisotropy.
GLuint GLRenderSystem::getCombinedMinMipFilter() const
{
    switch (mMinFilter)
    {
    case FO_ANISOTROPIC:
    case FO_LINEAR:
        switch (mMipFilter)
        {
        case FO_ANISOTROPIC:
        case FO_LINEAR: return GL_LINEAR_MIPMAP_LINEAR;
        case FO_POINT: return GL_LINEAR_MIPMAP_NEAREST;
        case FO_NONE: return GL_LINEAR;
        }
        break;
    case FO_POINT:
    case FO_NONE:
        switch (mMipFilter)
        {
        case FO_ANISOTROPIC:
        case FO_LINEAR: return GL_NEAREST_MIPMAP_LINEAR;
        case FO_POINT: return GL_NEAREST_MIPMAP_NEAREST;
        case FO_NONE: return GL_NEAREST;
        }
        break;
    }
    return 0;
}

// mMinFilter and mMipFilter are one pair for all units. Setting either combines it with the last
// value of the other, so set both for a unit, one after the other, to get the intended pair.
void GLRenderSystem::_setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions fo)
{
    if (!activateGLTextureUnit(unit))
        return;
    const GLenum target = unit < static_cast<size_t>(kMaxTextureUnits) ? mTextureTypes[unit] : 0;
    switch (ftype)
    {
    case FT_MIN:
        mMinFilter = fo;
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(getCombinedMinMipFilter()));
        break;
    // Magnification never uses mipmaps, so there is nothing to remember or combine.
    case FT_MAG:
        switch (fo)
        {
        case FO_ANISOTROPIC:
        case FO_LINEAR: glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR); break;
        case FO_POINT:
        case FO_NONE: glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST); break;
        }
        break;
    case FT_MIP:
        mMipFilter = fo;
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(getCombinedMinMipFilter()));
        break;
    }
    activateGLTextureUnit(0);
}

// Queries the active unit, so the caller must already have selected it. A result of 0, which also
// remains if GL writes nothing, is reported as 1, meaning no anisotropy.
GLfloat GLRenderSystem::_getCurrentAnisotropy(size_t unit)
{
    GLfloat curAniso = 0;
    glGetTexParameterfv(mTextureTypes[unit], GL_TEXTURE_MAX_ANISOTROPY_EXT, &curAniso);
    return curAniso ? curAniso : 1;
}

void GLRenderSystem::_setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy)
{
    if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_ANISOTROPY))
        return;
    if (!activateGLTextureUnit(unit))
        return;
    GLfloat largest = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    GLfloat value = static_cast<GLfloat>(maxAnisotropy);
    // Clamps to the driver's limit: a request for 32 with a limit of 16 becomes 16. A limit of 0
    // means the query gave nothing, and 1 is used.
    if (value > largest)
        value = largest ? static_cast<GLfloat>(static_cast<unsigned int>(largest)) : 1.0f;
    // The query costs less than a state change the driver may validate again.
    if (_getCurrentAnisotropy(unit) != value)
        glTexParameterf(mTextureTypes[unit], GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
    activateGLTextureUnit(0);
}

// Wrap modes belong to the bound texture object rather than the unit, so they go with the texture
// if it is bound elsewhere.
void GLRenderSystem::_setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw)
{
    if (!activateGLTextureUnit(unit))
        return;
    const GLenum target = mTextureTypes[unit];
    glTexParameteri(target, GL_TEXTURE_WRAP_S, getTextureAddressingMode(uvw.u));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, getTextureAddressingMode(uvw.v));
    glTexParameteri(target, GL_TEXTURE_WRAP_R, getTextureAddressingMode(uvw.w));
    activateGLTextureUnit(0);
}

void GLRenderSystem::_setTextureBorderColour(size_t unit, const ColourValue& colour)
{
    if (!activateGLTextureUnit(unit))
        return;
    glTexParameterfv(mTextureTypes[unit], GL_TEXTURE_BORDER_COLOR, colour.ptr());
    activateGLTextureUnit(0);
}

// The bias is texture environment state and stays with the unit when another texture is bound,
// which is why no target from mTextureTypes is needed.
void GLRenderSystem::_setTextureMipmapBias(size_t unit, float bias)
{
    if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_MIPMAP_LOD_BIAS))
        return;
    if (!activateGLTextureUnit(unit))
        return;
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
    activateGLTextureUnit(0);
}

// Replaces the unit's texture matrix. Call it after _setTextureCoordCalculation for the same unit,
// and before that method runs for another one, as the automatic matrix is shared.
void GLRenderSystem::_setTextureMatrix(size_t unit, const Matrix4& xform)
{
    if (unit >= mFixedFunctionTextureUnits)
        return;
    if (!activateGLTextureUnit(unit))
        return;
    GLfloat mat[16];
    makeGLMatrix(mat, xform);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(mat);
    // Generated coordinates go through the automatic matrix first, then the unit's own.
    if (mUseAutoTextureMatrix)
        glMultMatrixf(mAutoTextureMatrix);
    // Modelview is put back as the current matrix mode, so later matrix calls do not land on the
    // texture matrix.
    glMatrixMode(GL_MODELVIEW);
    activateGLTextureUnit(0);
}

}
