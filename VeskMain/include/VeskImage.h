#ifndef VESK_IMAGE_H
#define VESK_IMAGE_H

#include "VeskDataStream.h"
#include "VeskPixelFormat.h"

namespace Vesk {

enum ImageFlags
{
    IF_COMPRESSED = 0x00000001,
    IF_CUBEMAP = 0x00000002,
    IF_3D_TEXTURE = 0x00000004
};

/** Pixels in memory: one or six faces, each with its mip chain (face-major: all levels
    of face 0, then face 1...), of one format. */
class _VeskExport Image : public AllocatedObject
{
public:
    enum Filter
    {
        FILTER_NEAREST = 0,
        FILTER_LINEAR = 1,
        FILTER_BILINEAR = 2,
        FILTER_BOX = 3,
        FILTER_TRIANGLE = 4,
        FILTER_BICUBIC = 5
    };

    Image();
    Image(const Image& img);
    Image(Image&& img) noexcept;
    Image& operator=(const Image& img);
    Image& operator=(Image&& img) noexcept;
    ~Image();

    /** Decodes a stream of the given type ("png", "jpg", "jpeg", "tga", "bmp", "dds"; case
        does not matter). An empty type is told from the first bytes. Raises an
        InvalidParametersException naming the stream for an unknown type, for data the
        codec rejects and for a size beyond the decode limits; this image is then unchanged. */
    Image& load(const DataStreamPtr& stream, const String& type = String());
    /// Opens the file through the resource groups and decodes it by its extension.
    Image& load(const String& filename, const String& groupName);
    /// Copies pixels laid out as this class keeps them (faces, then levels).
    Image& loadDynamicImage(const void* data, size_t width, size_t height, size_t depth, PixelFormat format,
                            size_t numFaces = 1, size_t numMipMaps = 0);

    const unsigned char* getData() const { return mBuffer; }
    unsigned char* getData() { return mBuffer; }
    size_t getSize() const { return mBufferSize; }
    size_t getNumMipmaps() const { return mNumMipmaps; }
    bool hasFlag(ImageFlags flag) const { return (mFlags & flag) != 0; }
    int getFlags() const { return mFlags; }
    size_t getWidth() const { return mWidth; }
    size_t getHeight() const { return mHeight; }
    size_t getDepth() const { return mDepth; }
    size_t getNumFaces() const { return hasFlag(IF_CUBEMAP) ? 6 : 1; }
    PixelFormat getFormat() const { return mFormat; }
    size_t getRowSpan() const { return mWidth * PixelUtil::getNumElemBytes(mFormat); }
    bool getHasAlpha() const { return PixelUtil::hasAlpha(mFormat); }

    /// The pixels of one face and level.
    PixelBox getPixelBox(size_t face = 0, size_t mipmap = 0) const;

    /** Resamples src into dst (different extents and formats allowed; not compressed).
        Nearest picks the closest pixel; every other filter interpolates linearly. */
    static void scale(const PixelBox& src, const PixelBox& dst, Filter filter = FILTER_BILINEAR);
    /// Resamples level 0 of the first face to a new size; drops mip levels.
    Image& resize(size_t width, size_t height, Filter filter = FILTER_BILINEAR);

    /// Bytes of faces x (levels 0..mipmaps) of an image of that size and format.
    static size_t calculateSize(size_t mipmaps, size_t faces, size_t width, size_t height, size_t depth,
                                PixelFormat format);

    /** What the decoders accept, checked against a file's header before any pixel memory is
        taken: neither width, height nor depth above maxDimension, and no more than maxPixels
        pixels in the top level of all faces and slices together. The defaults are 16384 (the
        largest texture the engine makes) and 2^27 pixels (512 MB at four bytes a pixel). */
    static void setDecodeLimits(size_t maxDimension, size_t maxPixels);
    static size_t getMaxDecodeDimension();
    static size_t getMaxDecodePixels();

    /** Sets every property at once and takes pixels, which is size bytes from std::malloc
        (or null for 0); used by the codecs, which decode straight into it. */
    void _set(size_t width, size_t height, size_t depth, PixelFormat format, size_t numMipmaps, int flags,
              unsigned char* pixels, size_t size);

private:
    void release();

    size_t mWidth;
    size_t mHeight;
    size_t mDepth;
    size_t mNumMipmaps;
    int mFlags;
    PixelFormat mFormat;
    unsigned char* mBuffer;
    size_t mBufferSize;
};

typedef std::vector<const Image*> ConstImagePtrList;

/// Decodes one file type into an image.
class _VeskExport ImageCodec
{
public:
    virtual ~ImageCodec() {}
    virtual void decode(DataStream& stream, Image& out) const = 0;
    virtual bool magicNumberMatch(const unsigned char* bytes, size_t count) const = 0;

    /// The codec of a file type (lower or upper case), or null.
    static const ImageCodec* getCodec(const String& type);
    /// The codec whose magic number starts these bytes, or null.
    static const ImageCodec* getCodecFromMagic(const unsigned char* bytes, size_t count);
};

}

#endif
