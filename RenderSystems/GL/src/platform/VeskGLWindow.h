#ifndef VESK_GL_WINDOW_H
#define VESK_GL_WINDOW_H

#include "platform/VeskGLWindowParams.h"
#include "VeskRenderWindow.h"

namespace Vesk {

class GLContext;

/** What every platform's window keeps and does alike. Creating, destroying and
    switching in and out of full screen run the same steps everywhere; the platform
    supplies each step (the hooks below), so the order, the checks and the state a
    window ends in are written once. */
class GLWindow : public RenderWindow
{
public:
    /** Reads the parameters, checks the size, opens (or adopts) the native window with
        its pixel format, then makes the GL context. A failure leaves no window behind. */
    void create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                const NameValuePairList* miscParams) override;
    /// Releases the context, then the native window (an adopted one is only let go).
    void destroy() override;
    /** Only a full-screen window leaves full screen; a windowed one (a child, a border-less
        one) keeps its style and place and takes the new size. */
    void setFullscreen(bool fullScreen, unsigned int width, unsigned int height) override;
    void resize(unsigned int width, unsigned int height) override;
    bool isActive() const override { return mIsFullScreen ? isVisible() : mActive && isVisible(); }
    bool isClosed() const override { return mClosed; }
    /// "GLCONTEXT"; the platform answers its own names.
    void getCustomAttribute(const String& name, void* data) override;
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FB_AUTO) override;

    /// The largest window that can be made, side by side; a GL bound of 0 is not known yet.
    struct SizeLimits
    {
        /// What the window system holds on either side.
        unsigned int platformSide;
        /// GL_MAX_VIEWPORT_DIMS, known once a window has brought GL up.
        unsigned int glWidth;
        unsigned int glHeight;
    };
    /// Why a window of this size cannot be made: the refusal's text, empty when it can.
    static String sizeRefusal(unsigned int width, unsigned int height, const SizeLimits& limits);

protected:
    /// `className` names the platform's class in exception sources ("X11Window");
    /// `parseHandle` reads a window or context handle given as a number, at the platform's width;
    /// `platformSide` is the largest side the window system holds.
    GLWindow(const char* className, unsigned long long (*parseHandle)(const String&), unsigned int platformSide);

    /// The parameters every platform reads, handles still as numbers.
    struct CreationParams : GLWindowParams
    {
        unsigned long long externalWindow = 0;
        unsigned long long externalContext = 0;
        unsigned long long parentWindow = 0;
        bool monitorIndexGiven = false;
        int monitorIndex = -1;
    };

    // The platform's steps.
    virtual bool hasNativeWindow() const = 0;
    virtual unsigned int desktopColourDepth() const = 0;
    /** Adopts the external window or creates one (placement, style, pixel format) of the
        size asked; `mWidth`, `mHeight`, `mLeft`, `mTop` are the window's afterwards. */
    virtual void openWindow(const CreationParams& params, unsigned int width, unsigned int height,
                            const NameValuePairList* miscParams) = 0;
    /** Makes the window's GL context (or takes the external one), sharing objects with the
        context current now, which stays current; sets `mContext`. */
    virtual void createContext(const CreationParams& params) = 0;
    /** Hands the window's own GL context (never an external one) over, not current, as a
        context object of no drawable that deletes it when released; the window has none
        after. Null when it has none. */
    virtual GLContext* detachGLContext() = 0;
    /// Destroys the native window or lets an adopted one go; the window has no handle after.
    virtual void closeWindow() = 0;
    virtual void enterFullScreen(unsigned int width, unsigned int height) = 0;
    virtual void leaveFullScreen(unsigned int width, unsigned int height) = 0;
    /// Puts back the display mode full screen changed (nothing when it changed none).
    virtual void restoreDisplayMode() = 0;
    virtual void resizeWindow(unsigned int width, unsigned int height) = 0;

    /// For `createContext`, with the new context current: the samples the pixel format really has.
    void readSampleCount();
    /// The class name + "::" + `method`.
    String source(const char* method) const;

    const char* const mClassName;
    unsigned long long (*const mParseHandle)(const String&);
    const unsigned int mPlatformSide;

    bool mExternalWindow;
    bool mExternalGLControl;
    bool mExternalGLContext;
    bool mClosed;
    unsigned int mDisplayFrequency;
    /// The window's context, made by `createContext`; its deletion unregisters it.
    GLContext* mContext;

private:
    /** Resets the state every window starts from (not closed, name, full screen, depth
        buffered, colour depth from the desktop's) and reads the shared parameters. */
    CreationParams beginCreate(const String& name, bool fullScreen, const NameValuePairList* miscParams);
    void checkSize(unsigned int width, unsigned int height, const char* method) const;
};

}

#endif
