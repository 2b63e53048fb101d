/*
 * Sets up each texture unit for drawing: what is bound, how coordinates are generated and
 * transformed, how layers combine, and how texels are filtered and wrapped. _setTexture records a
 * unit's target in mTextureTypes; the filter, anisotropy, addressing and border setters aim at
 * that target, so they belong after it and do nothing while it is 0. _setTextureCoordCalculation
 * may leave a matrix in mAutoTextureMatrix, which _setTextureMatrix then picks up. Nearly all GL
 * state goes through mStateCache, and a setter that has sent state finishes with unit 0 active.
 */
#include "core/VeskGLRenderSystem.h"

#include "VeskFrustum.h"
#include "core/VeskGLEnumMapping.h"
#include "state/VeskGLStateCache.h"
#include "textures/VeskGLTexture.h"
#include "textures/VeskGLTextureManager.h"

namespace Vesk {

// A null texture on an enabled unit is not an error: the unit then shows the texture manager's
// warning texture as a GL_TEXTURE_2D.
void GLRenderSystem::_setTexture(size_t unit, bool enabled, const TexturePtr& texture)
{
    if (!canSelectTextureUnit(unit))
        return;
    const GLenum lastTextureType = mTextureTypes[unit];
    GLStateCache& cache = *mStateCache;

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
            // Fixed-function GL samples the highest-ranking enabled target of a unit, cube map
            // before 3D before 2D. If a unit goes from a cube map to a 2D texture, a cube map
            // target left enabled would hide the new texture. A last type of 0 means there is no
            // earlier target to switch off.
            if (lastTextureType != mTextureTypes[unit] && lastTextureType != 0)
                cache.setTextureTargetEnabled(unit, lastTextureType, false);
            cache.setTextureTargetEnabled(unit, mTextureTypes[unit], true);
        }

