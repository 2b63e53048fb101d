/*
 * Holds pixel data in one malloc'd buffer, with loading, sub-image access and scaling on top.
 * Loaders and codecs build the pixels first and hand them over through _set, which takes
 * ownership. The buffer stores face after face, each with its full mipmap chain from largest to
 * smallest; calculateSize and getPixelBox must agree on that layout. Decoding and resizing work on
 * a temporary image that is moved in at the end, so a failure leaves the target unchanged.
 */
#include "VeskImage.h"

#include "VeskException.h"
#include "VeskResourceGroupManager.h"
#include "VeskStringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Vesk {

namespace {
// Process-wide limits that the codecs check before allocating pixels. Both apply: 16384 x 16384
// passes the side limit but is 2^28 pixels, twice the default total of 2^27.
size_t gMaxDecodeDimension = 16384;
size_t gMaxDecodePixels = size_t(1) << 27;

// Uses malloc because release() calls free and codecs hand over malloc'd buffers too; new[] would
// not match. Size 0 gives null, and a failed allocation raises.
unsigned char* allocPixels(size_t size)
{
    if (!size)
        return 0;
    unsigned char* p = static_cast<unsigned char*>(std::malloc(size));
    if (!p)
        throw std::bad_alloc();
    return p;
}
}

void Image::setDecodeLimits(size_t maxDimension, size_t maxPixels)
{
    gMaxDecodeDimension = maxDimension;
    gMaxDecodePixels = maxPixels;
}

size_t Image::getMaxDecodeDimension() { return gMaxDecodeDimension; }

size_t Image::getMaxDecodePixels() { return gMaxDecodePixels; }

Image::Image()
    : mWidth(0), mHeight(0), mDepth(0), mNumMipmaps(0), mFlags(0), mFormat(PF_UNKNOWN), mBuffer(0), mBufferSize(0)
{
}

Image::Image(const Image& img)
    : mWidth(img.mWidth), mHeight(img.mHeight), mDepth(img.mDepth), mNumMipmaps(img.mNumMipmaps),
      mFlags(img.mFlags), mFormat(img.mFormat), mBuffer(allocPixels(img.mBufferSize)), mBufferSize(img.mBufferSize)
{
    if (mBufferSize)
        std::memcpy(mBuffer, img.mBuffer, mBufferSize);
}

Image::Image(Image&& img) noexcept
    : mWidth(img.mWidth), mHeight(img.mHeight), mDepth(img.mDepth), mNumMipmaps(img.mNumMipmaps),
      mFlags(img.mFlags), mFormat(img.mFormat), mBuffer(img.mBuffer), mBufferSize(img.mBufferSize)
{
    // Clear the source's pointer, or both destructors would free the same buffer.
    img.mBuffer = 0;
    img.mBufferSize = 0;
}

Image& Image::operator=(const Image& img)
{
    if (this != &img)
    {
        // Copy first, then move: if the allocation throws, this image still has its old pixels.
        Image copy(img);
        *this = std::move(copy);
    }
    return *this;
}

Image& Image::operator=(Image&& img) noexcept
{
    if (this != &img)
    {
        release();
        mWidth = img.mWidth;
        mHeight = img.mHeight;
        mDepth = img.mDepth;
        mNumMipmaps = img.mNumMipmaps;
        mFlags = img.mFlags;
        mFormat = img.mFormat;
        mBuffer = img.mBuffer;
        mBufferSize = img.mBufferSize;
        img.mBuffer = 0;
        img.mBufferSize = 0;
    }
    return *this;
}

Image::~Image() { release(); }

void Image::release()
{
    std::free(mBuffer);
    mBuffer = 0;
    mBufferSize = 0;
}

// Sums every level for all faces. The mipmaps argument counts levels beyond the base, hence the <=
// in the loop. Sides halve, rounding down, and stop at 1: 4 x 2 x 1 with 2 mipmaps has 8 + 2 + 1 =
// 11 pixels per face, or 44 bytes at 4 bytes per pixel, and 264 for six faces.
size_t Image::calculateSize(size_t mipmaps, size_t faces, size_t width, size_t height, size_t depth,
                            PixelFormat format)
{
    size_t size = 0;
    for (size_t mip = 0; mip <= mipmaps; ++mip)
    {
        size += PixelUtil::getMemorySize(width, height, depth, format) * faces;
        if (width != 1)
            width /= 2;
        if (height != 1)
            height /= 2;
        if (depth != 1)
            depth /= 2;
    }
    return size;
}

// Takes ownership of pixels, which must come from malloc and must not be this image's current
// buffer, since that is freed first. The size is stored as given, so the caller must compute it to
// match the other arguments.
void Image::_set(size_t width, size_t height, size_t depth, PixelFormat format, size_t numMipmaps, int flags,
                 unsigned char* pixels, size_t size)
{
    release();
    mWidth = width;
    mHeight = height;
    mDepth = depth;
    mFormat = format;
    mNumMipmaps = numMipmaps;
    mFlags = flags;
    if (PixelUtil::isCompressed(format))
        mFlags |= IF_COMPRESSED;
    mBuffer = pixels;
    mBufferSize = size;
}

