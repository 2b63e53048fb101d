#ifndef VESK_TEXTURE_MANAGER_H
#define VESK_TEXTURE_MANAGER_H

#include "VeskMemoryAllocator.h"
#include "VeskSingleton.h"

namespace Vesk {

/// Creates and holds textures; a render system provides the concrete manager.
class _VeskExport TextureManager : public Singleton<TextureManager>, public AllocatedObject
{
public:
    TextureManager();
    virtual ~TextureManager();

    static TextureManager& getSingleton();
    static TextureManager* getSingletonPtr();
};

}

#endif
