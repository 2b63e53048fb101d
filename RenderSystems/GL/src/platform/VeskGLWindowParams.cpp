/*
 * Reads window creation parameters from a name-value list into typed fields and derives from them
 * the pixel formats to ask for. A platform's window calls read first, then walks the tries.
 */
#include "platform/VeskGLWindowParams.h"

#include "VeskStringConverter.h"

namespace Vesk {

const String* GLWindowParams::find(const NameValuePairList* params, const char* key)
{
    if (!params)
        return 0;
    auto it = params->find(key);
    // Points into the caller's list, so it is valid only while that entry exists.
    return it == params->end() ? 0 : &it->second;
}

// A field whose key is absent keeps its value, which is how the FSAA that GLWindow::beginCreate
// sets beforehand survives.
void GLWindowParams::read(const NameValuePairList* params)
{
    if (const String* v = find(params, "title")) title = *v;
    if (const String* v = find(params, "left")) left = StringConverter::parseInt(*v);
    if (const String* v = find(params, "top")) top = StringConverter::parseInt(*v);
    if (const String* v = find(params, "depthBuffer")) depthBuffer = StringConverter::parseBool(*v);
    if (const String* v = find(params, "vsync")) vsync = StringConverter::parseBool(*v);
    if (const String* v = find(params, "vsyncInterval")) vsyncInterval = StringConverter::parseUnsignedInt(*v);
    if (const String* v = find(params, "FSAA")) fsaa = StringConverter::parseUnsignedInt(*v);
    if (const String* v = find(params, "FSAAHint")) fsaaHint = *v;
    if (const String* v = find(params, "gamma")) gamma = StringConverter::parseBool(*v);
    if (const String* v = find(params, "border")) border = *v;
    if (const String* v = find(params, "hidden")) hidden = StringConverter::parseBool(*v);
}

std::vector<GLWindowParams::PixelFormatTry> GLWindowParams::pixelFormatTries() const
{
    // With fsaa 4 and gamma on: {4, true}, {0, true}, {4, false}, {0, false}. With both off, only
    // {0, false}.
    std::vector<PixelFormatTry> tries{{fsaa, gamma}};
    if (fsaa)
        tries.push_back({0, gamma});
    if (gamma)
        tries.push_back({fsaa, false});
    if (fsaa && gamma)
        tries.push_back({0, false});
    return tries;
}

}
