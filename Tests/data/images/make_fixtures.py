#!/usr/bin/env python3
"""Writes the image fixtures beside this script: PNG files made with Python's zlib
(every colour type and bit depth, palettes with tRNS, Adam7 interlacing, damaged
streams) and a few TGA/BMP/DDS headers that claim far more pixels than they hold.

The pixel values follow the formulas in Tests/unit/VeskImageFixtureTests.cpp, which
decodes these files and compares. The two JPEG files beside them come from
make_jpeg_fixtures.c (libjpeg-turbo's compressor). Run it again after changing a formula:
    python3 Tests/data/images/make_fixtures.py
"""
import os
import struct
import zlib

W, H = 7, 5
HERE = os.path.dirname(os.path.abspath(__file__))


def grey(x, y, bits):
    return (x * 3 + y * 5) % (1 << bits)


def chan8(x, y, k):
    return (x * 37 + y * 71 + k * 101) & 0xFF


def chan16(x, y, k):
    return (x * 9001 + y * 3331 + k * 12345) & 0xFFFF


def palette_index(x, y, bits):
    return (x + 2 * y) % (1 << bits)


def palette_entry(i):
    return ((i * 50) & 255, (i * 90) & 255, (i * 130) & 255)


def chunk(kind, data, damage=False):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    if damage:
        crc ^= 0x1
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def pack_row(samples, bits):
    """Packs samples of a sub-byte, byte or 16-bit depth into the bytes of one row."""
    if bits == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if bits == 8:
        return bytes(samples)
    out, acc, n = bytearray(), 0, 0
    for s in samples:
        acc = (acc << bits) | s
        n += bits
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def raw_data(pixel, width, height, bits, interlaced):
    """The filtered (filter type 0) scanlines of the image, in Adam7 pass order if asked."""
    out = bytearray()
    if not interlaced:
        for y in range(height):
            out.append(0)
            out += pack_row([s for x in range(width) for s in pixel(x, y)], bits)
        return bytes(out)
    for x0, y0, dx, dy in ADAM7:
        xs = list(range(x0, width, dx))
        if not xs:
            continue
        for y in range(y0, height, dy):
            out.append(0)
            out += pack_row([s for x in xs for s in pixel(x, y)], bits)
    return bytes(out)


def png(name, colour_type, bits, pixel, extra=b"", interlaced=False, width=W, height=H, mangle=None):
    ihdr = struct.pack(">IIBBBBB", width, height, bits, colour_type, 0, 0, 1 if interlaced else 0)
    stream = zlib.compress(raw_data(pixel, width, height, bits, interlaced), 9)
    chunks = [b"IHDR", ihdr, extra, stream]
    data = mangle(chunks) if mangle else None
    if data is None:
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", stream) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def plte(bits):
    n = 1 << bits
    return chunk(b"PLTE", b"".join(bytes(palette_entry(i)) for i in range(n)))


