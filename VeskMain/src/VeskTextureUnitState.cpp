/*
 * Gives a texture unit its defaults: wrap addressing on all three axes, linear minification and
 * magnification, point mip filtering, no coordinate calculation and no projector.
 */
#include "VeskTextureUnitState.h"

namespace Vesk {

TextureUnitState::TextureUnitState()
    : mCoordSet(0), mCalc(TEXCALC_NONE), mProjector(0), mMin(FO_LINEAR), mMag(FO_LINEAR), mMip(FO_POINT),
      mMaxAniso(1), mBorder(ColourValue::Black), mMipBias(0)
{
    mAddressing.u = mAddressing.v = mAddressing.w = TAM_WRAP;
    // Colour: texture times what came before; alpha likewise.
    mColourBlend.blendType = LBT_COLOUR;
    mAlphaBlend.blendType = LBT_ALPHA;
}

}
