/*
 * Builds image files in memory for tests and manages the scratch directories they may be written
 * to. The PNG, TGA, BMP and JPG encoders pass a local byte vector to stb's callback writers, which
 * fill it through one shared callback, while the DDS encoder lays out its header by hand and
 * copies the payload behind it. A directory from makeTempDir is registered with a GoogleTest
 * listener, which deletes the registered paths once the whole program has passed. Directories from
 * makeDir are not registered, so they go only if they lie inside a registered one.
 */
#include "VeskTestMedia.h"

#include "VeskTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#   pragma GCC diagnostic push
#   pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#   pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#   pragma GCC diagnostic pop
#endif

namespace VeskTest {

namespace {
// stb may hand over one image in several pieces, so this adds to the end of the vector and never
// replaces its contents. The context is the Bytes object whose address the encoder passed.
void append(void* context, void* data, int size)
{
    Bytes* out = static_cast<Bytes*>(context);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    out->insert(out->end(), p, p + size);
}
}

Bytes encodePNG(int width, int height, int comp, const void* pixels)
{
    Bytes out;
    // The last argument is the row stride in bytes: width * comp means rows without padding, for
    // example 48 for 16 RGB pixels.
    stbi_write_png_to_func(append, &out, width, height, comp, pixels, width * comp);
    return out;
}

Bytes encodeTGA(int width, int height, int comp, const void* pixels)
{
    Bytes out;
    stbi_write_tga_to_func(append, &out, width, height, comp, pixels);
    return out;
}

Bytes encodeBMP(int width, int height, int comp, const void* pixels)
{
    Bytes out;
    stbi_write_bmp_to_func(append, &out, width, height, comp, pixels);
    return out;
}

Bytes encodeJPG(int width, int height, int comp, const void* pixels, int quality)
{
    Bytes out;
    stbi_write_jpg_to_func(append, &out, width, height, comp, pixels, quality);
    return out;
}

Bytes encodeDDS(const DDSDesc& d, const Bytes& payload)
{
    // The DX10 code adds 20 bytes to the header: 4 magic bytes plus 124 header bytes give 128, and
    // the extension makes 148. The vector starts zeroed, so header fields not written below read
    // as 0.
    const bool dx10 = d.fourCC == fourCC("DX10");
    const size_t headerSize = dx10 ? 148 : 128;
    Bytes out(headerSize + payload.size(), 0);
    // Writes the value lowest byte first whatever the host's byte order: 124 at offset 4 becomes
    // 7C 00 00 00.
    auto put = [&](size_t offset, Vesk::uint32 v) {
        for (int i = 0; i < 4; ++i)
            out[offset + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    out[0] = 'D';
    out[1] = 'D';
    out[2] = 'S';
    out[3] = ' ';
    Vesk::uint32 flags = 0x1 | 0x2 | 0x4 | 0x1000;
    if (d.mipCount)
        flags |= 0x20000;
    if (d.volume)
        flags |= 0x800000;
    put(4, 124);
    put(8, flags);
    put(12, d.height);
    put(16, d.width);
    put(24, d.depth);
    put(28, d.mipCount);
    put(76, 32);
    // A non-zero fourCC replaces pfFlags altogether, though the bit count and masks are still
    // written as given.
    put(80, d.fourCC ? 0x4u : d.pfFlags);
    put(84, d.fourCC);
    put(88, d.bitCount);
    for (int i = 0; i < 4; ++i)
        put(92 + 4 * i, d.masks[i]);
    Vesk::uint32 caps1 = 0x1000;
    // A count of 1 is written to the header and sets its flag above, but adds no mipmap capability
    // bits; those start at 2 levels.
    if (d.mipCount > 1)
        caps1 |= 0x400008;
    put(108, caps1);
    Vesk::uint32 caps2 = 0;
    if (d.cube)
        caps2 |= 0x200 | 0xFC00;
    if (d.volume)
        caps2 |= 0x200000;
    put(112, caps2);
    if (dx10)
    {
        put(128, d.dxgiFormat);
        put(132, d.dimension);
        put(136, d.miscFlag);
        put(140, d.arraySize);
    }
    std::copy(payload.begin(), payload.end(), out.begin() + static_cast<long>(headerSize));
    return out;
}

namespace {

/// Removes the temporary directories when every test of the program passed; a
/// failure keeps them to look at.
class TempDirCleaner : public ::testing::EmptyTestEventListener
{
public:
    static TempDirCleaner& instance()
    {
        static TempDirCleaner* cleaner = [] {
            // Append hands ownership to GoogleTest, so the listener is allocated with new and not
            // deleted here. The static initialiser runs once, which registers it a single time.
            auto* c = new TempDirCleaner();
            ::testing::UnitTest::GetInstance()->listeners().Append(c);
            return c;
        }();
        return *cleaner;
    }
    void add(const Vesk::String& path) { mPaths.push_back(path); }
    void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override
    {
        if (!unitTest.Passed())
            return;
        for (const Vesk::String& path : mPaths)
        {
            // With the error code overload a directory that cannot be deleted is skipped instead
            // of throwing out of the listener.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        mPaths.clear();
    }

private:
    std::vector<Vesk::String> mPaths;
};

}

Vesk::String makeTempDir(const Vesk::String& prefix)
{
    // No mkdtemp on Windows: pick a random suffix until create_directory makes a new one.
    static std::mt19937 rng(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        Vesk::String path = artifactPath(prefix + "-" + std::to_string(rng() % 1000000000u));
        std::error_code ec;
        // False with no error set means that the name already exists, so the loop tries another
        // suffix. A real error is thrown at once, since another name would not help.
        if (std::filesystem::create_directory(path, ec))
        {
            TempDirCleaner::instance().add(path);
            return path;
        }
        if (ec)
            throw std::runtime_error("cannot create " + path + ": " + ec.message());
    }
    throw std::runtime_error("no free temporary directory name for " + prefix);
}

void makeDir(const Vesk::String& path)
{
    std::error_code ec;
    if (!std::filesystem::create_directory(path, ec))
        throw std::runtime_error("cannot create " + path + (ec ? ": " + ec.message() : ": exists"));
}

bool makeSymlink(const Vesk::String& target, const Vesk::String& link)
{
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

void writeFile(const Vesk::String& path, const Bytes& bytes)
{
    std::ofstream f(path.c_str(), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}
