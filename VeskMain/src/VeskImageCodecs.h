#ifndef VESK_IMAGE_CODECS_H
#define VESK_IMAGE_CODECS_H

// What the host's codecs share: the checks every decoder makes on a file's header
// before it takes pixel memory, and the codec objects themselves.

#include "VeskImage.h"

#include <cstdlib>
#include <memory>

namespace Vesk {
namespace ImageCodecs {

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
/// Pixel memory from std::malloc, as Image::_set takes it; released into the image on success.
typedef std::unique_ptr<unsigned char, FreeDeleter> PixelMemory;
/// size bytes (size > 0) of pixel memory; raises std::bad_alloc when there are none.
PixelMemory allocatePixels(size_t size);

/// Bytes left in the stream from where it stands.
size_t remaining(const DataStream& stream);

/** Raises an InvalidParametersException (from source, naming the stream) unless an image
    of width x height x depth pixels in the given number of faces is within the decode
    limits (Image::setDecodeLimits). Call it with the header's figures, before allocating. */
void checkDecodeLimits(const DataStream& stream, const char* source, size_t width, size_t height, size_t depth,
                       size_t faces);

/** Raises unless the bytes present can hold at least the bytes the header's size needs
    (the least any valid encoding of that size takes). */
void checkDataPresent(const DataStream& stream, const char* source, size_t width, size_t height, size_t needed,
                      size_t present);

/// The image error of a codec: InvalidParametersException "Error decoding TYPE image 'NAME': why".
[[noreturn]] void fail(const DataStream& stream, const char* source, const char* type, const String& why);

const ImageCodec& png();
const ImageCodec& jpeg();
const ImageCodec& tga();
const ImageCodec& bmp();
const ImageCodec& dds();

}
}

#endif
