#include "VeskImageCodecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace Vesk {
namespace ImageCodecs {

namespace {

const char* const kSource = "JPEGCodec::decode";

/// A progressive file may repeat scans without end; real ones have a few dozen.
const int kMaxScans = 500;

/** One decode. libjpeg reports errors through error_exit, which must not return: it
    jumps back into the two small functions below, which hold nothing that needs
    destroying; the C++ side checks, allocates and raises between and after them. */
struct JPEGJob
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

JPEGJob* jobOf(j_common_ptr c) { return reinterpret_cast<JPEGJob*>(c->client_data); }

void onErrorExit(j_common_ptr c)
{
    JPEGJob* job = jobOf(c);
    (*c->err->format_message)(c, job->message);
    std::longjmp(job->jump, 1);
}

// A warning (level -1) means damaged data: a premature end, garbage between markers.
// Damaged files are refused rather than shown half grey. Trace messages are dropped.
void onMessage(j_common_ptr c, int level)
{
    if (level < 0)
        onErrorExit(c);
}

void onProgress(j_common_ptr c)
{
    j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMaxScans)
    {
        JPEGJob* job = jobOf(c);
        std::snprintf(job->message, sizeof(job->message), "more than %d scans", kMaxScans);
        std::longjmp(job->jump, 1);
    }
}

bool readHeader(JPEGJob& job, const unsigned char* data, size_t size)
{
    if (setjmp(job.jump))
        return false;
    jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.cinfo, TRUE);
    // Grey stays grey; every other colour space comes out as RGB bytes (CMYK cannot).
    if (job.cinfo.jpeg_color_space == JCS_GRAYSCALE)
        job.cinfo.out_color_space = JCS_GRAYSCALE;
    else if (job.cinfo.jpeg_color_space == JCS_CMYK || job.cinfo.jpeg_color_space == JCS_YCCK)
    {
        std::snprintf(job.message, sizeof(job.message), "CMYK images are not supported");
        return false;
    }
    else
        job.cinfo.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&job.cinfo);
    return true;
}

bool readPixels(JPEGJob& job, unsigned char* pixels, size_t rowBytes)
{
    if (setjmp(job.jump))
        return false;
    jpeg_start_decompress(&job.cinfo);
    while (job.cinfo.output_scanline < job.cinfo.output_height)
    {
        JSAMPROW row = pixels + rowBytes * job.cinfo.output_scanline;
        jpeg_read_scanlines(&job.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&job.cinfo);
    return true;
}

class JPEGCodec : public ImageCodec
{
public:
    void decode(DataStream& stream, Image& out) const override
    {
        // The compressed file is read whole: libjpeg takes it from memory.
        std::vector<unsigned char> bytes(remaining(stream));
        if (!bytes.empty() && stream.read(&bytes[0], bytes.size()) != bytes.size())
            fail(stream, kSource, "JPEG", "the file cannot be read");
        if (bytes.empty())
            fail(stream, kSource, "JPEG", "the file is empty");

        std::unique_ptr<JPEGJob> job(new JPEGJob());
        job->cinfo.err = jpeg_std_error(&job->err);
        job->err.error_exit = onErrorExit;
        job->err.emit_message = onMessage;
        job->cinfo.client_data = job.get();
        jpeg_create_decompress(&job->cinfo);
        struct Destroy
        {
            jpeg_decompress_struct& c;
            ~Destroy() { jpeg_destroy_decompress(&c); }
        } destroy{job->cinfo};
        job->progress.progress_monitor = onProgress;
        job->cinfo.progress = &job->progress;

        if (!readHeader(*job, &bytes[0], bytes.size()))
            fail(stream, kSource, "JPEG", job->message);
        // Arithmetic-coded data can describe huge flat images in a few bytes, so no bound
        // from the file's size holds here: the decode limits do the work.
        const size_t width = job->cinfo.image_width, height = job->cinfo.image_height;
        checkDecodeLimits(stream, kSource, width, height, 1, 1);
        const PixelFormat format = job->cinfo.out_color_space == JCS_GRAYSCALE ? PF_L8 : PF_BYTE_RGB;
        if (job->cinfo.output_width != width || job->cinfo.output_height != height ||
            static_cast<size_t>(job->cinfo.output_components) != PixelUtil::getNumElemBytes(format))
            fail(stream, kSource, "JPEG", "unexpected output layout");
        const size_t rowBytes = PixelUtil::getMemorySize(width, 1, 1, format);
        const size_t size = rowBytes * height;
        // libjpeg's own working memory (a progressive file keeps every coefficient: two
        // bytes per sample) is held to what an image within the limits needs.
        job->cinfo.mem->max_memory_to_use = static_cast<long>(size * 2 + width * 64 * 4 + (size_t(16) << 20));
        PixelMemory pixels = allocatePixels(size);
        if (!readPixels(*job, pixels.get(), rowBytes))
            fail(stream, kSource, "JPEG", job->message);
        out._set(width, height, 1, format, 0, 0, pixels.release(), size);
    }

    bool magicNumberMatch(const unsigned char* b, size_t n) const override
    {
        return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
    }
};

const JPEGCodec gJPEG;

}

const ImageCodec& jpeg() { return gJPEG; }

}
}
