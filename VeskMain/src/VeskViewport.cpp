/*
 * Keeps a rectangle as fractions of its render target, together with the pixel rectangle worked
 * out from them, and draws it through the render system. The pixels are computed on construction,
 * by setDimensions() and by _updateDimensions(), which has to be called after the target changes
 * size.
 */
#include "VeskViewport.h"

#include "VeskCommon.h"
#include "VeskRenderSystem.h"
#include "VeskRenderTarget.h"
#include "VeskRoot.h"

#include <cmath>

namespace Vesk {

Viewport::Viewport(RenderTarget* target, Real left, Real top, Real width, Real height, int zOrder)
    : mTarget(target), mCamera(0), mRelLeft(left), mRelTop(top), mRelWidth(width), mRelHeight(height),
      mActLeft(0), mActTop(0), mActWidth(0), mActHeight(0), mZOrder(zOrder),
      mBackColour(ColourValue::Black), mClearEveryFrame(true), mClearBuffers(FBT_COLOUR | FBT_DEPTH),
      mUpdated(false)
{
    _updateDimensions();
}

Viewport::~Viewport()
{
    // The root may already be gone at shutdown; then there is no render system to notify.
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : 0;
    if (rs)
        rs->_notifyViewportDestroyed(this);
}

void Viewport::setDimensions(Real left, Real top, Real width, Real height)
{
    mRelLeft = left;
    mRelTop = top;
    mRelWidth = width;
    mRelHeight = height;
    _updateDimensions();
}

void Viewport::_updateDimensions()
{
    Real h = static_cast<Real>(mTarget->getHeight());
    Real w = static_cast<Real>(mTarget->getWidth());
    // Rounds to nearest instead of truncating: 0.25 of a 1023 pixel width is 255.75, which becomes
    // 256.
    mActLeft = static_cast<int>(std::lround(mRelLeft * w));
    mActTop = static_cast<int>(std::lround(mRelTop * h));
    mActWidth = static_cast<int>(std::lround(mRelWidth * w));
    mActHeight = static_cast<int>(std::lround(mRelHeight * h));
    mUpdated = true;
}

void Viewport::update()
{
    RenderSystem* rs = Root::getSingleton().getRenderSystem();
    if (!rs)
        return;
    // Comes before the clear and the drawing so that both apply to this viewport.
    rs->_setViewport(this);
    rs->_beginFrame();
    if (mClearEveryFrame)
        rs->clearFrameBuffer(mClearBuffers, mBackColour);
    mTarget->_fireViewportRender(this);
    rs->_endFrame();
}

}
