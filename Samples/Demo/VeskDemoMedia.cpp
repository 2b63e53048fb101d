/*
 * Builds the demo's textures and shader programs by arithmetic alone and writes them out as files.
 * Pictures hold float RGB, which a generator fills pixel by pixel; values are clamped and rounded
 * to bytes only on encoding, so light may exceed 1 until then. writeMedia drives the work: the
 * floor goes through repeated halving and DXT1 compression into a hand-built DDS file, the other
 * pictures become PNG files. A failed write raises an exception, which stops the run with the
 * earlier files already on disk. makeVolume stands apart and returns its bytes to the caller.
 */
#include "VeskDemoMedia.h"

#include "VeskException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

// Encoders from Debian's stb headers, private to this file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#if defined(__GNUC__)
#   pragma GCC diagnostic push
#   pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#   pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_dxt.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#   pragma GCC diagnostic pop
#endif

using Vesk::String;

namespace VeskDemo {

namespace {

struct Colour
{
    float r, g, b;
    Colour operator*(float s) const { return {r * s, g * s, b * s}; }
    Colour operator+(const Colour& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Colour operator*(const Colour& o) const { return {r * o.r, g * o.g, b * o.b}; }
};

// Gives a at t = 0 and b at t = 1. t is not limited here, so callers whose value may leave that
// range pass it through clamp01 first.
Colour mix(const Colour& a, const Colour& b, float t)
{
    return a * (1 - t) + b * t;
}

float clamp01(float v)
{
    return std::max(0.0f, std::min(1.0f, v));
}

// Rounds to the nearest step: 0.5 becomes 127.5 and so 128. Clamping first means a lamp peak of
// 1.42 in the light map ends as 255 and does not wrap.
unsigned char byte(float v)
{
    return static_cast<unsigned char>(std::lround(clamp01(v) * 255));
}

/// A repeatable value in [0, 1) per integer cell, for variation between bricks and tiles.
float hash(int x, int y)
{
    unsigned int h = static_cast<unsigned int>(x) * 73856093u ^ static_cast<unsigned int>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Only the low 16 bits are kept, so the largest result is 65535 / 65536, just below 1. Cell
    // (0, 0) gives exactly 0, as zero survives each mixing step.
    return (h & 0xffffu) / 65536.0f;
}

/// RGB pixels, rows top to bottom.
struct Picture
{
    int width, height;
    std::vector<Colour> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, Colour{0, 0, 0}) {}
    // There is no range check, so callers must keep x and y inside the picture, as halve and
    // compressDXT1 do with std::min.
    Colour& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Colour& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // comp is 3 for the PNG writer and 4 for the DXT1 encoder, where each pixel gains an opaque
    // alpha. Rows follow each other unpadded, which is why writePNG passes width * 3 as its
    // stride.
    std::vector<unsigned char> bytes(int comp) const
    {
        std::vector<unsigned char> out;
        out.reserve(pixels.size() * comp);
        for (const Colour& c : pixels)
        {
            out.push_back(byte(c.r));
            out.push_back(byte(c.g));
            out.push_back(byte(c.b));
            if (comp == 4)
                out.push_back(255);
        }
        return out;
    }
};

void writePNG(const String& path, const Picture& pic)
{
    std::vector<unsigned char> rgb = pic.bytes(3);
    if (!stbi_write_png(path.c_str(), pic.width, pic.height, 3, rgb.data(), pic.width * 3))
        VESK_EXCEPT(Vesk::Exception::ERR_CANNOT_WRITE_TO_FILE, "Unable to write image file '" + path + "'",
                    "VeskDemo::writeMedia");
}

Picture makeBricks()
{
    const int size = 128, brickW = 32, brickH = 16, mortar = 2;
    Picture pic(size, size);
    for (int y = 0; y < size; ++y)
    {
        int row = y / brickH;
        for (int x = 0; x < size; ++x)
        {
            // Odd rows slide by half a brick, 1 * 32 / 2 = 16 pixels.
            int shifted = x + (row % 2) * brickW / 2;
            // The modulo joins a brick cut by the right edge to its other half on the left. In an
            // odd row x = 120 gives shifted 136 and column 4 % 4 = 0, the same as x = 0, so both
            // halves get one colour and the picture can repeat.
            int col = (shifted / brickW) % (size / brickW);
            bool joint = y % brickH < mortar || shifted % brickW < mortar;
            float grain = 0.85f + 0.15f * hash(x, y);
            Colour brick = mix(Colour{0.62f, 0.22f, 0.14f}, Colour{0.78f, 0.45f, 0.25f}, hash(col, row)) * grain;
            pic.at(x, y) = joint ? Colour{0.78f, 0.76f, 0.7f} * grain : brick;
        }
    }
    return pic;
}

Picture makePanels()
{
    const int size = 128;
    Picture pic(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Seams lie only at the left and top of each 64-pixel panel, so they keep their width
            // of two pixels where repeated pictures meet.
            bool seam = x % 64 < 2 || y % 64 < 2;
            float grain = 0.92f + 0.08f * hash(x, y);
            pic.at(x, y) = (seam ? Colour{0.55f, 0.55f, 0.55f} : Colour{0.95f, 0.94f, 0.9f}) * grain;
        }
    return pic;
}

/// Along the wall (x), pools of warm and cool light from lamps every few metres; dim between.
Picture makeLightMap()
{
    const int w = 256, h = 64, lamps = 8;
    Picture pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            Colour light{0.12f, 0.12f, 0.15f};
            for (int i = 0; i < lamps; ++i)
            {
                // Scaled by the lamp count, so neighbouring lamps are 2.2 apart however many there
                // are. Halfway between two, du is 1.1 and the pool along the lamps' centre line
                // falls to exp(-2.42), about 0.09, which leaves the dim gaps.
                float du = (u - (i + 0.5f) / lamps) * lamps * 2.2f, dv = (v - 0.4f) * 2.5f;
                float pool = std::exp(-(du * du + dv * dv) * 2.0f);
                Colour tint = i % 2 ? Colour{0.45f, 0.75f, 1.0f} : Colour{1.0f, 0.75f, 0.35f};
                light = light + tint * (1.3f * pool);
            }
            pic.at(x, y) = light;
        }
    return pic;
}

/// A gobo: a ring with spokes and a centre disc, black (adding nothing) around it.
Picture makeSlide()
{
    const int size = 128;
    Picture pic(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
            float lit = 0;
            // The three bands do not overlap, and radii between 0.16 and 0.2 stay black. cos(a *
            // 8) peaks eight times in a turn, hence eight spokes.
            if (r > 0.72f && r < 0.88f)
                lit = 1;
            else if (r < 0.72f && r > 0.2f && std::cos(a * 8) > 0.6f)
                lit = 0.8f;
            else if (r < 0.16f)
                lit = 1;
            Colour c = mix(Colour{1.0f, 0.9f, 0.3f}, Colour{1.0f, 0.4f, 0.1f}, clamp01(r));
            pic.at(x, y) = c * lit;
        }
    return pic;
}

/// The world seen from the middle of the scene, looking along a (unit) direction.
Colour environment(float x, float y, float z)
{
    const Colour horizon{0.85f, 0.88f, 0.92f};
    if (y >= 0)
    {
        // Coloured hills round the horizon tell the directions apart in a reflection.
        float a = std::atan2(x, -z);
        // The whole-number factors 5 and 13 let the outline meet itself where a jumps from pi to
        // -pi. The sines take away at most 0.11, so hill stays near 0.01 or above and y / hill
        // below cannot divide by zero.
        float hill = 0.12f + 0.07f * std::sin(a * 5) + 0.04f * std::sin(a * 13 + 1);
        if (y < hill)
        {
            float hue = a / (2 * 3.14159265f) + 0.5f;
            Colour c{0.5f + 0.5f * std::cos(6.2831853f * hue), 0.5f + 0.5f * std::cos(6.2831853f * (hue + 0.33f)),
                     0.5f + 0.5f * std::cos(6.2831853f * (hue + 0.66f))};
            return c * (0.45f + 0.4f * y / hill);
        }
        const float sx = 0.45f, sy = 0.6f, sz = -0.66f;
        // The sun vector is close to unit length, so this compares the cosine of the angle to it;
        // 0.985 gives a disc of about ten degrees' radius.
        if (x * sx + y * sy + z * sz > 0.985f)
            return Colour{1.0f, 0.97f, 0.8f};
        return mix(horizon, Colour{0.12f, 0.3f, 0.75f}, std::sqrt(clamp01(y)));
    }
    // A chequered ground plane, fading into haze at the horizon.
    float px = x / -y, pz = z / -y;
    // floor keeps the squares on either side of zero apart: -0.5 goes to -1 and 0.5 to 0. A bare
    // cast would give 0 for both and draw a square of double width.
    bool dark = (static_cast<int>(std::floor(px)) + static_cast<int>(std::floor(pz))) & 1;
    Colour ground = dark ? Colour{0.2f, 0.32f, 0.12f} : Colour{0.75f, 0.7f, 0.5f};
    return mix(horizon, ground, clamp01(-y * 4));
}

/** One face of the cube map. Texel (s, t) of each face looks along GL's cube-map direction for
    that face; the render system turns world directions into lookups with z reversed, so the
    picture is evaluated at the world direction (x, y, -z). */
Picture makeSkyFace(int face)
{
    const int size = 128;
    Picture pic(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float sc = (x + 0.5f) / size * 2 - 1, tc = (y + 0.5f) / size * 2 - 1;
            float d[3];
            // One component is 1 or -1 in each case, so the length below is at least 1. The case
            // numbers must follow the order of the face names in writeMedia, whose loop index
            // serves for both.
            switch (face)
            {
            case 0: d[0] = 1; d[1] = -tc; d[2] = -sc; break;   // +x
            case 1: d[0] = -1; d[1] = -tc; d[2] = sc; break;   // -x
            case 2: d[0] = sc; d[1] = 1; d[2] = tc; break;     // +y
            case 3: d[0] = sc; d[1] = -1; d[2] = -tc; break;   // -y
            case 4: d[0] = sc; d[1] = -tc; d[2] = 1; break;    // +z
            default: d[0] = -sc; d[1] = -tc; d[2] = -1; break; // -z
            }
            float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            pic.at(x, y) = environment(d[0] / len, d[1] / len, -d[2] / len);
        }
    return pic;
}

// Averages two by two pixels into one and stops each side at 1. On a side of 1 std::min repeats
// the pixel, so n is still 4. A longer odd side loses its last row or column: 5 becomes 2, made
// from pixels 0 to 3.
Picture halve(const Picture& src)
{
    Picture dst(std::max(1, src.width / 2), std::max(1, src.height / 2));
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x)
        {
            Colour sum{0, 0, 0};
            int n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    int sx = std::min(src.width - 1, x * 2 + dx), sy = std::min(src.height - 1, y * 2 + dy);
                    sum = sum + src.at(sx, sy);
                    ++n;
                }
            dst.at(x, y) = sum * (1.0f / n);
        }
    return dst;
}

