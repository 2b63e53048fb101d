#ifndef VESK_DEMO_MEDIA_H
#define VESK_DEMO_MEDIA_H

// The demo makes all its pictures (and program files) itself, at start-up, so that it needs no files but its own.

#include "VeskPrerequisites.h"

#include <vector>

namespace VeskDemo {

/** Writes the demo's image files into dir (which must exist):
    - "bricks.png", "panels.png": 2D textures;
    - "lightmap.png": pools of coloured light along a wall, for a second texture unit;
    - "slide.png": the picture a projector throws onto the floor;
    - "floor.dds": DXT1 tiles with a full mip chain, each level tinted its own colour;
    - "sky_rt.png" ... "sky_bk.png": the six faces of an environment cube map;
    - "perpixel.vp", "perpixel.fp": the assembly programs of the per-pixel lighting scene. */
void writeMedia(const Vesk::String& dir);

/// RGBA bytes of a size x size x size volume: coloured shells around its centre.
std::vector<unsigned char> makeVolume(size_t size);

}

#endif
