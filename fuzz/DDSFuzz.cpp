// The host's DDS codec on its own: every header field, the DX10 extension and the
// pixel payload sizes.

#include "VeskException.h"
#include "VeskImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = [] {
        Image::setDecodeLimits(4096, size_t(1) << 22);
        return true;
    }();
    (void)limited;
    std::vector<unsigned char> copy(data, data + size);
    MemoryDataStream stream(copy.empty() ? 0 : copy.data(), copy.size(), false, "fuzz.dds");
    try
    {
        Image img;
        ImageCodec::getCodec("dds")->decode(stream, img);
        if (img.getSize() != Image::calculateSize(img.getNumMipmaps(), img.getNumFaces(), img.getWidth(),
                                                  img.getHeight(), img.getDepth(), img.getFormat()))
            __builtin_trap();
        // Every face and level lies inside the buffer.
        for (size_t f = 0; f < img.getNumFaces(); ++f)
            for (size_t m = 0; m <= img.getNumMipmaps(); ++m)
            {
                PixelBox box = img.getPixelBox(f, m);
                const unsigned char* p = static_cast<const unsigned char*>(box.data);
                if (p < img.getData() || p + box.getConsecutiveSize() > img.getData() + img.getSize())
                    __builtin_trap();
            }
    }
    catch (const Exception&)
    {
    }
    return 0;
}