/// DXT1 blocks of a picture, left to right and top to bottom; edge pixels fill partial blocks.
std::vector<unsigned char> compressDXT1(const Picture& pic)
{
    std::vector<unsigned char> rgba = pic.bytes(4);
    std::vector<unsigned char> out;
    for (int by = 0; by < pic.height; by += 4)
        for (int bx = 0; bx < pic.width; bx += 4)
        {
            // Sixteen pixels of four bytes. A 1 x 1 level still fills a whole block with copies of
            // its pixel and so takes 8 bytes.
            unsigned char block[64];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    int sx = std::min(pic.width - 1, bx + x), sy = std::min(pic.height - 1, by + y);
                    std::memcpy(block + (y * 4 + x) * 4, &rgba[(static_cast<size_t>(sy) * pic.width + sx) * 4], 4);
                }
            unsigned char encoded[8];
            // The 0 asks for no alpha block, so just the 8 colour bytes of DXT1 are written.
            stb_compress_dxt_block(encoded, block, 0, STB_DXT_HIGHQUAL);
            out.insert(out.end(), encoded, encoded + 8);
        }
    return out;
}

// Stores the lowest byte first whatever the machine's own order, as DDS needs: 256 becomes 0, 1,
// 0, 0. b must already reach offset + 3.
void put32(std::vector<unsigned char>& b, size_t offset, Vesk::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<unsigned char>(v >> (8 * i));
}

