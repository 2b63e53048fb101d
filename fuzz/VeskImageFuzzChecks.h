#ifndef VESK_IMAGE_FUZZ_CHECKS_H
#define VESK_IMAGE_FUZZ_CHECKS_H

// What the image fuzz targets share: decode limits inside libFuzzer's memory limit,
// and the properties every decoded image must have.

#include "VeskImage.h"

namespace VeskFuzz {

/// Once per process: whatever a header says, no image larger than 4096 per side or 4 Mi pixels.
inline void limitDecoding()
{
    static const bool done = [] {
        Vesk::Image::setDecodeLimits(4096, size_t(1) << 22);
        return true;
    }();
    (void)done;
}

/// Traps unless the image's buffer holds exactly its faces and levels, each inside it.
inline void checkDecoded(const Vesk::Image& img)
{
    using Vesk::Image;
    if (img.getSize() != Image::calculateSize(img.getNumMipmaps(), img.getNumFaces(), img.getWidth(),
                                              img.getHeight(), img.getDepth(), img.getFormat()))
        __builtin_trap();
    for (size_t f = 0; f < img.getNumFaces(); ++f)
        for (size_t m = 0; m <= img.getNumMipmaps(); ++m)
        {
            Vesk::PixelBox box = img.getPixelBox(f, m);
            const unsigned char* p = static_cast<const unsigned char*>(box.data);
            if (p < img.getData() || p + box.getConsecutiveSize() > img.getData() + img.getSize())
                __builtin_trap();
        }
    // Touch the last byte, so that a short buffer shows under AddressSanitizer.
    if (img.getSize())
    {
        volatile unsigned char last = img.getData()[img.getSize() - 1];
        (void)last;
    }
}

}

#endif