        cache.bindTexture(unit, mTextureTypes[unit],
                          tex ? tex->getGLTextureName()
                              : static_cast<GLTextureManager*>(mTextureManager)->getWarningTextureName());
    }
    else
    {
        if (unit < mFixedFunctionTextureUnits)
        {
            if (lastTextureType != 0)
                cache.setTextureTargetEnabled(unit, lastTextureType, false);
            // Undoes the GL_COMBINE mode that _setTextureBlendMode leaves on a unit.
            cache.texEnvi(unit, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        cache.bindTexture(unit, GL_TEXTURE_2D, 0);
    }
    activateGLTextureUnit(0);
}

// Only the table changes here and no GL call is made; a unit past its end is ignored without an
// error.
void GLRenderSystem::_setTextureCoordSet(size_t unit, size_t index)
{
    if (unit < static_cast<size_t>(kMaxTextureUnits))
        mTextureCoordIndex[unit] = static_cast<uint32>(index);
}

// Sets a unit's coordinate generation and, for some methods, a matrix that corrects the generated
// coordinates. That matrix and its flag are shared by the units, so _setTextureMatrix for this
// unit must run before another unit's calculation replaces them.
void GLRenderSystem::_setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum)
{
    if (unit >= mFixedFunctionTextureUnits)
        return;
    // Cleared first, so that a matrix made for the previous unit is not applied to this one; the
    // cases that need a matrix set the flag again.
    mUseAutoTextureMatrix = false;
    if (!canSelectTextureUnit(unit))
        return;
    GLStateCache& cache = *mStateCache;
    // Generation on S, T, R, Q, and the mode of those that generate.
    auto generate = [&](bool s, bool t, bool r, bool q, GLint mode) {
        const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        const bool on[4] = {s, t, r, q};
        for (int i = 0; i < 4; ++i)
            if (on[i])
                cache.texGenMode(unit, coords[i], mode);
        // All four are sent, also those that are off: a unit going from projective to sphere
        // mapping must lose its R and Q generation.
        for (int i = 0; i < 4; ++i)
            cache.setTexGenEnabled(unit, coords[i], on[i]);
    };

    GLfloat M[16];
    switch (m)
    {
    case TEXCALC_NONE:
        generate(false, false, false, false, 0);
        break;
    case TEXCALC_ENVIRONMENT_MAP:
        generate(true, true, false, false, GL_SPHERE_MAP);
        // Sphere maps are stored upside down relative to GL's t.
        mUseAutoTextureMatrix = true;
        std::fill(mAutoTextureMatrix, mAutoTextureMatrix + 16, 0.0f);
        mAutoTextureMatrix[0] = mAutoTextureMatrix[10] = mAutoTextureMatrix[15] = 1.0f;
        // Only t changes sign: a generated (0.25, 0.75) becomes (0.25, -0.75), which under repeat
        // wrapping samples at t = 0.25.
        mAutoTextureMatrix[5] = -1.0f;
        break;
    case TEXCALC_ENVIRONMENT_MAP_PLANAR:
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
        generate(true, true, true, false, GL_REFLECTION_MAP);
        // Both methods generate the same vectors; the planar one uses them as they are, without an
        // automatic matrix.
        if (m == TEXCALC_ENVIRONMENT_MAP_REFLECTION)
        {
            // Reflection vectors come out in eye space: rotate them back into the world,
            // with z reversed for the cube map's left-handed faces.
            mUseAutoTextureMatrix = true;
            const Matrix4& v = mViewMatrix;
            // GL stores matrices by column, so each row of v's 3x3 part fills a column of M. That
            // makes M the transpose, which for a rotation is the inverse. M[2], M[6] and M[10]
            // together form the row that yields z, hence the three minus signs. The translation
            // stays 0 because a direction has no position.
            M[0] = v[0][0]; M[1] = v[0][1]; M[2] = -v[0][2];
            M[4] = v[1][0]; M[5] = v[1][1]; M[6] = -v[1][2];
            M[8] = v[2][0]; M[9] = v[2][1]; M[10] = -v[2][2];
            M[3] = M[7] = M[11] = M[12] = M[13] = M[14] = 0.0f;
            M[15] = 1.0f;
            std::copy(M, M + 16, mAutoTextureMatrix);
        }
        break;
    case TEXCALC_ENVIRONMENT_MAP_NORMAL:
        generate(true, true, true, false, GL_NORMAL_MAP);
        break;
    case TEXCALC_PROJECTIVE_TEXTURE:
    {
        static const GLfloat eyeS[] = {1, 0, 0, 0}, eyeT[] = {0, 1, 0, 0}, eyeR[] = {0, 0, 1, 0},
                             eyeQ[] = {0, 0, 0, 1};
        generate(true, true, true, true, GL_EYE_LINEAR);
        // Eye planes are taken through the model-view matrix current when they are set,
        // so the same four values are a different state each time: always sent.
        activateGLTextureUnit(unit);
        glTexGenfv(GL_S, GL_EYE_PLANE, eyeS);
        glTexGenfv(GL_T, GL_EYE_PLANE, eyeT);
        glTexGenfv(GL_R, GL_EYE_PLANE, eyeR);
        glTexGenfv(GL_Q, GL_EYE_PLANE, eyeQ);
        // Without a frustum the generation stays on, but no automatic matrix goes with it.
        if (frustum)
        {
            mUseAutoTextureMatrix = true;
            Matrix4 view = mTexProjRelative ? frustum->getViewMatrix(mTexProjRelativeOrigin)
                                            : frustum->getViewMatrix();
            // Read from right to left: object to world, world to the frustum's view, view to clip
            // space, clip space to image space. It can start from object space because GL
            // multiplies the eye planes by the inverse of the current model-view matrix, which
            // cancels that matrix when the object is drawn with the same one.
            Matrix4 projection =
                Matrix4::CLIPSPACE2DTOIMAGESPACE * frustum->getProjectionMatrix() * view * mWorldMatrix;
            makeGLMatrix(mAutoTextureMatrix, projection);
        }
        break;
    }
    // An unlisted method leaves the unit's generation as it was, with the automatic matrix off.
    default:
        break;
    }
    activateGLTextureUnit(0);
}

