// The host's DDS codec on its own: every header field, the DX10 extension and the
// pixel payload sizes.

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
    std::vector<unsigned char> copy(data, data + size);
    MemoryDataStream stream(copy.empty() ? 0 : copy.data(), copy.size(), false, "fuzz.dds");
    try
    {
        Image img;
        ImageCodec::getCodec("dds")->decode(stream, img);
        VeskFuzz::checkDecoded(img);
    }
    catch (const Exception&)
    {
    }
    return 0;
}
