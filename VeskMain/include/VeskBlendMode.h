/*
 * Plain value types that describe one texture unit: the blend of a stage's two sources, the
 * addressing on each axis, the filter slots and the way coordinates are made. LayerBlendModeEx
 * ties the blend enums together for a single channel, so colour and alpha blends take one
 * description each. Nothing here checks that a combination makes sense.
 */
#ifndef VESK_BLEND_MODE_H
#define VESK_BLEND_MODE_H

#include "VeskColourValue.h"

namespace Vesk {

/// Texture stage blending: which channel a description applies to.
enum LayerBlendType : int
{
    LBT_COLOUR = 0,
    LBT_ALPHA = 1
};

/// How a texture stage combines its two sources.
enum LayerBlendOperationEx : int
{
    LBX_SOURCE1 = 0,
    LBX_SOURCE2 = 1,
    LBX_MODULATE = 2,
    LBX_MODULATE_X2 = 3,
    LBX_MODULATE_X4 = 4,
    LBX_ADD = 5,
    LBX_ADD_SIGNED = 6,
    LBX_ADD_SMOOTH = 7,
    LBX_SUBTRACT = 8,
    LBX_BLEND_DIFFUSE_ALPHA = 9,
    LBX_BLEND_TEXTURE_ALPHA = 10,
    LBX_BLEND_CURRENT_ALPHA = 11,
    LBX_BLEND_MANUAL = 12,
    LBX_DOTPRODUCT = 13,
    LBX_BLEND_DIFFUSE_COLOUR = 14
};

enum LayerBlendSource : int
{
    LBS_CURRENT = 0,
    LBS_TEXTURE = 1,
    LBS_DIFFUSE = 2,
    LBS_SPECULAR = 3,
    LBS_MANUAL = 4
};

/// One texture stage's blend of its colour or alpha channel.
struct LayerBlendModeEx
{
    LayerBlendType blendType;
    LayerBlendOperationEx operation;
    LayerBlendSource source1;
    LayerBlendSource source2;
    ColourValue colourArg1;
    ColourValue colourArg2;
    Real alphaArg1;
    Real alphaArg2;
    Real factor;

    // The default multiplies texture by current on the colour channel: 0.5 and 0.5 give 0.25. An
    // alpha blend must set blendType itself.
    LayerBlendModeEx()
        : blendType(LBT_COLOUR), operation(LBX_MODULATE), source1(LBS_TEXTURE), source2(LBS_CURRENT),
          colourArg1(ColourValue::White), colourArg2(ColourValue::White), alphaArg1(1), alphaArg2(1), factor(0)
    {
    }
};

enum TextureAddressingMode : int
{
    TAM_WRAP = 0,
    TAM_MIRROR = 1,
    TAM_CLAMP = 2,
    TAM_BORDER = 3
};

struct UVWAddressingMode
{
    // No constructor sets these: empty braces give TAM_WRAP on all three axes, a bare local leaves
    // them indeterminate.
    TextureAddressingMode u, v, w;
};

enum FilterType : int
{
    FT_MIN = 0,
    FT_MAG = 1,
    FT_MIP = 2
};

/// How texture coordinates are made for a unit.
enum TexCoordCalcMethod : int
{
    TEXCALC_NONE = 0,
    TEXCALC_ENVIRONMENT_MAP = 1,
    TEXCALC_ENVIRONMENT_MAP_PLANAR = 2,
    TEXCALC_ENVIRONMENT_MAP_REFLECTION = 3,
    TEXCALC_ENVIRONMENT_MAP_NORMAL = 4,
    TEXCALC_PROJECTIVE_TEXTURE = 5
};

}

#endif
