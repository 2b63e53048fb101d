#include "VeskGLWindow.h"

#include "VeskStringConverter.h"

namespace Vesk {

GLWindow::GLWindow()
    : mExternalWindow(false), mExternalGLControl(false), mExternalGLContext(false), mClosed(false),
      mDisplayFrequency(0)
{
    mActive = false;
    mIsFullScreen = false;
}

GLWindow::CreationParams GLWindow::beginCreate(const String& name, bool fullScreen, unsigned int desktopDepth,
                                               const NameValuePairList* miscParams,
                                               unsigned long long (*parseHandle)(const String&))
{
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
        p.externalWindow = parseHandle(*v);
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
        p.externalContext = parseHandle(*v);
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
        p.parentWindow = parseHandle(*v);
    if (const String* v = GLWindowParams::find(miscParams, "monitorIndex"))
    {
        p.monitorIndexGiven = true;
        p.monitorIndex = StringConverter::parseInt(*v, -1);
    }
    return p;
}

}
