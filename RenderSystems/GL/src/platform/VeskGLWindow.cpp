#include "platform/VeskGLWindow.h"

#include "VeskException.h"
#include "core/VeskGLErrors.h"
#include "core/VeskGLRenderSystem.h"
#include "platform/VeskGLContext.h"
#include "platform/VeskGLWindowReadback.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"
#include "VeskWindowEventUtilities.h"

#include <algorithm>

namespace Vesk {

namespace {

/// The GL render system the engine runs on, or null (no root, another render system).
GLRenderSystem* activeGLRenderSystem()
{
    Root* root = Root::getSingletonPtr();
    return root ? dynamic_cast<GLRenderSystem*>(root->getRenderSystem()) : 0;
}

String sizeText(unsigned int width, unsigned int height)
{
    return StringConverter::toString(width) + " x " + StringConverter::toString(height);
}

}

GLWindow::GLWindow(const char* className, unsigned long long (*parseHandle)(const String&), unsigned int platformSide)
    : mClassName(className), mParseHandle(parseHandle), mPlatformSide(platformSide), mExternalWindow(false), mExternalGLControl(false), mExternalGLContext(false), mClosed(false),
      mDisplayFrequency(0), mContext(0)
{
    mActive = false;
    mIsFullScreen = false;
}

String GLWindow::source(const char* method) const { return String(mClassName) + "::" + method; }

String GLWindow::sizeRefusal(unsigned int width, unsigned int height, const SizeLimits& limits)
{
    // Display servers refuse empty windows, and X11's refusal ends the process.
    if (width == 0 || height == 0)
        return "Window size must be at least 1 x 1, not " + sizeText(width, height);
    // Beyond the window system's sides the server makes another window than the one asked for
    // and reports none of it (X11 keeps the low 16 bits). Beyond GL_MAX_VIEWPORT_DIMS the
    // context cannot draw the whole window, and reading its far pixels back can take the
    // driver down (llvmpipe at 32768 x 32768).
    unsigned int maxWidth = limits.platformSide, maxHeight = limits.platformSide;
    if (limits.glWidth)
        maxWidth = std::min(maxWidth, limits.glWidth);
    if (limits.glHeight)
        maxHeight = std::min(maxHeight, limits.glHeight);
    if (width > maxWidth || height > maxHeight)
        return "Window size must be at most " + sizeText(maxWidth, maxHeight) + ", not " + sizeText(width, height);
    return String();
}

void GLWindow::checkSize(unsigned int width, unsigned int height, const char* method) const
{
    // The GL bound is known once the first window has brought GL up; that window is only
    // held to the window system's.
    SizeLimits limits = {mPlatformSide, 0, 0};
    if (const GLRenderSystem* rs = activeGLRenderSystem())
        rs->getMaxViewportDims(limits.glWidth, limits.glHeight);
    const String refusal = sizeRefusal(width, height, limits);
    if (!refusal.empty())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, refusal, source(method));
}

void GLWindow::create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                      const NameValuePairList* miscParams)
{
    if (hasNativeWindow())
        destroy();
    // An adopted window brings its own size; any other is checked before the server is asked.
    const String* external = GLWindowParams::find(miscParams, "externalWindowHandle");
    if (!external || !mParseHandle(*external))
        checkSize(width, height, "create");

    CreationParams params = beginCreate(name, fullScreen, miscParams);
    try
    {
        openWindow(params, width, height, miscParams);
        createContext(params);
    }
    catch (...)
    {
        destroy();
        mClosed = true;
        throw;
    }
    mActive = true;
}

