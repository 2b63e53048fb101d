#ifndef VESK_TEST_MEDIA_H
#define VESK_TEST_MEDIA_H

// Image files the tests make for themselves: encoded in memory, written where needed.

#include "VeskPrerequisites.h"

#include <vector>

namespace VeskTest {

typedef std::vector<unsigned char> Bytes;

Bytes encodePNG(int width, int height, int comp, const void* pixels);
Bytes encodeTGA(int width, int height, int comp, const void* pixels);
Bytes encodeBMP(int width, int height, int comp, const void* pixels);
Bytes encodeJPG(int width, int height, int comp, const void* pixels, int quality);

/// What a DDS header says; either a four-character code or the bit count, flags and masks.
struct DDSDesc
{
    Vesk::uint32 width = 1, height = 1, depth = 1;
    /// Levels in the file, the top one included (0: no mipmap count given).
    Vesk::uint32 mipCount = 0;
    bool cube = false;
    bool volume = false;
    Vesk::uint32 fourCC = 0;
    Vesk::uint32 bitCount = 0;
    Vesk::uint32 pfFlags = 0;
    Vesk::uint32 masks[4] = {0, 0, 0, 0};
    /// The DX10 header, written when fourCC is "DX10": DXGI format, resource dimension
    /// (2 = 1D, 3 = 2D, 4 = 3D), misc flag (4 = cube) and array size.
    Vesk::uint32 dxgiFormat = 0, dimension = 3, miscFlag = 0, arraySize = 1;
};

inline Vesk::uint32 fourCC(const char* s)
{
    return static_cast<Vesk::uint32>(s[0]) | static_cast<Vesk::uint32>(s[1]) << 8 |
           static_cast<Vesk::uint32>(s[2]) << 16 | static_cast<Vesk::uint32>(s[3]) << 24;
}
Bytes encodeDDS(const DDSDesc& desc, const Bytes& payload);

/// A fresh directory of its own under the build tree's test output, removed at the
/// end of the program when every test passed.
Vesk::String makeTempDir(const Vesk::String& prefix);
/// A new directory; throws if it cannot be made or already exists.
void makeDir(const Vesk::String& path);
/// False where links cannot be made (Windows without the privilege, Wine).
bool makeSymlink(const Vesk::String& target, const Vesk::String& link);
void writeFile(const Vesk::String& path, const Bytes& bytes);

}

#endif
