// Every image codec of the host through Image::load. The first byte picks the type the
// caller names: most inputs go through the sniffing path (no type), the rest name one
// codec, so that TGA, which has no magic number, is reached too.

#include "VeskException.h"
#include "VeskImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = [] {
        // Within libFuzzer's memory limit whatever the header says; the limits themselves
        // are what keep larger claims out.
        Image::setDecodeLimits(4096, size_t(1) << 22);
        return true;
    }();
    (void)limited;
    if (size < 1)
        return 0;
    static const char* const types[] = {"", "", "", "png", "jpg", "tga", "bmp", "dds"};
    const char* type = types[data[0] % (sizeof(types) / sizeof(types[0]))];
    std::vector<unsigned char> copy(data + 1, data + size);
    DataStreamPtr stream(new MemoryDataStream(copy.empty() ? 0 : copy.data(), copy.size(), false, "fuzz"));
    try
    {
        Image img;
        img.load(stream, type);
        // Whatever was decoded must be as large as it says.
        if (img.getSize() != Image::calculateSize(img.getNumMipmaps(), img.getNumFaces(), img.getWidth(),
                                                  img.getHeight(), img.getDepth(), img.getFormat()))
            __builtin_trap();
        volatile unsigned char sink = 0;
        if (img.getSize())
            sink = img.getData()[img.getSize() - 1];
        (void)sink;
    }
    catch (const Exception&)
    {
    }
    return 0;
}
