/*
 * Implements a surface that is drawn through viewports, and the window built on it. The target
 * owns its viewports, keyed by Z-order, while listeners are only referenced. An update calls the
 * listeners, draws each viewport, calls the listeners again and then swaps if asked, so the
 * post-update callbacks run before the swap.
 */
#include "VeskRenderTarget.h"

#include "VeskException.h"
#include "VeskRenderWindow.h"
#include "VeskStringConverter.h"
#include "VeskViewport.h"

#include <algorithm>
#include <cstdlib>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#   pragma GCC diagnostic push
#   pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#   pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#   pragma GCC diagnostic pop
#endif

namespace Vesk {

// Active and auto-updated from the start, so RenderSystem::_getUpdateOrder includes a new target
// as soon as it is attached.
RenderTarget::RenderTarget()
    : mWidth(0), mHeight(0), mColourDepth(0), mIsDepthBuffered(true), mActive(true), mAutoUpdate(true),
      mHwGamma(false), mFSAA(0), mFrameCount(0), mPriority(RTP_DEFAULT)
{
}

RenderTarget::~RenderTarget()
{
    removeAllViewports();
}

// Z-orders must be unique within a target, since they are the map's keys. The returned viewport
// remains owned by the target.
Viewport* RenderTarget::addViewport(int zOrder, Real left, Real top, Real width, Real height)
{
    if (mViewports.count(zOrder))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Can't create another viewport for " + mName + " with Z-Order " +
                        StringConverter::toString(zOrder) + " because a viewport exists with this Z-Order already.",
                    "RenderTarget::addViewport");
    Viewport* vp = new Viewport(this, left, top, width, height, zOrder);
    mViewports[zOrder] = vp;
    return vp;
}

// The index is a position in the map, not a Z-order: with viewports at 5 and 10, index 1 gives the
// one at 10.
Viewport* RenderTarget::getViewport(unsigned short index)
{
    if (index >= mViewports.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Index out of bounds", "RenderTarget::getViewport");
    auto it = mViewports.begin();
    std::advance(it, index);
    return it->second;
}

void RenderTarget::removeViewport(int zOrder)
{
    auto it = mViewports.find(zOrder);
    if (it == mViewports.end())
        return;
    delete it->second;
    mViewports.erase(it);
}

// Clears the camera from viewports that use it, so none keeps a pointer to a removed camera.
void RenderTarget::_notifyCameraRemoved(const Camera* camera)
{
    for (auto& kv : mViewports)
        if (kv.second->getCamera() == camera)
            kv.second->setCamera(0);
}

void RenderTarget::removeAllViewports()
{
    for (auto& kv : mViewports)
        delete kv.second;
    mViewports.clear();
}

void RenderTarget::addListener(RenderTargetListener* l)
{
    if (std::find(mListeners.begin(), mListeners.end(), l) == mListeners.end())
        mListeners.push_back(l);
}

void RenderTarget::removeListener(RenderTargetListener* l)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), l), mListeners.end());
}

void RenderTarget::update(bool swap)
{
    for (RenderTargetListener* l : mListeners)
        l->preRenderTargetUpdate(this);
    for (auto& kv : mViewports)
        kv.second->update();
    for (RenderTargetListener* l : mListeners)
        l->postRenderTargetUpdate(this);
    // Counts drawn frames, whether or not the swap happens in this call.
    ++mFrameCount;
    if (swap)
        swapBuffers();
}

void RenderTarget::_fireViewportRender(Viewport* vp)
{
    for (RenderTargetListener* l : mListeners)
        l->viewportRender(vp);
}

// The base has no attributes, so the caller's buffer is left as it was.
void RenderTarget::getCustomAttribute(const String&, void*) {}

void RenderTarget::writeContentsToFile(const String& filename)
{
    // Three bytes per pixel without padding, so a row of 640 pixels is 1920 bytes, the stride
    // passed to the PNG writer.
    PixelFormat pf = PF_BYTE_RGB;
    std::vector<unsigned char> data(PixelUtil::getMemorySize(mWidth, mHeight, 1, pf));
    // The box only points into the vector, so copyContentsToMemory fills data directly.
    PixelBox box(mWidth, mHeight, 1, pf, data.data());
    copyContentsToMemory(box);
    const int comp = static_cast<int>(PixelUtil::getNumElemBytes(pf));
    if (!stbi_write_png(filename.c_str(), static_cast<int>(mWidth), static_cast<int>(mHeight), comp,
                        data.data(), static_cast<int>(mWidth) * comp))
        VESK_EXCEPT(Exception::ERR_CANNOT_WRITE_TO_FILE, "Unable to write image file '" + filename + "'",
                    "RenderTarget::writeContentsToFile");
}

RenderWindow::RenderWindow() : mIsFullScreen(false), mIsPrimary(false), mLeft(0), mTop(0) {}

void RenderWindow::getMetrics(unsigned int& width, unsigned int& height, unsigned int& colourDepth,
                              int& left, int& top) const
{
    width = mWidth;
    height = mHeight;
    colourDepth = mColourDepth;
    left = mLeft;
    top = mTop;
}

}