/** Stone slabs whose levels are made by filtering level 0 and then tinted one colour per
    level, so that on a floor going into the distance the bands show which level is drawn. */
void writeFloorDDS(const String& path)
{
    const int size = 256;
    Picture level(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            bool grout = x % 64 < 3 || y % 64 < 3;
            float shade = 0.75f + 0.2f * hash(x / 64, y / 64) + 0.05f * hash(x, y);
            level.at(x, y) = grout ? Colour{0.25f, 0.25f, 0.25f} : Colour{0.9f, 0.9f, 0.88f} * shade;
        }
    const Colour tints[] = {{1, 1, 1},          {1, 0.45f, 0.45f}, {1, 0.75f, 0.35f}, {1, 1, 0.4f},
                            {0.45f, 1, 0.45f}, {0.4f, 0.95f, 1},  {0.45f, 0.55f, 1}, {0.75f, 0.45f, 1},
                            {1, 0.45f, 0.9f}};
    std::vector<unsigned char> payload;
    int levels = 0;
    for (;; ++levels)
    {
        // The tint goes on a copy; tinting level itself would carry each colour through halve and
        // pile the tints up from level to level.
        Picture tinted = level;
        for (Colour& c : tinted.pixels)
            c = c * tints[levels % 9];
        std::vector<unsigned char> blocks = compressDXT1(tinted);
        payload.insert(payload.end(), blocks.begin(), blocks.end());
        // Tested after the level is stored, so the 1 x 1 level belongs to the chain. From 256 down
        // that makes nine levels, one per tint. The break skips the loop's increment, and the
        // ++levels after the loop makes up for it, turning 8 into 9.
        if (level.width == 1 && level.height == 1)
            break;
        level = halve(level);
    }
    ++levels;

    // Four bytes of magic and a 124-byte header. Offsets below count from the start of the file,
    // and fields not set stay zero.
    std::vector<unsigned char> file(128, 0);
    std::memcpy(&file[0], "DDS ", 4);
    put32(file, 4, 124);
    put32(file, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000); // caps, size, pixel format, mips, linear size
    put32(file, 12, size);
    put32(file, 16, size);
    // The size of level 0 alone: 64 * 64 blocks of 8 bytes, or 32768.
    put32(file, 20, size / 4 * size / 4 * 8);
    put32(file, 28, static_cast<Vesk::uint32>(levels));
    put32(file, 76, 32);
    put32(file, 80, 0x4); // four-character code
    std::memcpy(&file[84], "DXT1", 4);
    put32(file, 108, 0x1000 | 0x8 | 0x400000); // texture, complex, mipmap
    file.insert(file.end(), payload.begin(), payload.end());

    FILE* f = std::fopen(path.c_str(), "wb");
    // Testing f first keeps a failed open away from fwrite. The result of fclose counts as well,
    // because buffered bytes may reach the disk only then.
    bool ok = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        VESK_EXCEPT(Vesk::Exception::ERR_CANNOT_WRITE_TO_FILE, "Unable to write image file '" + path + "'",
                    "VeskDemo::writeMedia");
}

}