Image& Image::loadDynamicImage(const void* data, size_t width, size_t height, size_t depth, PixelFormat format,
                               size_t numFaces, size_t numMipMaps)
{
    if (numFaces != 1 && numFaces != 6)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "An image has 1 or 6 faces", "Image::loadDynamicImage");
    size_t size = calculateSize(numMipMaps, numFaces, width, height, depth, format);
    // The data is copied before _set frees the old buffer, so it may point into this image's own
    // pixels. Null data gives a zero-filled image.
    unsigned char* pixels = allocPixels(size);
    if (size)
    {
        if (data)
            std::memcpy(pixels, data, size);
        else
            std::memset(pixels, 0, size);
    }
    int flags = 0;
    if (numFaces == 6)
        flags |= IF_CUBEMAP;
    if (depth != 1)
        flags |= IF_3D_TEXTURE;
    _set(width, height, depth, format, numMipMaps, flags, pixels, size);
    return *this;
}

// A given type picks the codec and the contents are not consulted for that choice; an empty type
// means detection from the first bytes. TGA has no magic number, so it loads only when named.
Image& Image::load(const DataStreamPtr& stream, const String& type)
{
    if (!stream)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "No stream to load an image from", "Image::load");
    const ImageCodec* codec = 0;
    if (!type.empty())
    {
        codec = ImageCodec::getCodec(type);
        if (!codec)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "Unable to load image: image type '" + type + "' is unknown (" + stream->getName() + ")",
                        "Image::load");
    }
    else
    {
        unsigned char magic[32] = {0};
        size_t start = stream->tell();
        size_t n = stream->read(magic, sizeof(magic));
        // Rewind to where the caller had the stream, not to 0, since the codec decodes from the
        // current position. A short file simply yields n below 32.
        stream->seek(start);
        codec = ImageCodec::getCodecFromMagic(magic, n);
        if (!codec)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "Unable to load image: the type of '" + stream->getName() +
                            "' is not given and cannot be told from its contents",
                        "Image::load");
    }
    // Decoded into a fresh image, so a failure leaves this one as it was.
    Image decoded;
    codec->decode(*stream, decoded);
    *this = std::move(decoded);
    return *this;
}

Image& Image::load(const String& filename, const String& groupName)
{
    String ext;
    size_t dot = filename.find_last_of('.');
    // Without a dot the extension stays empty, and the stream overload detects the type from the
    // contents.
    if (dot != String::npos)
        ext = filename.substr(dot + 1);
    DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(filename, groupName);
    return load(stream, ext);
}

// Returns a view into the image's buffer, not a copy, so it dangles once the image is released or
// reassigned. Mipmap 0 is the base level, and mNumMipmaps itself is a valid index.
PixelBox Image::getPixelBox(size_t face, size_t mipmap) const
{
    if (mipmap > mNumMipmaps)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Mipmap index out of range", "Image::getPixelBox");
    if (face >= getNumFaces())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Face index out of range", "Image::getPixelBox");
    size_t width = mWidth, height = mHeight, depth = mDepth;
    const size_t faceSize = calculateSize(mNumMipmaps, 1, mWidth, mHeight, mDepth, mFormat);
    // Skip whole faces, then the larger levels of this face. For 4 x 4 at one byte per pixel with
    // 2 mipmaps, a face takes 16 + 4 + 1 = 21 bytes, so face 2, mipmap 1 starts at 42 + 16 = 58.
    size_t offset = faceSize * face;
    for (size_t mip = 0; mip < mipmap; ++mip)
    {
        offset += PixelUtil::getMemorySize(width, height, depth, mFormat);
        if (width != 1)
            width /= 2;
        if (height != 1)
            height /= 2;
        if (depth != 1)
            depth /= 2;
    }
    const unsigned char* base = getData();
    return PixelBox(width, height, depth, mFormat, const_cast<unsigned char*>(base ? base + offset : 0));
}

namespace {

const unsigned char* pixelAt(const PixelBox& box, size_t x, size_t y, size_t z, size_t elem)
{
    // Pitches count pixels, not bytes; elem converts the sum to bytes at the end.
    return static_cast<const unsigned char*>(box.data) +
           ((box.left + x) + (box.top + y) * box.rowPitch + (box.front + z) * box.slicePitch) * elem;
}

/// Source coordinate of a destination pixel centre, and the weight of the next pixel.
void sampleAxis(size_t d, size_t dstExtent, size_t srcExtent, size_t& i0, size_t& i1, float& t)
{
    // Pixel centres lie at half positions. Shrinking 4 to 2, d = 0 gives 0.5 * 4 / 2 - 0.5 = 0.5:
    // pixels 0 and 1, half each. Growing 2 to 4, d = 0 gives -0.25, clamped to 0.
    float s = (static_cast<float>(d) + 0.5f) * static_cast<float>(srcExtent) / static_cast<float>(dstExtent) - 0.5f;
    if (s < 0.0f)
        s = 0.0f;
    float fl = std::floor(s);
    i0 = std::min(static_cast<size_t>(fl), srcExtent - 1);
    // At the far edge both indexes meet: growing 2 to 4, d = 3 gives 1.25, so i0 and i1 are both 1
    // and the weights still sum to 1.
    i1 = std::min(i0 + 1, srcExtent - 1);
    t = s - fl;
}

}

