#ifndef VESK_GL_TEXTURE_H
#define VESK_GL_TEXTURE_H

#include "core/VeskGLPrerequisites.h"
#include "VeskTexture.h"

#include <memory>

namespace Vesk {

/// A texture backed by one GL texture object, with a pixel buffer per face and level.
class GLTexture : public Texture
{
public:
    GLTexture(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
              bool isManual, ManualResourceLoader* loader, GLSupport& support, GLStateCache& stateCache);
    ~GLTexture() override;

    /// Creates the GL texture of a render-target texture.
    void createRenderTexture();
    /// Raises "Face index out of range" / "Mipmap index out of range" for a bad face or level.
    HardwarePixelBufferSharedPtr getBuffer(size_t face = 0, size_t mipmap = 0) override;
    /// "GLID": the GL texture name, as a GLuint.
    void getCustomAttribute(const String& name, void* pData) override;

    /// The GL target of the texture type; 0 for an unknown type.
    GLenum getGLTextureTarget() const;
    GLuint getGLTextureName() const { return mTextureName; }

protected:
    void prepareImpl() override;
    void unprepareImpl() override;
    void loadImpl() override;
    void createInternalResourcesImpl() override;
    void freeInternalResourcesImpl() override;

    /// One pixel buffer per face and level, face-major.
    void _createSurfaceList();

    typedef std::vector<Image> ImageList;
    std::shared_ptr<ImageList> mPreparedImages;
    GLuint mTextureName;
    GLSupport& mGLSupport;
    GLStateCache& mStateCache;
    std::vector<HardwarePixelBufferSharedPtr> mSurfaces;
};

}

#endif
