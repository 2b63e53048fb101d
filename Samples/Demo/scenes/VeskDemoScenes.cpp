// The demo's scenes, in the order it renders them.
//
// To add a scene:
//   1. write scenes/<Name>Scene.cpp: a class deriving from DemoScene that builds its
//      meshes and texture units in its constructor (media from kMediaGroup; add new
//      pictures to VeskDemoMedia.cpp), draws them in viewportRender and returns its
//      background from backgroundColour; end the file with a factory
//      `std::unique_ptr<DemoScene> make<Name>Scene(RenderSystem*)`;
//   2. declare the factory below and add a line {"<name>", "VeskDemo-<name>.png", ...}
//      at the end of the list;
//   3. add the file to Samples/Demo/CMakeLists.txt.
// `VeskDemo --scene <name>` then renders it alone; without --scene every scene is
// rendered, each into its own screenshot.

#include "VeskDemoScene.h"

#include "VeskRenderSystem.h"

namespace VeskDemo {

std::unique_ptr<DemoScene> makeShowcaseScene(Vesk::RenderSystem* rs);
std::unique_ptr<DemoScene> makeSecurityCameraScene(Vesk::RenderSystem* rs);
std::unique_ptr<DemoScene> makeMultisampleScene(Vesk::RenderSystem* rs);
std::unique_ptr<DemoScene> makePerPixelScene(Vesk::RenderSystem* rs);
std::unique_ptr<DemoScene> makeRippledPictureScene(Vesk::RenderSystem* rs);
std::unique_ptr<DemoScene> makePaletteLookupScene(Vesk::RenderSystem* rs);
std::unique_ptr<DemoScene> makeGLSLScene(Vesk::RenderSystem* rs);
std::unique_ptr<DemoScene> makeDeferredScene(Vesk::RenderSystem* rs);

const std::vector<DemoSceneEntry>& demoScenes()
{
    static const std::vector<DemoSceneEntry> scenes = {
        {"showcase", "VeskDemo.png", makeShowcaseScene},
        {"camera", "VeskDemo-camera.png", makeSecurityCameraScene},
        {"msaa", "VeskDemo-msaa.png", makeMultisampleScene},
        {"perpixel", "VeskDemo-perpixel.png", makePerPixelScene},
        {"ps14", "VeskDemo-ps14.png", makeRippledPictureScene},
        {"ps11", "VeskDemo-ps11.png", makePaletteLookupScene},
        {"glsl", "VeskDemo-glsl.png", makeGLSLScene},
        {"deferred", "VeskDemo-deferred.png", makeDeferredScene},
    };
    return scenes;
}

}
