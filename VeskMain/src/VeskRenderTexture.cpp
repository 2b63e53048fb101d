#include "VeskRenderTexture.h"

namespace Vesk {

RenderTexture::~RenderTexture() {}

MultiRenderTarget::~MultiRenderTarget() {}

}
