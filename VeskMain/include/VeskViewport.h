#ifndef VESK_VIEWPORT_H
#define VESK_VIEWPORT_H

#include "VeskColourValue.h"
#include "VeskMemoryAllocator.h"

namespace Vesk {

/** A rectangle of a render target, given relative to the target's size, with
    its clear settings. */
class _VeskExport Viewport : public AllocatedObject
{
public:
    Viewport(RenderTarget* target, Real left, Real top, Real width, Real height, int zOrder);
    virtual ~Viewport();

    RenderTarget* getTarget() const { return mTarget; }
    /// The camera the viewport shows; null when it has none (or it was removed).
    void setCamera(Camera* camera) { mCamera = camera; }
    Camera* getCamera() const { return mCamera; }
    int getZOrder() const { return mZOrder; }
    Real getLeft() const { return mRelLeft; }
    Real getTop() const { return mRelTop; }
    Real getWidth() const { return mRelWidth; }
    Real getHeight() const { return mRelHeight; }
    int getActualLeft() const { return mActLeft; }
    int getActualTop() const { return mActTop; }
    int getActualWidth() const { return mActWidth; }
    int getActualHeight() const { return mActHeight; }
    void setDimensions(Real left, Real top, Real width, Real height);
    /// Recomputes the pixel rectangle from the target's size and marks the viewport updated.
    void _updateDimensions();
    bool _isUpdated() const { return mUpdated; }
    void _clearUpdatedFlag() { mUpdated = false; }

    void setBackgroundColour(const ColourValue& colour) { mBackColour = colour; }
    const ColourValue& getBackgroundColour() const { return mBackColour; }
    void setClearEveryFrame(bool clear, unsigned int buffers = 0x1 | 0x2)
    {
        mClearEveryFrame = clear;
        mClearBuffers = buffers;
    }
    bool getClearEveryFrame() const { return mClearEveryFrame; }
    unsigned int getClearBuffers() const { return mClearBuffers; }

    /// Selects the viewport, begins a frame, clears and lets the target's listeners draw.
    void update();

protected:
    RenderTarget* mTarget;
    Camera* mCamera;
    Real mRelLeft, mRelTop, mRelWidth, mRelHeight;
    int mActLeft, mActTop, mActWidth, mActHeight;
    int mZOrder;
    ColourValue mBackColour;
    bool mClearEveryFrame;
    unsigned int mClearBuffers;
    bool mUpdated;
};

}

#endif