def main():
    for bits in (1, 2, 4, 8, 16):
        png("grey%d.png" % bits, 0, bits, lambda x, y, b=bits: [grey(x, y, b)])
    png("grey8_trns.png", 0, 8, lambda x, y: [grey(x, y, 3) * 30], extra=chunk(b"tRNS", struct.pack(">H", 0)))
    png("greyalpha8.png", 4, 8, lambda x, y: [chan8(x, y, 0), chan8(x, y, 3)])
    png("greyalpha16.png", 4, 16, lambda x, y: [chan16(x, y, 0), chan16(x, y, 3)])
    png("greyalpha16_adam7.png", 4, 16, lambda x, y: [chan16(x, y, 0), chan16(x, y, 3)], interlaced=True)
    png("rgb8.png", 2, 8, lambda x, y: [chan8(x, y, k) for k in range(3)])
    png("rgb8_adam7.png", 2, 8, lambda x, y: [chan8(x, y, k) for k in range(3)], interlaced=True)
    png("rgb16.png", 2, 16, lambda x, y: [chan16(x, y, k) for k in range(3)])
    png("rgba8.png", 6, 8, lambda x, y: [chan8(x, y, k) for k in range(4)])
    png("rgba16.png", 6, 16, lambda x, y: [chan16(x, y, k) for k in range(4)])
    # The colour of pixel (0, 0) is transparent.
    png("rgb8_trns.png", 2, 8, lambda x, y: [chan8(x % 3, y % 2, k) for k in range(3)],
        extra=chunk(b"tRNS", struct.pack(">HHH", *[chan8(0, 0, k) for k in range(3)])))
    for bits in (1, 2, 4, 8):
        png("palette%d.png" % bits, 3, bits, lambda x, y, b=bits: [palette_index(x, y, b)], extra=plte(bits))
    # Alpha for the first three entries only; the others are opaque.
    png("palette4_trns.png", 3, 4, lambda x, y: [palette_index(x, y, 4)],
        extra=plte(4) + chunk(b"tRNS", bytes([0, 100, 200])))
    png("palette2_adam7.png", 3, 2, lambda x, y: [palette_index(x, y, 2)], extra=plte(2), interlaced=True)

    rgb = lambda x, y: [chan8(x, y, k) for k in range(3)]
    # Damaged files: each must be refused.
    def bad_idat_crc(c):
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", c[1]) + chunk(b"IDAT", c[3], damage=True) + chunk(b"IEND", b"")
    png("bad_idat_crc.png", 2, 8, rgb, mangle=bad_idat_crc)

    def bad_text_crc(c):
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", c[1]) + chunk(b"tEXt", b"Comment\x00hello", damage=True) +
                chunk(b"IDAT", c[3]) + chunk(b"IEND", b""))
    png("bad_text_crc.png", 2, 8, rgb, mangle=bad_text_crc)

    def bad_adler(c):
        z = bytearray(c[3])
        z[-1] ^= 0xFF  # the last byte of the zlib stream is the low byte of its Adler-32
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", c[1]) + chunk(b"IDAT", bytes(z)) + chunk(b"IEND", b"")
    png("bad_adler32.png", 2, 8, rgb, mangle=bad_adler)

    def truncated(c):
        whole = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", c[1]) + chunk(b"IDAT", c[3]) + chunk(b"IEND", b"")
        return whole[:33 + 8 + len(c[3]) // 2]
    png("truncated.png", 2, 8, rgb, mangle=truncated)

    # Within the size limits, but no deflate stream this short can hold 8000 x 8000 grey pixels.
    def tiny_idat(c):
        stream = zlib.compress(b"\x00" * 64)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", c[1]) + chunk(b"IDAT", stream) + chunk(b"IEND", b"")
    png("bomb_8000x8000.png", 0, 8, lambda x, y: [0], width=1, height=1,
        mangle=lambda c: tiny_idat([c[0], struct.pack(">IIBBBBB", 8000, 8000, 8, 0, 0, 0, 0)]))
    # Beyond the default pixel limit: 16000 x 16000 RGBA.
    png("bomb_16000x16000.png", 6, 8, lambda x, y: [0, 0, 0, 0], width=1, height=1,
        mangle=lambda c: tiny_idat([c[0], struct.pack(">IIBBBBB", 16000, 16000, 8, 6, 0, 0, 0)]))

    # A 57-byte TGA claiming 14592 x 16544 RGB (uncompressed) and one claiming 4000 x 4000 with RLE.
    with open(os.path.join(HERE, "bomb.tga"), "wb") as f:
        f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 14592, 16544, 24, 0) + bytes(39))
    with open(os.path.join(HERE, "bomb_rle.tga"), "wb") as f:
        f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, 4000, 4000, 24, 0) + b"\xff\x01\x02\x03" * 8)
    # A 58-byte BMP claiming 138 x 2,884,282 at 24 bits.
    bmp_info = struct.pack("<IiiHHIIiiII", 40, 138, 2884282, 1, 24, 0, 0, 2835, 2835, 0, 0)
    with open(os.path.join(HERE, "bomb.bmp"), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) + bmp_info + bytes(4))
    # A 4000 x 4000 BMP (within the limits) with four bytes of pixels.
    bmp_info = struct.pack("<IiiHHIIiiII", 40, 4000, 4000, 1, 24, 0, 0, 2835, 2835, 0, 0)
    with open(os.path.join(HERE, "short.bmp"), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) + bmp_info + bytes(4))


if __name__ == "__main__":
    main()