// Sets the colour or the alpha half of a unit's combiner, chosen by bm.blendType, so a layer that
// needs both takes two calls. Colour goes first: its manual colours are remembered, and the alpha
// call sends them again with its own alpha, since GL keeps a single RGBA constant per unit.
void GLRenderSystem::_setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm)
{
    if (unit >= mFixedFunctionTextureUnits || !mCurrentCapabilities ||
        !mCurrentCapabilities->hasCapability(CAP_BLENDING))
        return;

    ColourValue cv1, cv2;
    // Units past the last slot share it, which keeps the index inside the array.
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
        // A stored (1, 0.5, 0, 1) with an alphaArg1 of 0.25 gives (1, 0.5, 0, 0.25), so sending
        // the constant for alpha does not disturb the colour half's red, green and blue.
        cv1 = mManualBlendColours[slot][0];
        cv2 = mManualBlendColours[slot][1];
        cv1.a = bm.alphaArg1;
        cv2.a = bm.alphaArg2;
    }

    const GLint src1op = getBlendSource(bm.source1);
    const GLint src2op = getBlendSource(bm.source2);
    const GLint cmd = getCombineOperation(bm.operation, mCurrentCapabilities->hasCapability(CAP_DOT3));

    if (!canSelectTextureUnit(unit))
        return;
    GLStateCache& cache = *mStateCache;
    cache.texEnvi(unit, GL_TEXTURE_ENV_MODE, GL_COMBINE);

    const bool colour = bm.blendType == LBT_COLOUR;
    const GLenum combine = colour ? GL_COMBINE_RGB : GL_COMBINE_ALPHA;
    const GLenum source0 = colour ? GL_SOURCE0_RGB : GL_SOURCE0_ALPHA;
    const GLenum source1 = colour ? GL_SOURCE1_RGB : GL_SOURCE1_ALPHA;
    const GLenum source2 = colour ? GL_SOURCE2_RGB : GL_SOURCE2_ALPHA;
    cache.texEnvi(unit, combine, cmd);
    // GL_REPLACE passes its first argument through: "source 2" must put source 2 there.
    const bool secondFirst = bm.operation == LBX_SOURCE2;
    cache.texEnvi(unit, source0, secondFirst ? src2op : src1op);
    cache.texEnvi(unit, source1, secondFirst ? src1op : src2op);
    // The third argument is the weight of the interpolating operations. The constant is the
    // default; operations that take their weight from the diffuse colour, the texture or the
    // previous stage replace it below.
    cache.texEnvi(unit, source2, GL_CONSTANT);

    GLint interpolateSource = 0;
    switch (bm.operation)
    {
    case LBX_BLEND_DIFFUSE_ALPHA:
    case LBX_BLEND_DIFFUSE_COLOUR: interpolateSource = GL_PRIMARY_COLOR; break;
    case LBX_BLEND_TEXTURE_ALPHA: interpolateSource = GL_TEXTURE; break;
    case LBX_BLEND_CURRENT_ALPHA: interpolateSource = GL_PREVIOUS; break;
    case LBX_BLEND_MANUAL:
    {
        // The weight is read from the constant's alpha, so the factor goes into the fourth
        // component.
        GLfloat blendValue[4] = {0, 0, 0, bm.factor};
        cache.texEnvColour(unit, blendValue);
        break;
    }
    default: break;
    }
    if (interpolateSource)
    {
        cache.texEnvi(unit, GL_SOURCE2_RGB, interpolateSource);
        cache.texEnvi(unit, GL_SOURCE2_ALPHA, interpolateSource);
    }

    // A scale of 1 is sent as well, because the scale stays with the unit and an earlier 2 or 4
    // would go on brightening later layers.
    const GLfloat scale = bm.operation == LBX_MODULATE_X2 ? 2.0f : bm.operation == LBX_MODULATE_X4 ? 4.0f : 1.0f;
    cache.texEnvf(unit, colour ? GL_RGB_SCALE : GL_ALPHA_SCALE, scale);

    if (colour)
    {
        cache.texEnvi(unit, GL_OPERAND0_RGB, GL_SRC_COLOR);
        cache.texEnvi(unit, GL_OPERAND1_RGB, GL_SRC_COLOR);
        // The weight is a single alpha, except for LBX_BLEND_DIFFUSE_COLOUR, where red, green and
        // blue are each weighted by their own channel.
        cache.texEnvi(unit, GL_OPERAND2_RGB,
                  bm.operation == LBX_BLEND_DIFFUSE_COLOUR ? GL_SRC_COLOR : GL_SRC_ALPHA);
    }
    cache.texEnvi(unit, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    cache.texEnvi(unit, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    cache.texEnvi(unit, GL_OPERAND2_ALPHA, GL_SRC_ALPHA);

    // One constant colour per unit: with two manual sources the second wins.
    if (bm.source1 == LBS_MANUAL)
        cache.texEnvColour(unit, cv1.ptr());
    if (bm.source2 == LBS_MANUAL)
        cache.texEnvColour(unit, cv2.ptr());

    activateGLTextureUnit(0);
}

// GL has one minification setting for what are two options here. Linear min with point mip gives
// GL_LINEAR_MIPMAP_NEAREST, which blends texels inside the one nearest level; a mip option of
// FO_NONE picks a filter that reads the base level only. Anisotropic counts as linear, as its
// degree is a separate parameter.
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

void GLRenderSystem::setMinFilter(size_t unit, GLenum target)
{
    // An option outside the table combines to 0, which GL would refuse (keeping the old filter).
    if (const GLuint filter = getCombinedMinMipFilter())
        mStateCache->texParameteri(unit, target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
}

// mMinFilter and mMipFilter are not kept per unit. FT_MIN is sent together with the mip option set
// last, perhaps for another unit, and a following FT_MIP completes the pair, so a unit needs both
// calls to get a known filter.
void GLRenderSystem::_setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions fo)
{
    if (!canSelectTextureUnit(unit))
        return;
    // No texture type yet: nothing is bound whose filters could be set.
    const GLenum target = mTextureTypes[unit];
    if (!target)
        return;
    GLStateCache& cache = *mStateCache;
    switch (ftype)
    {
    case FT_MIN:
        mMinFilter = fo;
        setMinFilter(unit, target);
        break;
    case FT_MAG:
        switch (fo)
        {
        case FO_ANISOTROPIC:
        case FO_LINEAR: cache.texParameteri(unit, target, GL_TEXTURE_MAG_FILTER, GL_LINEAR); break;
        case FO_POINT:
        case FO_NONE: cache.texParameteri(unit, target, GL_TEXTURE_MAG_FILTER, GL_NEAREST); break;
        }
        break;
    case FT_MIP:
        mMipFilter = fo;
        setMinFilter(unit, target);
        break;
    }
    activateGLTextureUnit(0);
}

GLfloat GLRenderSystem::_getCurrentAnisotropy(size_t unit)
{
    // The per-unit tables end at kMaxTextureUnits whatever the capabilities claim.
    if (unit >= static_cast<size_t>(kMaxTextureUnits) || !mTextureTypes[unit])
        return 1;
    // Known from the last value sent to this texture, or asked of GL once.
    GLfloat curAniso = mStateCache->getTextureAnisotropy(unit, mTextureTypes[unit]);
    // A cached 0 is reported as 1, which is GL's value for no anisotropy.
    return curAniso ? curAniso : 1;
}

void GLRenderSystem::_setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy)
{
    if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_ANISOTROPY))
        return;
    if (!canSelectTextureUnit(unit) || !mTextureTypes[unit])
        return;
    // The driver's limit is constant: read once when GL came up.
    const GLfloat largest = mStateCache->getMaxAnisotropy();
    GLfloat value = static_cast<GLfloat>(maxAnisotropy);
    // A request for 16 with a limit of 8 becomes 8, and a limit of 0 gives 1. The cast drops any
    // fraction of the limit.
    if (value > largest)
        value = largest ? static_cast<GLfloat>(static_cast<unsigned int>(largest)) : 1.0f;
    // GL refuses anything below 1 (GL_INVALID_VALUE) and keeps the old value: 0 means "none".
    if (value < 1.0f)
        value = 1.0f;
    // A texture that already has this value is not sent it again.
    if (_getCurrentAnisotropy(unit) != value)
        mStateCache->texParameterf(unit, mTextureTypes[unit], GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
    activateGLTextureUnit(0);
}

