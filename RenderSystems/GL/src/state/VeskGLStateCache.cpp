/*
 * Manages which record of GL state the setters compare against: one per context, made when first
 * selected, and a default record while no context is selected.
 */
#include "state/VeskGLStateCache.h"

#include <cstdlib>
#include <cstring>

namespace Vesk {

GLStateCache::GLStateCache()
    : mDefaultRecord(new GLStateRecord()), mRecord(mDefaultRecord.get()), mMaxAnisotropy(0), mPossibleArrays(0),
      mCheck(false), mCallsSent(0)
{
    const char* check = std::getenv("VESK_GL_STATE_CHECK");
    mCheck = check && std::strcmp(check, "1") == 0;
}

GLStateCache::~GLStateCache() {}

void GLStateCache::selectContext(const GLContext* context)
{
    if (!context)
    {
        mRecord = mDefaultRecord.get();
        return;
    }
    std::unique_ptr<GLStateRecord>& r = mRecords[context];
    if (!r)
        r.reset(new GLStateRecord());
    mRecord = r.get();
}

void GLStateCache::dropContext(const GLContext* context)
{
    auto it = mRecords.find(context);
    if (it == mRecords.end())
        return;
    // Falls back before the erase frees the record, or mRecord would dangle.
    if (mRecord == it->second.get())
        mRecord = mDefaultRecord.get();
    mRecords.erase(it);
}

void GLStateCache::forget()
{
    mRecord->reset();
    // Texture parameters are shared between contexts, so this forgets them for all, while the
    // other contexts' records stay known.
    mTextures.reset();
}

void GLStateCache::reset()
{
    mRecords.clear();
    mDefaultRecord->reset();
    mRecord = mDefaultRecord.get();
    mTextures.reset();
    mMaxAnisotropy = 0;
    // Zero makes possibleClientArrays ask the driver again at its next call.
    mPossibleArrays = 0;
}

void GLStateCache::forgetMatrixMode() { raster().matrixMode.known = false; }
void GLStateCache::forgetActiveTexture() { textures().activeTexture.known = false; }

}
