/* Writes progressive.jpg (16 x 12 RGB, progressive) and grey.jpg (16 x 12 grey,
   baseline) beside the working directory with libjpeg-turbo's own compressor, so that
   the JPEG tests decode files of another encoder than the tests' own (stb's):
       cc make_jpeg_fixtures.c -ljpeg -o /tmp/mkjpeg && /tmp/mkjpeg
   Sample (x, y, c) is (x * 3 + c) * 2 + y * 8 (grey: c = 0; nothing wraps). */
#include <stdio.h>
#include <jpeglib.h>

static void write(const char* name, int grey)
{
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    unsigned char row[16 * 3];
    FILE* f = fopen(name, "wb");
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 16;
    c.image_height = 12;
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (!grey)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height)
    {
        JSAMPROW r = row;
        for (int i = 0; i < 16 * c.input_components; ++i)
            row[i] = (unsigned char)(i * 2 + c.next_scanline * 8);
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(f);
}

int main(void)
{
    write("progressive.jpg", 0);
    write("grey.jpg", 1);
    return 0;
}
