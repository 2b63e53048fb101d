#ifndef VESK_RENDER_TARGET_H
#define VESK_RENDER_TARGET_H

#include "VeskMemoryAllocator.h"
#include "VeskColourValue.h"
#include "VeskPixelFormat.h"

namespace Vesk {

class RenderTarget;

/// Told around a target's update; viewportRender is where an application draws.
class _VeskExport RenderTargetListener
{
public:
    virtual ~RenderTargetListener() {}
    virtual void preRenderTargetUpdate(RenderTarget*) {}
    virtual void postRenderTargetUpdate(RenderTarget*) {}
    /// Inside the frame of a viewport: viewport set, frame begun, buffers cleared.
    virtual void viewportRender(Viewport*) {}
};

/** The order in which the render system updates its targets each frame: lower first.
    Render textures come before windows, so a window shows this frame's pictures. */
enum RenderTargetPriority
{
    RTP_RENDER_TEXTURE = 2,
    RTP_DEFAULT = 4
};

/// Something the render system draws into: a window, a render texture, several targets at once.
class _VeskExport RenderTarget : public AllocatedObject
{
public:
    enum FrameBuffer
    {
        FB_FRONT = 0,
        FB_BACK = 1,
        FB_AUTO = 2
    };

    RenderTarget();
    virtual ~RenderTarget();

    const String& getName() const { return mName; }
    unsigned int getWidth() const { return mWidth; }
    unsigned int getHeight() const { return mHeight; }
    unsigned int getColourDepth() const { return mColourDepth; }
    bool isDepthBuffered() const { return mIsDepthBuffered; }
    unsigned int getFSAA() const { return mFSAA; }
    const String& getFSAAHint() const { return mFSAAHint; }
    bool isHardwareGammaEnabled() const { return mHwGamma; }

    /// Viewports in ascending z order; a z order already in use is an error.
    virtual Viewport* addViewport(int zOrder = 0, Real left = 0, Real top = 0, Real width = 1,
                                  Real height = 1);
    unsigned short getNumViewports() const { return static_cast<unsigned short>(mViewports.size()); }
    Viewport* getViewport(unsigned short index);
    void removeViewport(int zOrder);
    void removeAllViewports();
    /// Viewports showing this camera forget it.
    virtual void _notifyCameraRemoved(const Camera* camera);

    void addListener(RenderTargetListener* l);
    void removeListener(RenderTargetListener* l);

    /// Renders every viewport: select it, begin the frame, clear, let listeners draw, end.
    virtual void update(bool swapBuffers = true);
    virtual void swapBuffers(bool waitForVSync = true) { (void)waitForVSync; }

    virtual bool isActive() const { return mActive; }
    virtual void setActive(bool state) { mActive = state; }
    bool isAutoUpdated() const { return mAutoUpdate; }
    void setAutoUpdated(bool autoUpdate) { mAutoUpdate = autoUpdate; }
    virtual bool isPrimary() const { return false; }
    /// When the render system updates this target in a frame (RenderTargetPriority: lower first).
    unsigned char getPriority() const { return mPriority; }
    void setPriority(unsigned char priority) { mPriority = priority; }

    /// Platform objects by name ("GLCONTEXT", "WINDOW", ...); unknown names leave data untouched.
    virtual void getCustomAttribute(const String& name, void* data);
    /// Copies the box of the target's pixels into the memory of the box.
    virtual void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FB_AUTO) = 0;
    /// The format in which the target's pixels read back best.
    virtual PixelFormat suggestPixelFormat() const { return PF_BYTE_RGBA; }
    /// Reads the whole target back and writes it as an image file (PNG).
    void writeContentsToFile(const String& filename);
    /// True for targets whose rows GL keeps bottom-up relative to the engine's top-down.
    virtual bool requiresTextureFlipping() const = 0;

    unsigned int getFrameCount() const { return mFrameCount; }
    /// Starts the frame statistics again.
    virtual void resetStatistics() { mFrameCount = 0; }
    /// Lets the listeners draw into a viewport of this target (called inside its frame).
    void _fireViewportRender(Viewport* vp);

protected:
    String mName;
    unsigned int mWidth;
    unsigned int mHeight;
    unsigned int mColourDepth;
    bool mIsDepthBuffered;
    bool mActive;
    bool mAutoUpdate;
    bool mHwGamma;
    unsigned int mFSAA;
    String mFSAAHint;
    unsigned int mFrameCount;
    unsigned char mPriority;
    std::map<int, Viewport*> mViewports;
    std::vector<RenderTargetListener*> mListeners;
};

}

#endif