GLWindow::CreationParams GLWindow::beginCreate(const String& name, bool fullScreen,
                                               const NameValuePairList* miscParams)
{
    const unsigned int desktopDepth = desktopColourDepth();
    mClosed = false;
    mName = name;
    mIsFullScreen = fullScreen;
    mDisplayFrequency = 0;
    mIsDepthBuffered = true;
    mColourDepth = fullScreen ? 32 : desktopDepth;

    CreationParams p;
    p.title = name;
    p.fsaa = mFSAA;
    p.fsaaHint = mFSAAHint;
    p.read(miscParams);
    mIsDepthBuffered = p.depthBuffer;
    mFSAAHint = p.fsaaHint;

    if (const String* v = GLWindowParams::find(miscParams, "externalWindowHandle"))
    {
        p.externalWindow = mParseHandle(*v);
        if (p.externalWindow)
        {
            mExternalWindow = true;
            mIsFullScreen = false;
        }
        if (const String* c = GLWindowParams::find(miscParams, "externalGLControl"))
            mExternalGLControl = StringConverter::parseBool(*c);
    }
    if (const String* v = GLWindowParams::find(miscParams, "externalGLContext"))
    {
        p.externalContext = mParseHandle(*v);
        if (p.externalContext)
            mExternalGLContext = true;
    }
    if (const String* v = GLWindowParams::find(miscParams, "displayFrequency"))
        mDisplayFrequency = StringConverter::parseUnsignedInt(*v);
    if (const String* v = GLWindowParams::find(miscParams, "colourDepth"))
    {
        mColourDepth = StringConverter::parseUnsignedInt(*v);
        if (!mIsFullScreen && desktopDepth < mColourDepth)
            mColourDepth = desktopDepth;
    }
    if (const String* v = GLWindowParams::find(miscParams, "parentWindowHandle"))
        p.parentWindow = mParseHandle(*v);
    if (const String* v = GLWindowParams::find(miscParams, "monitorIndex"))
    {
        p.monitorIndexGiven = true;
        p.monitorIndex = StringConverter::parseInt(*v, -1);
    }
    return p;
}

void GLWindow::readSampleCount()
{
    // The pixel format's sample count is a minimum the driver may exceed (FSAA 2 on a
    // driver with only 4-sample formats gets 4): report what was made. GL_SAMPLES: GL 1.3.
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    if (discardGLErrors())
        samples = 0;
    mFSAA = samples > 0 ? static_cast<unsigned int>(samples) : 0;
}

void GLWindow::destroy()
{
    if (!hasNativeWindow())
        return;
    // The context's destructor tells the render system to stop using it.
    delete mContext;
    mContext = 0;
    if (GLContext* own = mExternalGLContext ? 0 : detachGLContext())
    {
        // While GL is up the render system keeps the context until its shutdown has deleted
        // the objects it made (see GLRenderSystem::_retireContext).
        GLRenderSystem* rs = activeGLRenderSystem();
        if (rs && rs->isGLInitialised())
            rs->_retireContext(own);
        else
        {
            own->releaseContext();
            delete own;
        }
    }
    if (!mExternalWindow)
    {
        WindowEventUtilities::_removeRenderWindow(this);
        if (mIsFullScreen)
            restoreDisplayMode();
    }
    closeWindow();
    mActive = false;
    mClosed = true;
}

void GLWindow::setFullscreen(bool fullScreen, unsigned int width, unsigned int height)
{
    if (mIsFullScreen == fullScreen && mWidth == width && mHeight == height)
        return;
    if (!hasNativeWindow() || mExternalWindow)
        return;
    checkSize(width, height, "setFullscreen");
    if (!fullScreen && !mIsFullScreen)
    {
        resize(width, height);
        return;
    }
    mIsFullScreen = fullScreen;
    if (fullScreen)
        enterFullScreen(width, height);
    else
        leaveFullScreen(width, height);
}

void GLWindow::resize(unsigned int width, unsigned int height)
{
    if (!hasNativeWindow() || mIsFullScreen)
        return;
    checkSize(width, height, "resize");
    resizeWindow(width, height);
    windowMovedOrResized();
}

void GLWindow::getCustomAttribute(const String& name, void* data)
{
    if (name == "GLCONTEXT")
        *static_cast<GLContext**>(data) = mContext;
}

void GLWindow::copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer)
{
    readWindowContents(*this, dst, buffer, source("copyContentsToMemory").c_str());
}

}
