/*
 * Defines what a concrete window adds to a render target: creating, destroying, moving and
 * resizing it, and telling whether it is closed. The constructor takes no arguments, so the name
 * and size are handed over through create.
 */
#ifndef VESK_RENDER_WINDOW_H
#define VESK_RENDER_WINDOW_H

#include "VeskRenderTarget.h"

namespace Vesk {

class _VeskExport RenderWindow : public RenderTarget
{
public:
    RenderWindow();

    virtual void create(const String& name, unsigned int width, unsigned int height,
                        bool fullScreen, const NameValuePairList* miscParams) = 0;
    /* The default ignores the request and leaves mIsFullScreen alone; a window that can switch
       modes overrides it. */
    virtual void setFullscreen(bool fullScreen, unsigned int width, unsigned int height)
    {
        (void)fullScreen; (void)width; (void)height;
    }
    virtual void destroy() = 0;
    virtual void resize(unsigned int width, unsigned int height) = 0;
    virtual void windowMovedOrResized() {}
    virtual void reposition(int left, int top) = 0;
    virtual bool isVisible() const { return true; }
    /* Ignored by default, and isVisible keeps answering true, so override the two together. */
    virtual void setVisible(bool visible) { (void)visible; }
    virtual bool isClosed() const = 0;
    virtual bool isPrimary() const override { return mIsPrimary; }
    virtual bool isFullScreen() const { return mIsFullScreen; }
    void getMetrics(unsigned int& width, unsigned int& height, unsigned int& colourDepth, int& left,
                    int& top) const;
    bool requiresTextureFlipping() const override { return false; }
    PixelFormat suggestPixelFormat() const override { return PF_BYTE_RGB; }
    /* One-way: this class has no call that clears the flag. */
    void _setPrimary() { mIsPrimary = true; }

protected:
    bool mIsFullScreen;
    bool mIsPrimary;
    int mLeft;
    int mTop;
};

}

#endif