namespace {

// Registers: local[0..3] the world-view-projection rows, local[4] the lamp and local[5]
// the eye, both in object space.
const char* const kPerPixelVertexProgram =
    "!!ARBvp1.0\n"
    "PARAM mvp[4] = { program.local[0..3] };\n"
    "PARAM lamp = program.local[4];\n"
    "PARAM eye = program.local[5];\n"
    "ATTRIB pos = vertex.position;\n"
    "DP4 result.position.x, mvp[0], pos;\n"
    "DP4 result.position.y, mvp[1], pos;\n"
    "DP4 result.position.z, mvp[2], pos;\n"
    "DP4 result.position.w, mvp[3], pos;\n"
    "MOV result.texcoord[0], vertex.normal;\n"
    "SUB result.texcoord[1], lamp, pos;\n"
    "SUB result.texcoord[2], eye, pos;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";

// colour = base * (lamp * max(n.l, 0) + ambient) + lamp * max(n.h, 0)^exponent, with n, l
// and h = normalise(l + v) normalised per pixel. local[0] lamp colour, local[1] ambient,
// local[2].x specular exponent.
const char* const kPerPixelFragmentProgram =
    "!!ARBfp1.0\n"
    "PARAM lamp = program.local[0];\n"
    "PARAM ambient = program.local[1];\n"
    "PARAM exponent = program.local[2];\n"
    "TEMP n, l, v, h, t, diffuse;\n"
    "DP3 t.x, fragment.texcoord[0], fragment.texcoord[0];\n"
    "RSQ t.x, t.x;\n"
    "MUL n, fragment.texcoord[0], t.x;\n"
    "DP3 t.x, fragment.texcoord[1], fragment.texcoord[1];\n"
    "RSQ t.x, t.x;\n"
    "MUL l, fragment.texcoord[1], t.x;\n"
    "DP3 t.x, fragment.texcoord[2], fragment.texcoord[2];\n"
    "RSQ t.x, t.x;\n"
    "MUL v, fragment.texcoord[2], t.x;\n"
    "ADD h, l, v;\n"
    "DP3 t.x, h, h;\n"
    "RSQ t.x, t.x;\n"
    "MUL h, h, t.x;\n"
    "DP3_SAT t.x, n, l;\n"
    "DP3_SAT t.y, n, h;\n"
    "POW t.y, t.y, exponent.x;\n"
    "MAD diffuse, lamp, t.x, ambient;\n"
    "MUL diffuse, diffuse, fragment.color;\n"
    "MAD result.color.xyz, lamp, t.y, diffuse;\n"
    "MOV result.color.w, fragment.color.w;\n"
    "END\n";

// Binary mode keeps the line ends as they stand in the string. A stream that failed to open stays
// failed, so the test after the write catches that too.
void writeText(const String& path, const char* text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        VESK_EXCEPT(Vesk::Exception::ERR_CANNOT_WRITE_TO_FILE, "Unable to write program file '" + path + "'",
                    "VeskDemo::writeMedia");
}

}

