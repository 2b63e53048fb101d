#ifndef VESK_GL_ENTRY_POINTS_H
#define VESK_GL_ENTRY_POINTS_H

#include "core/VeskGLPrerequisites.h"
#include "VeskRenderSystemCapabilities.h"

namespace Vesk {

/** Points the loader's entry points at the variant the capabilities chose, once at
    bring-up, before any manager is built on them. `renderToTextureMode` is the
    preferred mode from the options (0 for frame buffer objects). */
void chooseGLEntryPoints(const RenderSystemCapabilities& caps, int renderToTextureMode);

/** Points the loader's ARB shader-object entry points at the GL 2.0 core ones (the calls
    that take any object choose the shader or program variant by the object). */
void useCoreShaderObjectEntryPoints();
/// Points the loader's ARB buffer-object entry points at the GL 1.5 core ones.
void useCoreBufferObjectEntryPoints();
/// Points the loader's ARB occlusion-query entry points at the GL 1.5 core ones.
void useCoreOcclusionQueryEntryPoints();
/// Points the loader's EXT frame-buffer-object entry points at the core ones.
void useCoreFramebufferEntryPoints();
/// Points the loader's GL 3.0 transform-feedback entry points at the EXT ones.
void useEXTTransformFeedbackEntryPoints();
/// Points the loader's EXT blit and multisample render-buffer entry points at the core ones.
void useCoreFramebufferBlitEntryPoints();

}

#endif
