// Every image codec of the host through Image::load. The first byte picks the type the
// caller names: most inputs go through the sniffing path (no type), the rest name one
// codec, so that TGA, which has no magic number, is reached too.

#include "VeskImageFuzzChecks.h"

#include "VeskException.h"
#include "VeskImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VeskFuzz::limitDecoding();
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
        VeskFuzz::checkDecoded(img);
    }
    catch (const Exception&)
    {
    }
    return 0;
}