void writeMedia(const String& dir)
{
    writeText(dir + "/perpixel.vp", kPerPixelVertexProgram);
    writeText(dir + "/perpixel.fp", kPerPixelFragmentProgram);
    writePNG(dir + "/bricks.png", makeBricks());
    writePNG(dir + "/panels.png", makePanels());
    writePNG(dir + "/lightmap.png", makeLightMap());
    writePNG(dir + "/slide.png", makeSlide());
    writeFloorDDS(dir + "/floor.dds");
    // The face order and names GL cube maps are read with.
    static const char* const faces[6] = {"rt", "lf", "up", "dn", "fr", "bk"};
    for (int i = 0; i < 6; ++i)
        writePNG(dir + "/sky_" + faces[i] + ".png", makeSkyFace(i));
}

// x runs fastest, then y, then z, so voxel (x, y, z) starts at byte ((z * size + y) * size + x) *
// 4. A size of 0 gives an empty vector.
std::vector<unsigned char> makeVolume(size_t size)
{
    std::vector<unsigned char> out;
    out.reserve(size * size * size * 4);
    for (size_t z = 0; z < size; ++z)
        for (size_t y = 0; y < size; ++y)
            for (size_t x = 0; x < size; ++x)
            {
                float fx = (x + 0.5f) / size * 2 - 1, fy = (y + 0.5f) / size * 2 - 1, fz = (z + 0.5f) / size * 2 - 1;
                float r = std::sqrt(fx * fx + fy * fy + fz * fz);
                // The cosine repeats about every 0.39 of radius, which makes the shells. The
                // factor swings between 0.3 and 1, so the dark shells keep some of the colour that
                // position gives them.
                float shell = 0.3f + 0.7f * (0.5f + 0.5f * std::cos(r * 16));
                out.push_back(byte((0.5f + 0.5f * fx) * shell));
                out.push_back(byte((0.5f + 0.5f * fy) * shell));
                out.push_back(byte((0.5f + 0.5f * fz) * shell));
                out.push_back(255);
            }
    return out;
}

}