// Wrap modes belong to the bound texture object rather than to the unit, so the same texture shown
// on another unit has them too.
void GLRenderSystem::_setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw)
{
    if (!canSelectTextureUnit(unit) || !mTextureTypes[unit])
        return;
    const GLenum target = mTextureTypes[unit];
    mStateCache->texParameteri(unit, target, GL_TEXTURE_WRAP_S, getTextureAddressingMode(uvw.u));
    mStateCache->texParameteri(unit, target, GL_TEXTURE_WRAP_T, getTextureAddressingMode(uvw.v));
    mStateCache->texParameteri(unit, target, GL_TEXTURE_WRAP_R, getTextureAddressingMode(uvw.w));
    activateGLTextureUnit(0);
}

void GLRenderSystem::_setTextureBorderColour(size_t unit, const ColourValue& colour)
{
    if (!canSelectTextureUnit(unit) || !mTextureTypes[unit])
        return;
    mStateCache->texBorderColour(unit, mTextureTypes[unit], colour.ptr());
    activateGLTextureUnit(0);
}

void GLRenderSystem::_setTextureMipmapBias(size_t unit, float bias)
{
    if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_MIPMAP_LOD_BIAS))
        return;
    // No texture type is needed here: the bias is handed over for the unit alone, without a
    // target.
    if (!canSelectTextureUnit(unit))
        return;
    mStateCache->textureLodBias(unit, bias);
    activateGLTextureUnit(0);
}

void GLRenderSystem::_setTextureMatrix(size_t unit, const Matrix4& xform)
{
    if (unit >= mFixedFunctionTextureUnits)
        return;
    if (!canSelectTextureUnit(unit))
        return;
    GLfloat mat[16];
    makeGLMatrix(mat, xform);
    // Generated coordinates go through the automatic matrix first, then the unit's own.
    mStateCache->textureMatrix(unit, mat, mUseAutoTextureMatrix ? mAutoTextureMatrix : 0);
    // Leaves the model-view stack current, so that a matrix sent later without a mode change does
    // not land on a texture stack.
    mStateCache->matrixMode(GL_MODELVIEW);
    activateGLTextureUnit(0);
}

}
