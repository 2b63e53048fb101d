/*
 * Gives the engine's headers common number, string and container types, and declares its main
 * classes so that headers can point to them without including each other.
 */
#ifndef VESK_PREREQUISITES_H
#define VESK_PREREQUISITES_H

#include "VeskPlatform.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vesk {

typedef float Real;
typedef std::string String;
typedef std::uint8_t uint8;
typedef std::uint16_t uint16;
typedef std::uint32_t uint32;
typedef std::uint64_t uint64;
typedef std::int16_t int16;
typedef std::int32_t int32;
typedef std::int64_t int64;
typedef unsigned short ushort;
typedef unsigned int uint;
// The width varies by platform: 32 bits on 64-bit Windows, 64 on 64-bit Linux.
typedef unsigned long ulong;

typedef std::vector<String> StringVector;
/// Name/value parameters, ordered by name (window parameters, program parameters).
typedef std::map<String, String> NameValuePairList;

// Incomplete types suffice for pointers and references; calling a member or deleting an object
// needs the class's full header.
class Camera;
class ColourValue;
class Exception;
class HardwareOcclusionQuery;
class Log;
class LogManager;
class Matrix4;
class MultiRenderTarget;
class PixelBox;
class Plane;
class Plugin;
class RenderSystem;
class RenderSystemCapabilities;
class RenderTarget;
class RenderTexture;
class RenderWindow;
class Root;
class TextureManager;
class Vector3;
class Vector4;
class Viewport;

}

#endif
