#include "VeskImageCodecs.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Vesk {
namespace ImageCodecs {

namespace {

const char* const kSource = "PNGCodec::decode";

/** One decode. libpng reports errors by longjmp, so the calls that can fail run in the
    two small functions below, which hold nothing that needs destroying; the C++ side
    checks, allocates and raises between and after them. */
struct PNGJob
{
    png_structp png = 0;
    png_infop info = 0;
    DataStream* stream = 0;
    char message[256] = {0};
    png_uint_32 width = 0, height = 0;
    /// Bytes of one row as stored in the file, before any expansion.
    size_t fileRowBytes = 0;
    int channels = 0, bitDepth = 0;
    size_t rowBytes = 0;
};

void onError(png_structp png, png_const_charp msg)
{
    PNGJob* job = static_cast<PNGJob*>(png_get_error_ptr(png));
    std::strncpy(job->message, msg ? msg : "unknown error", sizeof(job->message) - 1);
    png_longjmp(png, 1);
}

// Warnings are about things libpng has already dealt with (an unknown profile, say).
void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep data, size_t length)
{
    PNGJob* job = static_cast<PNGJob*>(png_get_io_ptr(png));
    size_t n = 0;
    try
    {
        n = job->stream->read(data, length);
    }
    catch (...)
    {
        n = 0;
    }
    if (n != length)
        png_error(png, "the file ends early");
}

bool readHeader(PNGJob& job)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_structp png = job.png;
    png_infop info = job.info;
    png_set_read_fn(png, &job, onRead);
    // A damaged chunk, ancillary or critical, or a failed zlib check refuses the file.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 0);
    // The host's own limits are checked once the header is in (reading it allocates
    // nothing of the image's size), so libpng's are only PNG's own bounds.
    png_set_user_limits(png, 0x7FFFFFFFu, 0x7FFFFFFFu);
    png_read_info(png, info);

    job.width = png_get_image_width(png, info);
    job.height = png_get_image_height(png, info);
    job.fileRowBytes = png_get_rowbytes(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // Everything comes out as 8 or 16 bits of grey, grey and alpha, RGB or RGBA.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // PNG stores 16-bit samples big-endian; the host's 16-bit formats are native words.
    const png_uint_16 probe = 1;
    if (depth == 16 && *reinterpret_cast<const unsigned char*>(&probe) == 1)
        png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    job.channels = png_get_channels(png, info);
    job.bitDepth = png_get_bit_depth(png, info);
    job.rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readPixels(PNGJob& job, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_read_image(job.png, rows);
    // The rest of the stream: the zlib check of the image data and the remaining chunks' CRCs.
    png_read_end(job.png, 0);
    return true;
}

class PNGCodec : public ImageCodec
{
public:
    void decode(DataStream& stream, Image& out) const override
    {
        const size_t present = remaining(stream);
        PNGJob job;
        job.stream = &stream;
        job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
        if (!job.png)
            throw std::bad_alloc();
        struct Destroy
        {
            PNGJob& j;
            ~Destroy() { png_destroy_read_struct(&j.png, j.info ? &j.info : 0, 0); }
        } destroy{job};
        job.info = png_create_info_struct(job.png);
        if (!job.info)
            throw std::bad_alloc();

        if (!readHeader(job))
            fail(stream, kSource, "PNG", job.message);
        checkDecodeLimits(stream, kSource, job.width, job.height, 1, 1);
        // Deflate packs at most 1032 bytes into one, and each row carries a filter byte.
        const size_t filtered = static_cast<size_t>(job.height) * (job.fileRowBytes + 1);
        checkDataPresent(stream, kSource, job.width, job.height, filtered / 1032, present);

        PixelFormat format = PF_UNKNOWN;
        static const PixelFormat bytes[5] = {PF_UNKNOWN, PF_L8, PF_BYTE_LA, PF_BYTE_RGB, PF_BYTE_RGBA};
        static const PixelFormat shorts[5] = {PF_UNKNOWN, PF_L16, PF_SHORT_LA, PF_SHORT_RGB, PF_SHORT_RGBA};
        if (job.channels >= 1 && job.channels <= 4 && (job.bitDepth == 8 || job.bitDepth == 16))
            format = (job.bitDepth == 8 ? bytes : shorts)[job.channels];
        const size_t rowBytes = PixelUtil::getMemorySize(job.width, 1, 1, format);
        if (format == PF_UNKNOWN || rowBytes != job.rowBytes)
            fail(stream, kSource, "PNG", "unsupported sample layout");

        const size_t size = rowBytes * job.height;
        PixelMemory pixels = allocatePixels(size);
        std::vector<png_bytep> rows(job.height);
        for (png_uint_32 y = 0; y < job.height; ++y)
            rows[y] = pixels.get() + rowBytes * y;
        if (!readPixels(job, rows.data()))
            fail(stream, kSource, "PNG", job.message);
        out._set(job.width, job.height, 1, format, 0, 0, pixels.release(), size);
    }

    bool magicNumberMatch(const unsigned char* b, size_t n) const override
    {
        return n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0;
    }
};

const PNGCodec gPNG;

}

const ImageCodec& png() { return gPNG; }

}
}
