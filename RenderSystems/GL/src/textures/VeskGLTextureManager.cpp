#include "textures/VeskGLTextureManager.h"

#include "rtt/VeskGLRenderTexture.h"
#include "textures/VeskGLTexture.h"
#include "state/VeskGLStateCache.h"
#include "VeskRenderSystem.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskStringUtil.h"

namespace Vesk {

GLTextureManager::GLTextureManager(GLSupport& support, GLStateCache& stateCache)
    : mGLSupport(support), mStateCache(stateCache), mWarningTextureName(0)
{
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
    createWarningTexture();
}

GLTextureManager::~GLTextureManager()
{
    ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
    // The textures are unloaded while this manager (and its GL use) is still whole.
    removeAll();
    mStateCache.deleteTexture(mWarningTextureName);
}

Resource* GLTextureManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                       bool isManual, ManualResourceLoader* loader, const NameValuePairList*)
{
    return new GLTexture(this, name, handle, group, isManual, loader, mGLSupport, mStateCache);
}

void GLTextureManager::createWarningTexture()
{
    // Diagonal yellow and black stripes, four pixels wide, as 0x00RRGGBB words.
    const size_t width = 8, height = 8;
    std::vector<uint32> data(width * height);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            data[y * width + x] = ((x + y) % 8 < 4) ? 0x000000u : 0xFFFF00u;

    glGenTextures(1, &mWarningTextureName);
    mStateCache.bindTextureOnActiveUnit(GL_TEXTURE_2D, mWarningTextureName);
    if (GLEW_VERSION_1_2)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &data[0]);
    }
    else
    {
        // Without packed types the words go in as bytes, which on a little-endian machine
        // lie in memory as B, G, R, X: GL 1.1 has only RGBA byte order, so reorder them.
        std::vector<unsigned char> rgba(width * height * 4);
        for (size_t i = 0; i < data.size(); ++i)
        {
            rgba[i * 4 + 0] = static_cast<unsigned char>(data[i] >> 16);
            rgba[i * 4 + 1] = static_cast<unsigned char>(data[i] >> 8);
            rgba[i * 4 + 2] = static_cast<unsigned char>(data[i]);
            rgba[i * 4 + 3] = 0xFF;
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, &rgba[0]);
    }
}

PixelFormat GLTextureManager::getNativeFormat(TextureType, PixelFormat format, int usage)
{
    const RenderSystem* rs = Root::getSingleton().getRenderSystem();
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : 0;
    if (PixelUtil::isCompressed(format) && !(caps && caps->hasCapability(CAP_TEXTURE_COMPRESSION_DXT)))
        return PF_A8R8G8B8;
    if (PixelUtil::isFloatingPoint(format) && !(caps && caps->hasCapability(CAP_TEXTURE_FLOAT)))
        return PF_A8R8G8B8;
    // Render targets take what the render-to-texture strategy can draw into.
    if (usage & TU_RENDERTARGET)
        if (GLRTTManager* rtt = GLRTTManager::getSingletonPtr())
            return rtt->getSupportedAlternative(format);
    return format;
}

bool GLTextureManager::rendererFiltersFloat(const String& renderer, PixelComponentType type)
{
    // Each list ends with an empty pattern; both are built once.
    static const char* const float16[] = {"*GeForce*8800*", "*GeForce*7950*", "*GeForce*7900*", "*GeForce*7800*",
                                          "*GeForce*7600*", "*GeForce*7500*", "*GeForce*7300*", "*GeForce*6800*",
                                          "*GeForce*6700*", "*GeForce*6600*", "*GeForce*6500*", ""};
    static const char* const float32[] = {"*GeForce*8800*", ""};
    const char* const* list = 0;
    if (type == PCT_FLOAT16)
        list = float16;
    else if (type == PCT_FLOAT32)
        list = float32;
    else
        return false;
    for (; **list; ++list)
        if (StringUtil::match(renderer, *list, true))
            return true;
    return false;
}

bool GLTextureManager::isHardwareFilteringSupported(TextureType ttype, PixelFormat format, int usage,
                                                    bool preciseFormatOnly)
{
    if (format == PF_UNKNOWN)
        return false;
    PixelFormat native = getNativeFormat(ttype, format, usage);
    if (preciseFormatOnly && native != format)
        return false;
    if (!PixelUtil::isFloatingPoint(native))
        return true;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // No renderer string (no current context): nothing to say it filters floats.
    if (!renderer)
        return false;
    return rendererFiltersFloat(renderer, PixelUtil::getComponentType(native));
}

}