// Resamples src into dst, converting the pixel format on the way. The boxes must not overlap, as
// source pixels are still read after destination pixels are written. Any filter other than
// FILTER_NEAREST is handled as linear.
void Image::scale(const PixelBox& src, const PixelBox& dst, Filter filter)
{
    if (PixelUtil::isCompressed(src.format) || PixelUtil::isCompressed(dst.format))
        VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Compressed images cannot be scaled", "Image::scale");
    const size_t sw = src.getWidth(), sh = src.getHeight(), sd = src.getDepth();
    const size_t dw = dst.getWidth(), dh = dst.getHeight(), dd = dst.getDepth();
    // Equal extents need no resampling, so only the format is converted; this also lets two
    // equally empty boxes through.
    if (sw == dw && sh == dh && sd == dd)
    {
        PixelUtil::bulkPixelConversion(src, dst);
        return;
    }
    // An empty axis would make srcExtent - 1 wrap around in sampleAxis.
    if (!sw || !sh || !sd)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot scale an empty image", "Image::scale");
    const size_t se = PixelUtil::getNumElemBytes(src.format);
    const size_t de = PixelUtil::getNumElemBytes(dst.format);
    unsigned char* out = static_cast<unsigned char*>(dst.data);

    for (size_t z = 0; z < dd; ++z)
    {
        for (size_t y = 0; y < dh; ++y)
        {
            for (size_t x = 0; x < dw; ++x)
            {
                unsigned char* d = out + ((dst.left + x) + (dst.top + y) * dst.rowPitch +
                                          (dst.front + z) * dst.slicePitch) * de;
                float c[4];
                if (filter == FILTER_NEAREST)
                {
                    // Multiply before dividing: growing 2 to 4 picks source columns 0, 0, 1, 1. As
                    // x is below dw, the result stays below sw.
                    const unsigned char* s = pixelAt(src, x * sw / dw, y * sh / dh, z * sd / dd, se);
                    PixelUtil::unpackColour(&c[0], &c[1], &c[2], &c[3], src.format, s);
                }
                else
                {
                    size_t x0, x1, y0, y1, z0, z1;
                    float tx, ty, tz;
                    sampleAxis(x, dw, sw, x0, x1, tx);
                    sampleAxis(y, dh, sh, y0, y1, ty);
                    sampleAxis(z, dd, sd, z0, z1, tz);
                    const size_t xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {z0, z1};
                    const float wx[2] = {1 - tx, tx}, wy[2] = {1 - ty, ty}, wz[2] = {1 - tz, tz};
                    c[0] = c[1] = c[2] = c[3] = 0.0f;
                    // Blend the up to eight neighbours. The weights sum to 1, so no division
                    // follows.
                    for (int k = 0; k < 2; ++k)
                        for (int j = 0; j < 2; ++j)
                            for (int i = 0; i < 2; ++i)
                            {
                                float w = wx[i] * wy[j] * wz[k];
                                // Skips needless reads: a flat image has tz = 0, which leaves at
                                // most four neighbours.
                                if (w == 0.0f)
                                    continue;
                                float p[4];
                                PixelUtil::unpackColour(&p[0], &p[1], &p[2], &p[3], src.format,
                                                        pixelAt(src, xs[i], ys[j], zs[k], se));
                                for (int n = 0; n < 4; ++n)
                                    c[n] += w * p[n];
                            }
                }
                PixelUtil::packColour(c[0], c[1], c[2], c[3], dst.format, d);
            }
        }
    }
}

// Keeps only face 0 at its base level; the result has depth 1, no mipmaps and neither the cube nor
// the 3D flag. A volume is collapsed: with depth 4, linear filtering averages slices 1 and 2,
// while nearest takes slice 0.
Image& Image::resize(size_t width, size_t height, Filter filter)
{
    Image scaled;
    const size_t size = PixelUtil::getMemorySize(width, height, 1, mFormat);
    scaled._set(width, height, 1, mFormat, 0, mFlags & ~(IF_CUBEMAP | IF_3D_TEXTURE), allocPixels(size), size);
    PixelBox dst(width, height, 1, mFormat, scaled.getData());
    scale(getPixelBox(0, 0), dst, filter);
    *this = std::move(scaled);
    return *this;
}

}
