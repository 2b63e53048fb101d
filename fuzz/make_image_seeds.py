#!/usr/bin/env python3
"""Writes the seed corpora of ImageLoadFuzz and DDSFuzz (fuzz/corpus/<name>/).

ImageLoadFuzz inputs are one byte choosing the named type (0: sniffed; see the target)
followed by a file: the PNG fixtures of Tests/data/images, a baseline and a progressive
JPEG, TGA (plain and run-length), BMP and DDS files. DDSFuzz inputs are DDS files:
compressed, packed, legacy Direct3D codes, DX10 headers, cube maps and volumes.
    python3 fuzz/make_image_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "Tests", "data", "images")


def dds(width, height, payload, fourcc=b"\0\0\0\0", pf_flags=0x4, bits=0, masks=(0, 0, 0, 0), mips=0,
        depth=0, cube=False, dx10=None):
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | (0x20000 if mips else 0) | (0x800000 if depth else 0)
    caps2 = (0xFE00 if cube else 0) | (0x200000 if depth else 0)
    header = struct.pack("<4sIIIIIII44xII4sIIIII", b"DDS ", 124, flags, height, width, 0, depth, mips,
                         32, pf_flags, fourcc, bits, *masks)
    header += struct.pack("<IIIII", 0x1000, caps2, 0, 0, 0)
    assert len(header) == 128
    if dx10:
        header += struct.pack("<IIIII", *dx10)
    return header + payload


def dds_seeds():
    seeds = {
        "dxt1_mips.dds": dds(8, 8, bytes(range(40)) * 1 + bytes(8) * 1, fourcc=b"DXT1", mips=3),
        "dxt5.dds": dds(4, 4, bytes(range(16)), fourcc=b"DXT5"),
        "a8r8g8b8.dds": dds(2, 2, bytes(range(16)), pf_flags=0x41, bits=32,
                            masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        "r5g6b5.dds": dds(2, 2, bytes(range(8)), pf_flags=0x40, bits=16, masks=(0xF800, 0x7E0, 0x1F, 0)),
        "r8.dds": dds(4, 1, b"\x10\x20\x30\x40", pf_flags=0x40, bits=8, masks=(0xFF, 0, 0, 0)),
        "l8_d3dfmt.dds": dds(2, 2, b"\x01\x02\x03\x04", fourcc=struct.pack("<I", 50)),
        "float16_cube.dds": dds(1, 1, bytes(48), fourcc=struct.pack("<I", 113), cube=True),
        "volume.dds": dds(2, 2, bytes(range(32)), pf_flags=0x41, bits=32,
                          masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000), depth=2),
        "dx10_bc1.dds": dds(4, 4, bytes(8), fourcc=b"DX10", dx10=(71, 3, 0, 1, 0)),
        "dx10_rgba8_cube.dds": dds(1, 1, bytes(24), fourcc=b"DX10", dx10=(28, 3, 4, 1, 0)),
        "dx10_r32f_3d.dds": dds(1, 1, bytes(8), fourcc=b"DX10", dx10=(41, 4, 0, 1, 0), depth=2),
    }
    return seeds


def write(name, files):
    d = os.path.join(HERE, "corpus", name)
    os.makedirs(d, exist_ok=True)
    for fname, data in files.items():
        with open(os.path.join(d, fname), "wb") as f:
            f.write(data)


def main():
    write("DDSFuzz", dds_seeds())
    image = {}
    for fname in sorted(os.listdir(FIXTURES)):
        if fname.endswith(".png") and not fname.startswith("bomb"):
            image[fname] = b"\0" + open(os.path.join(FIXTURES, fname), "rb").read()
    for fname in ("baseline.jpg", "progressive.jpg", "grey.jpg"):
        path = os.path.join(HERE, "seeds", fname)
        if os.path.exists(path):
            image[fname] = b"\0" + open(path, "rb").read()
    # Types by index of the target's table: 5 tga, 6 bmp, 7 dds.
    tga = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 24, 0) + bytes(range(12))
    tga_rle = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, 3, 2, 32, 0) + \
        b"\x82\x10\x20\x30\x40" + b"\x02" + bytes(range(12))
    bmp_info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 2835, 2835, 0, 0)
    bmp = b"BM" + struct.pack("<IHHI", 70, 0, 0, 54) + bmp_info + bytes(range(6)) + b"\0\0" + bytes(range(6)) + b"\0\0"
    image["plain.tga"] = b"\x05" + tga
    image["rle.tga"] = b"\x05" + tga_rle
    image["plain.bmp"] = b"\x00" + bmp
    for fname, data in list(dds_seeds().items())[:4]:
        image[fname] = b"\x00" + data
    write("ImageLoadFuzz", image)


if __name__ == "__main__":
    main()
