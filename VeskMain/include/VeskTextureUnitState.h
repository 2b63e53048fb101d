/*
 * Stores the settings of one texture unit as plain values. The setters only record what they are
 * given, without checking it or calling a render system, so they can be called in any order and
 * take effect only when other code reads the object through its getters. The getters that return
 * references give the stored member itself, so a later setter call changes what such a reference
 * shows.
 */
#ifndef VESK_TEXTURE_UNIT_STATE_H
#define VESK_TEXTURE_UNIT_STATE_H

#include "VeskBlendMode.h"
#include "VeskCommon.h"
#include "VeskMatrix4.h"
#include "VeskTexture.h"

namespace Vesk {

class Frustum;

/// Everything one texture unit does, so that an application sets a whole unit in one call.
class _VeskExport TextureUnitState : public AllocatedObject
{
public:
    TextureUnitState();

    void setTexture(const TexturePtr& tex) { mTexture = tex; }
    const TexturePtr& getTexture() const { return mTexture; }
    void setTextureCoordSet(size_t set) { mCoordSet = set; }
    size_t getTextureCoordSet() const { return mCoordSet; }
    /// Generated coordinates; the frustum serves projective texturing.
    void setCoordCalculation(TexCoordCalcMethod method, const Frustum* projector = 0)
    {
        mCalc = method;
        // Replaced on every call, so choosing a method without a projector drops the frustum set
        // earlier.
        mProjector = projector;
    }
    TexCoordCalcMethod getCoordCalculation() const { return mCalc; }
    const Frustum* getProjector() const { return mProjector; }
    void setColourOperation(const LayerBlendModeEx& bm) { mColourBlend = bm; }
    void setAlphaOperation(const LayerBlendModeEx& bm) { mAlphaBlend = bm; }
    const LayerBlendModeEx& getColourBlendMode() const { return mColourBlend; }
    const LayerBlendModeEx& getAlphaBlendMode() const { return mAlphaBlend; }
    void setFiltering(FilterOptions minFilter, FilterOptions magFilter, FilterOptions mipFilter)
    {
        mMin = minFilter;
        mMag = magFilter;
        mMip = mipFilter;
    }
    // Only FT_MIN and FT_MAG are tested; any other value gives the mip filter.
    FilterOptions getFiltering(FilterType ft) const { return ft == FT_MIN ? mMin : ft == FT_MAG ? mMag : mMip; }
    void setTextureAnisotropy(unsigned int maxAniso) { mMaxAniso = maxAniso; }
    unsigned int getTextureAnisotropy() const { return mMaxAniso; }
    void setTextureAddressingMode(const UVWAddressingMode& uvw) { mAddressing = uvw; }
    const UVWAddressingMode& getTextureAddressingMode() const { return mAddressing; }
    void setTextureBorderColour(const ColourValue& c) { mBorder = c; }
    const ColourValue& getTextureBorderColour() const { return mBorder; }
    void setTextureMipmapBias(float bias) { mMipBias = bias; }
    float getTextureMipmapBias() const { return mMipBias; }
    void setTextureTransform(const Matrix4& m) { mTransform = m; }
    const Matrix4& getTextureTransform() const { return mTransform; }

private:
    // Shares ownership, so the texture object stays alive while this state refers to it.
    TexturePtr mTexture;
    size_t mCoordSet;
    TexCoordCalcMethod mCalc;
    // Not owned: the frustum must outlive its use here, or be replaced through setCoordCalculation
    // first.
    const Frustum* mProjector;
    LayerBlendModeEx mColourBlend;
    LayerBlendModeEx mAlphaBlend;
    FilterOptions mMin, mMag, mMip;
    unsigned int mMaxAniso;
    UVWAddressingMode mAddressing;
    ColourValue mBorder;
    float mMipBias;
    Matrix4 mTransform;
};

}

#endif
