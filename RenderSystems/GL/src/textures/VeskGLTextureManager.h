#ifndef VESK_GL_TEXTURE_MANAGER_H
#define VESK_GL_TEXTURE_MANAGER_H

#include "core/VeskGLPrerequisites.h"
#include "VeskTextureManager.h"

namespace Vesk {

/// The texture manager of the GL render system; owns the warning texture. Its textures
/// bind and delete through the render system's state record.
class GLTextureManager : public TextureManager
{
public:
    GLTextureManager(GLSupport& support, GLStateCache& stateCache);
    ~GLTextureManager() override;

    /// The yellow-and-black texture bound where a unit is given none.
    GLuint getWarningTextureName() const { return mWarningTextureName; }

    PixelFormat getNativeFormat(TextureType ttype, PixelFormat format, int usage) override;
    bool isHardwareFilteringSupported(TextureType ttype, PixelFormat format, int usage,
                                      bool preciseFormatOnly = false) override;

    /// Whether a renderer string is in the float-filtering list of that component type.
    static bool rendererFiltersFloat(const String& renderer, PixelComponentType type);

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;
    void createWarningTexture();

    GLSupport& mGLSupport;
    GLStateCache& mStateCache;
    GLuint mWarningTextureName;
};

}

#endif
