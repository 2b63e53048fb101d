#ifndef VESK_DEMO_SCENE_H
#define VESK_DEMO_SCENE_H

#include "VeskColourValue.h"
#include "VeskRenderTarget.h"

#include <memory>
#include <vector>

namespace Vesk {
class RenderSystem;
}

namespace VeskDemo {

/// The resource group the demo's media are loaded from.
const Vesk::String kMediaGroup = "Demo";

/// One scene: draws itself inside each frame of the window's viewport, at `time`
/// seconds into its animation.
class DemoScene : public Vesk::RenderTargetListener
{
public:
    float time = 0;
    virtual Vesk::ColourValue backgroundColour() const = 0;
};

struct DemoSceneEntry
{
    /// What `--scene` selects.
    const char* name;
    /// File name of its screenshot in the output folder.
    Vesk::String screenshot;
    std::unique_ptr<DemoScene> (*create)(Vesk::RenderSystem* rs);
};

/// Every scene, in the order the demo renders them (scenes/VeskDemoScenes.cpp).
const std::vector<DemoSceneEntry>& demoScenes();

}

#endif
