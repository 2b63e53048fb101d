#include "VeskTextureManager.h"

namespace Vesk {

template <> TextureManager* Singleton<TextureManager>::msSingleton = 0;
TextureManager& TextureManager::getSingleton() { assert(msSingleton); return *msSingleton; }
TextureManager* TextureManager::getSingletonPtr() { return msSingleton; }

TextureManager::TextureManager() {}
TextureManager::~TextureManager() {}

}
