// Textures and their pixel buffers on the real driver: formats, uploads and read-backs,
// sub-boxes, mipmaps, rounding to powers of two, cube maps, the warning texture, GPU
// blits and the errors of bad sizes, boxes and files.

// Before the GL headers, whose X11 macros clash with its names.
#include "VeskTestMedia.h"
#include "VeskGLTestFixture.h"
#include "VeskDriverSeam.h"

#include "VeskException.h"
#include "textures/VeskGLHardwarePixelBuffer.h"
#include "textures/VeskGLPixelFormat.h"
#include "core/VeskGLRenderSystem.h"
#include "textures/VeskGLTexture.h"
#include "textures/VeskGLTextureManager.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"

#include <cstring>
#include <random>

using namespace Vesk;
using namespace VeskTest;

namespace {

// Default usage for manual(). Tests that want mipmaps generated pass TU_DEFAULT instead, so the
// other textures hold just what the test uploads.
const int STATIC_USE = TU_STATIC_WRITE_ONLY;

// The generator is seeded by the caller, so the same seed and length give the same bytes on every
// run and a failed comparison can be repeated. Each byte is the low eight bits of one draw.
Bytes randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<unsigned char>(rng());
    return b;
}

/// A plain engine, or one whose capabilities the test decides.
class TextureTest : public GLTest
{
protected:
    // Textures go with the manager, before the engine.
    TextureTest()
        : GLTest("GLTextureTests.log",
                 GLBringUp().broughtUpByTheTest().noErrorCheckAtEnd().removingTexturesAtEnd())
    {
    }

    // Ownership stays here: bringUpWithCaps fills the object and hands the engine setup a raw
    // pointer to it. It remains null in tests that call bringUp() directly.
    std::unique_ptr<RenderSystemCapabilities> custom;

    /// Capabilities of a driver with DXT and float textures, and what `setup` adds or leaves out.
    template <typename F> void bringUpWithCaps(F setup)
    {
        custom.reset(new RenderSystemCapabilities());
        custom->setRenderSystemName("OpenGL Rendering Subsystem");
        custom->setCapability(CAP_TEXTURE_COMPRESSION);
        custom->setCapability(CAP_TEXTURE_COMPRESSION_DXT);
        custom->setCapability(CAP_TEXTURE_FLOAT);
        custom->setCapability(CAP_CUBEMAPPING);
        // Runs after the defaults, so a test can take one away again as well as add to them, and
        // before bringUp(), so the engine starts with the finished set.
        setup(*custom);
        how.withCapabilities(custom.get());
        bringUp();
    }
    // tm() dereferences the singleton without a check, so a missing manager is reported here as a
    // plain test failure.
    void prepare() override { ASSERT_NE(TextureManager::getSingletonPtr(), nullptr); }

    TextureManager& tm() { return TextureManager::getSingleton(); }

    // Format and size are requests: the texture may report others, as PF_R8G8B8 becoming
    // PF_X8R8G8B8. The count in mips leaves out the base level, so 0 gives one level and 3 on an 8
    // x 8 texture gives 8, 4, 2 and 1. Names must be unique within a test, because the manager
    // finds textures by name.
    TexturePtr manual(const String& name, TextureType type, uint w, uint h, uint d, int mips, PixelFormat f,
                      int usage = STATIC_USE)
    {
        return tm().createManual(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, type, w, h, d, mips, f,
                                 usage);
    }

    // Reads the whole buffer into tightly packed memory. An uncompressed f may differ from the
    // buffer's own format and is converted on the way. A compressed buffer has to be read in
    // exactly its own format, or blitToMemory raises.
    Bytes readBack(const HardwarePixelBufferSharedPtr& buf, PixelFormat f)
    {
        // For block formats the size counts whole blocks, also where the edge cuts them: a 12 x 6
        // DXT1 level takes 3 x 2 blocks of 8 bytes, 48 in all.
        Bytes out(PixelUtil::getMemorySize(buf->getWidth(), buf->getHeight(), buf->getDepth(), f));
        buf->blitToMemory(PixelBox(buf->getWidth(), buf->getHeight(), buf->getDepth(), f, out.data()));
        return out;
    }

    /// A one-level DXT1 texture of w x h holding the blocks start.
    TexturePtr dxt1Level(const String& name, uint w, uint h, const Bytes& start)
    {
        TexturePtr t = manual(name, TEX_TYPE_2D, w, h, 1, 0, PF_DXT1);
        // PixelBox takes a mutable pointer even for a source, hence the cast; the upload only
        // reads. start must hold every block of the level, since the box carries no length to
        // check against.
        t->getBuffer()->blitFromMemory(PixelBox(w, h, 1, PF_DXT1, const_cast<unsigned char*>(start.data())));
        return t;
    }

    // Makes a fresh directory and registers it as a resource location, so files a test writes
    // there later load by their bare names. It needs the engine up, because it uses the resource
    // group manager's singleton.
    String mediaDir()
    {
        String dir = makeTempDir("media");
        ResourceGroupManager::getSingleton().addResourceLocation(dir);
        return dir;
    }
};

// Turns a raised engine exception into "source: description", so that one comparison checks both
// who raised it and why. Exceptions of other types pass through and fail the test.
String exceptionText(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const Exception& ex)
    {
        return ex.getSource() + ": " + ex.getDescription();
    }
    // A value no real error produces, so a call that wrongly succeeds shows up as a text mismatch,
    // and tests can also compare against it to demand success.
    return "no exception";
}

}

// Each row makes three comparisons: the driver's format against the expected one, the upload
// against a read in the same format, and a read in the buffer's format against the engine's own
// software conversion of the source.
TEST_F(TextureTest, FormatsUploadConvertedAndReadBackExactly)
{
    bringUp();
    struct Row
    {
        const char* what;
        TextureType type;
        uint w, h, d;
        PixelFormat texFormat;  // asked for
        PixelFormat bufFormat;  // what the driver really holds
        PixelFormat srcFormat;  // uploaded in
    };
    // The 3-wide RGB row and the 7-wide L8 row have rows of 9 and 7 bytes, which are not multiples
    // of four, so they fail if the unpack or pack alignment stays at GL's default.
    const Row rows[] = {
        {"2D RGBA8 from bytes RGBA", TEX_TYPE_2D, 16, 8, 1, PF_A8R8G8B8, PF_A8R8G8B8, PF_BYTE_RGBA},
        {"2D RGBA8 from B8G8R8A8 words", TEX_TYPE_2D, 8, 8, 1, PF_A8R8G8B8, PF_A8R8G8B8, PF_B8G8R8A8},
        {"2D RGBA8 from R8G8B8A8 words", TEX_TYPE_2D, 8, 8, 1, PF_A8R8G8B8, PF_A8R8G8B8, PF_R8G8B8A8},
        {"2D RGB8 from bytes RGB", TEX_TYPE_2D, 3, 5, 1, PF_R8G8B8, PF_X8R8G8B8, PF_BYTE_RGB},
        {"2D A4R4G4B4", TEX_TYPE_2D, 8, 4, 1, PF_A4R4G4B4, PF_A4R4G4B4, PF_A4R4G4B4},
        {"2D A1R5G5B5", TEX_TYPE_2D, 8, 4, 1, PF_A1R5G5B5, PF_A1R5G5B5, PF_A1R5G5B5},
        {"2D A2R10G10B10", TEX_TYPE_2D, 4, 4, 1, PF_A2R10G10B10, PF_A2R10G10B10, PF_A2R10G10B10},
        {"2D SHORT_RGBA", TEX_TYPE_2D, 4, 4, 1, PF_SHORT_RGBA, PF_SHORT_RGBA, PF_SHORT_RGBA},
        {"2D L8", TEX_TYPE_2D, 7, 3, 1, PF_L8, PF_L8, PF_L8},
        {"2D L16", TEX_TYPE_2D, 4, 4, 1, PF_L16, PF_L16, PF_L16},
        {"2D A8", TEX_TYPE_2D, 4, 4, 1, PF_A8, PF_A8, PF_A8},
        {"2D byte LA", TEX_TYPE_2D, 4, 4, 1, PF_BYTE_LA, PF_BYTE_LA, PF_BYTE_LA},
        {"2D float16 RGBA", TEX_TYPE_2D, 4, 4, 1, PF_FLOAT16_RGBA, PF_FLOAT16_RGBA, PF_FLOAT16_RGBA},
        {"2D float32 RGBA", TEX_TYPE_2D, 4, 4, 1, PF_FLOAT32_RGBA, PF_FLOAT32_RGBA, PF_FLOAT32_RGBA},
        {"2D float32 R", TEX_TYPE_2D, 4, 4, 1, PF_FLOAT32_R, PF_FLOAT32_R, PF_FLOAT32_R},
        {"2D float16 GR", TEX_TYPE_2D, 4, 4, 1, PF_FLOAT16_GR, PF_FLOAT16_GR, PF_FLOAT16_GR},
        {"2D DXT1", TEX_TYPE_2D, 8, 8, 1, PF_DXT1, PF_DXT1, PF_DXT1},
        {"2D DXT3", TEX_TYPE_2D, 8, 4, 1, PF_DXT3, PF_DXT3, PF_DXT3},
        {"2D DXT5", TEX_TYPE_2D, 4, 8, 1, PF_DXT5, PF_DXT5, PF_DXT5},
        {"1D RGBA8", TEX_TYPE_1D, 32, 1, 1, PF_A8R8G8B8, PF_A8R8G8B8, PF_A8R8G8B8},
        {"3D RGBA8 from bytes RGBA", TEX_TYPE_3D, 4, 4, 4, PF_A8R8G8B8, PF_A8R8G8B8, PF_BYTE_RGBA},
        {"cube RGBA8", TEX_TYPE_CUBE_MAP, 8, 8, 1, PF_A8R8G8B8, PF_A8R8G8B8, PF_A8R8G8B8},
    };
    int n = 0;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        TexturePtr t = manual("fmt" + std::to_string(n++), r.type, r.w, r.h, r.d, 0, r.texFormat);
        // Has to stop the row: the buffer's format decides the size and layout of the comparisons
        // below.
        ASSERT_EQ(t->getFormat(), r.bufFormat);
        for (size_t face = 0; face < t->getNumFaces(); ++face)
        {
            HardwarePixelBufferSharedPtr buf = t->getBuffer(face, 0);
            ASSERT_EQ(buf->getWidth(), r.w);
            ASSERT_EQ(buf->getFormat(), r.bufFormat);
            // Seeds 11 to 16 give the six faces of the cube different bytes, so the contents of
            // one face cannot pass for those of another.
            Bytes src = randomBytes(PixelUtil::getMemorySize(r.w, r.h, r.d, r.srcFormat), 11 + unsigned(face));
            // Random bits can form NaNs, whose bit patterns need not survive a conversion, so
            // floating-point sources are overwritten with ordinary numbers before the upload.
            if (PixelUtil::isFloatingPoint(r.srcFormat))
            {
                // Values a half float holds exactly.
                for (size_t i = 0; i + 1 < src.size(); i += 2)
                {
                    // The value is k/64 with k from 0 to 63, which fits the ten mantissa bits of a
                    // half. Byte 200 gives 200 % 64 = 8, then 8/64 = 0.125, stored as 0x3000.
                    uint16 h = floatToHalf(static_cast<float>(src[i] % 64) / 64.0f);
                    // The 32-bit formats leave on the first pass, before anything is written; the
                    // loop below fills them four bytes at a time.
                    if (r.srcFormat == PF_FLOAT32_RGBA || r.srcFormat == PF_FLOAT32_R)
                        break;
                    std::memcpy(&src[i], &h, 2);
                }
                if (r.srcFormat == PF_FLOAT32_RGBA || r.srcFormat == PF_FLOAT32_R)
                    for (size_t i = 0; i + 3 < src.size(); i += 4)
                    {
                        // Sevenths are chosen because a half float cannot hold 1/7 exactly: the
                        // byte-for-byte comparison fails if the driver quietly stores 16-bit
                        // floats.
                        float f = static_cast<float>(src[i]) / 7.0f;
                        std::memcpy(&src[i], &f, 4);
                    }
            }
            buf->blitFromMemory(PixelBox(r.w, r.h, r.d, r.srcFormat, src.data()));
            // glGetError also clears the flag it returns, so an error caught here belongs to this
            // row and does not spill into the next.
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // Read back in the upload's format: GL converts both ways, exactly for these.
            Bytes back = readBack(buf, r.srcFormat);
            ASSERT_EQ(back, src);
            // And in the buffer's own format, through the engine's conversion where they differ.
            Bytes own = readBack(buf, r.bufFormat);
            // On a little-endian host the unused high byte of each 32-bit word is byte 3, then 7,
            // 11 and so on. It is set to zero because the software conversion below is expected to
            // leave zero there.
            if (r.bufFormat == PF_X8R8G8B8)
                for (size_t i = 3; i < own.size(); i += 4)
                    own[i] = 0; // the unused byte is GL's to fill
            // Compressed rows have the same source and buffer format, so their second read has
            // nothing to convert and the comparison with src above already covers them.
            if (!PixelUtil::isCompressed(r.srcFormat))
            {
                Bytes expected(own.size());
                PixelUtil::bulkPixelConversion(PixelBox(r.w, r.h, r.d, r.srcFormat, src.data()),
                                               PixelBox(r.w, r.h, r.d, r.bufFormat, expected.data()));
                ASSERT_EQ(own, expected);
            }
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The texture reports the format it really holds, and the engine converts in software in both
// directions between that and the packed one-byte texels.
TEST_F(TextureTest, FormatsWithoutGLLayoutAreConvertedOnTheWay)
{
    bringUp();
    // A4L4 has no GL client format: the engine converts it into the two-byte form GL stores.
    TexturePtr t = manual("a4l4", TEX_TYPE_2D, 4, 4, 1, 0, PF_A4L4);
    ASSERT_EQ(t->getFormat(), PF_BYTE_LA);
    Bytes src = randomBytes(16, 3);
    t->getBuffer()->blitFromMemory(PixelBox(4, 4, 1, PF_A4L4, src.data()));
    Bytes back = readBack(t->getBuffer(), PF_BYTE_LA);
    for (size_t i = 0; i < 16; ++i)
    {
        // Multiplying a nibble by 17 repeats it in both halves of the byte, so 0 stays 0 and 15
        // becomes 255. Source 0x3C has luminance 12 and alpha 3, which read back as 204 and then
        // 51.
        EXPECT_EQ(back[2 * i], (src[i] & 0x0F) * 17) << i;
        EXPECT_EQ(back[2 * i + 1], (src[i] >> 4) * 17) << i;
    }
    // Read back into a format GL cannot write either.
    Bytes again(16);
    t->getBuffer()->blitToMemory(PixelBox(4, 4, 1, PF_A4L4, again.data()));
    // The round trip loses nothing, because each 17 * n scales back to the same four-bit n.
    EXPECT_EQ(again, src);
}

// Walks the whole pixel format enumeration and makes raw GL calls with the table's format and
// type, so a wrong row fails by itself instead of being hidden by the engine's conversions.
TEST_F(TextureTest, EveryFormatTableRowUploadsReadsAndReadsTheWindowBack)
{
    // Each client layout of the table goes to GL as it is: GL must take it in an upload,
    // write it in glGetTexImage and in glReadPixels, and the colour must keep its channels
    // in place (red stays red: a swapped packing would come back blue).
    bringUp();
    RenderWindow* w = static_cast<RenderWindow*>(e.rs->getRenderTarget("main"));
    ASSERT_NE(w, nullptr);
    const uint W = 4, H = 2;
    int tested = 0;
    // The bounds come from the enumeration, so a format added between them is tested without a
    // change here.
    for (int i = PF_UNKNOWN + 1; i < PF_COUNT; ++i)
    {
        const PixelFormat f = static_cast<PixelFormat>(i);
        const GLenum format = GLPixelUtil::getGLOriginFormat(f), type = GLPixelUtil::getGLOriginDataType(f);
        // Compressed rows have a format and no type: their uploads are tested above.
        if (format == 0 || type == 0)
            continue;
        SCOPED_TRACE(PixelUtil::getFormatName(f));
        ++tested;
        const size_t bytes = PixelUtil::getMemorySize(W, H, 1, f);
        const size_t pixelBytes = PixelUtil::getNumElemBytes(f);
        Bytes red(bytes);
        // Texels are packed one by one at their byte offsets: for a two-byte format the eight
        // texels start at 0, 2, 4 and so on up to 14.
        for (size_t p = 0; p < W * H; ++p)
            PixelUtil::packColour(1.0f, 0.0f, 0.0f, 1.0f, f, &red[p * pixelBytes]);
        float er, eg, eb, ea;
        // The expected colour is what the format itself makes of red. A format that lacks a
        // channel is thus held to what it can store, not to a plain (1, 0, 0).
        PixelUtil::unpackColour(&er, &eg, &eb, &ea, f, red.data());
        // The two-channel GR rows travel as luminance + alpha: a window read gives the
        // framebuffer's alpha for their green, so only red is theirs to compare there.
        const bool grAsLuminanceAlpha = format == GL_LUMINANCE_ALPHA && !PixelUtil::isLuminance(f);
        // Compares the first texel only, which is enough because the image is one flat colour. The
        // tolerance of 0.02 is about five steps of an 8-bit channel and covers rounding, yet is
        // far below the jump a swapped channel makes. Alpha is not compared.
        auto expectRed = [&](const Bytes& got, bool redOnly, const char* step) {
            SCOPED_TRACE(step);
            float r, g, b, a;
            PixelUtil::unpackColour(&r, &g, &b, &a, f, got.data());
            EXPECT_NEAR(r, er, 0.02f);
            if (redOnly)
                return;
            EXPECT_NEAR(g, eg, 0.02f);
            EXPECT_NEAR(b, eb, 0.02f);
        };

        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // red is packed without padding between its rows, and alignment 1 tells GL so whatever the
        // texel size.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GLPixelUtil::getClosestGLInternalFormat(f, false)), W, H,
                     0, format, type, red.data());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "upload";
        // The filler makes a read that writes nothing visible: 0x5A bytes do not look like a black
        // or red result.
        Bytes got(bytes, 0x5A);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, type, got.data());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "glGetTexImage";
        expectRed(got, false, "glGetTexImage");
        // Alignment is global GL state. Both values go back to GL's default of 4, which code after
        // this block may rely on.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &tex);

        // The second half reads a cleared window, not a texture, so the same format and type pair
        // is also tried as a glReadPixels destination. No frame is swapped in between, hence the
        // read from the back buffer.
        e.rs->_setRenderTarget(w);
        e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue(1, 0, 0, 1));
        Bytes window(bytes, 0x5A);
        w->copyContentsToMemory(PixelBox(W, H, 1, f, window.data()), RenderTarget::FB_BACK);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "window read-back";
        expectRed(window, grAsLuminanceAlpha, "window read-back");
    }
    // Guards the skip at the top of the loop: if the table lookups returned zero for many formats,
    // the test would otherwise pass without having checked them.
    EXPECT_GT(tested, 30);
}

TEST_F(TextureTest, ASixteenBitGreyAlphaTextureKeepsItsAlpha)
{
    bringUp();
    // Stored as 16-bit luminance + alpha (it used to fall back to 8-bit RGBA).
    TexturePtr t = manual("la16", TEX_TYPE_2D, 4, 4, 1, 0, PF_SHORT_LA);
    // Sixteen texels of two 16-bit channels make 64 bytes. Random values use the low bytes as
    // well, so storage with 8 bits per channel could not return them.
    Bytes src = randomBytes(4 * 4 * 4, 5);
    t->getBuffer()->blitFromMemory(PixelBox(4, 4, 1, PF_SHORT_LA, src.data()));
    EXPECT_EQ(readBack(t->getBuffer(), PF_SHORT_LA), src);
    GLint bits = 0;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLTexture*>(t.get())->getGLTextureName());
    // Asks the driver how many bits it really allocated, which a matching read-back alone does not
    // state.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &bits);
    EXPECT_EQ(bits, 16);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_LUMINANCE_SIZE, &bits);
    EXPECT_EQ(bits, 16);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, B5G6R5KeepsRedInItsLowBits)
{
    // The host's masks put red in bits 0-4; a red texel drawn from it is red.
    bringUp();
    TexturePtr t = manual("b5g6r5", TEX_TYPE_2D, 2, 2, 1, 0, PF_B5G6R5);
    // All five bits of the lowest field are set. Read as R5G6B5 the same word would be pure blue,
    // so a swapped layout shows up as 255 in the third byte below instead of the first.
    const uint16 red = 0x001F;
    const uint16 texels[4] = {red, red, red, red};
    t->getBuffer()->blitFromMemory(PixelBox(2, 2, 1, PF_B5G6R5, const_cast<uint16*>(texels)));
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    Bytes rgba = readBack(t->getBuffer(), PF_BYTE_RGBA);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[2], 0);
    uint16 back[4] = {0, 0, 0, 0};
    t->getBuffer()->blitToMemory(PixelBox(2, 2, 1, PF_B5G6R5, back));
    // Looks at the last texel, so the whole 2 x 2 image must have made the trip, not just its
    // first row.
    EXPECT_EQ(back[3], red);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, R5G6B5KeepsTheLowBitOfGreenWhereTheDriverStores565)
{
    bringUp();
    // Green's lowest bit alone: 5-5-5 storage loses it, 5-6-5 keeps it.
    const uint16 lowGreen = 0x0020;
    struct Case
    {
        const char* what;
        bool disable565;
        GLenum internal;
        uint16 back;
    };
    const Case cases[] = {{"driver with GL_RGB565", false, GL_RGB565, lowGreen},
                          {"driver without it", true, GL_RGB5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Lives inside the loop body, so the changes made for one case end with that case.
        DriverSeam seam;
        if (c.disable565)
        {
            // Either the extension or the GL version is enough to offer GL_RGB565, so both flags
            // have to go to bring out the 5-5-5 fallback.
            seam.disable(__GLEW_ARB_ES2_compatibility);
            seam.disable(__GLEW_VERSION_4_1);
        }
        if (!c.disable565 && !GLPixelUtil::driverHasRGB565())
            GTEST_SKIP() << "the driver has neither GL_ARB_ES2_compatibility nor GL 4.1";
        TexturePtr t = manual(String("r5g6b5 ") + c.what, TEX_TYPE_2D, 2, 2, 1, 0, PF_R5G6B5);
        const uint16 texels[4] = {lowGreen, lowGreen, lowGreen, lowGreen};
        t->getBuffer()->blitFromMemory(PixelBox(2, 2, 1, PF_R5G6B5, const_cast<uint16*>(texels)));
        GLint internal = 0;
        glBindTexture(GL_TEXTURE_2D, std::static_pointer_cast<GLTexture>(t)->getGLTextureName());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(GLenum(internal), c.internal);
        // Starts at 1, which neither case expects, so a read that leaves the memory untouched
        // cannot pass.
        uint16 back[4] = {1, 1, 1, 1};
        t->getBuffer()->blitToMemory(PixelBox(2, 2, 1, PF_R5G6B5, back));
        EXPECT_EQ(back[0], c.back);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Covers both sides of a partial upload: that each texel lands where the boxes say, and that the
// row length and skips needed for it do not stay set in GL, where they would skew later uploads.
TEST_F(TextureTest, SubBoxesLandInTheirTexelsAndPixelStoreIsRestored)
{
    bringUp();
    TexturePtr t = manual("sub", TEX_TYPE_2D, 16, 16, 1, 0, PF_A8R8G8B8);
    HardwarePixelBufferSharedPtr buf = t->getBuffer();
    std::vector<uint32> zero(256, 0);
    // Gives the texels outside the box a known value; without it their contents would be undefined
    // and could not be compared.
    buf->blitFromMemory(PixelBox(16, 16, 1, PF_A8R8G8B8, zero.data()));
    // A 4 x 3 box at (2, 3) of a 64-wide source goes to (5, 7) of the texture.
    std::vector<uint32> big(64 * 8);
    // Each source texel holds its own index under an opaque alpha, so a wrong offset or pitch
    // shows in the value itself.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = 0xFF000000u | static_cast<uint32>(i);
    PixelBox src(Box(0, 0, 0, 64, 8, 1), PF_A8R8G8B8, big.data());
    // Right, bottom and back bounds are exclusive: 2 to 6 is four texels and 3 to 6 three rows.
    // Source and destination have the same size, so nothing is scaled.
    buf->blitFromMemory(src.getSubVolume(Box(2, 3, 0, 6, 6, 1)), Box(5, 7, 0, 9, 10, 1));
    std::vector<uint32> back(256);
    buf->blitToMemory(PixelBox(16, 16, 1, PF_A8R8G8B8, back.data()));
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 16; ++x)
        {
            // Maps a destination texel back to its source. Texel (5, 7) comes from row 3, column
            // 2, which is big[3 * 64 + 2] = big[194], so 0xFF0000C2 is expected.
            uint32 expected = (x >= 5 && x < 9 && y >= 7 && y < 10) ? big[(y - 7 + 3) * 64 + (x - 5 + 2)] : 0;
            ASSERT_EQ(back[y * 16 + x], expected) << x << "," << y;
        }
    GLint v[4];
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &v[0]);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &v[1]);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &v[2]);
    glGetIntegerv(GL_UNPACK_IMAGE_HEIGHT, &v[3]);
    // These are GL's own initial values: no row length, no skip, alignment 4 and no image height.
    EXPECT_EQ(std::vector<GLint>(v, v + 4), (std::vector<GLint>{0, 0, 4, 0}));

    // Rows of 9 bytes: a 3-wide RGB box needs alignment 1, a 3-wide RGBA one keeps 4.
    EXPECT_EQ(GLPixelStore::forBox(PixelBox(3, 2, 1, PF_R8G8B8)).alignment, 1);
    EXPECT_EQ(GLPixelStore::forBox(PixelBox(3, 2, 1, PF_A8R8G8B8)).alignment, 4);
    GLPixelStore s = GLPixelStore::forBox(src.getSubVolume(Box(2, 3, 0, 6, 6, 1)));
    // Skipped rows are folded into the pixel skip, so a box at (2, 3) of a 64-wide image skips 2 +
    // 192 = 194 pixels.
    EXPECT_EQ(s.skipPixels, 2 + 64 * 3);
    EXPECT_EQ(s.rowLength, 64);

    // A sub-box of a 3D texture: one slice in the middle.
    TexturePtr v3 = manual("sub3d", TEX_TYPE_3D, 4, 4, 4, 0, PF_L8);
    Bytes slab(64, 0), one(16, 0xAB);
    v3->getBuffer()->blitFromMemory(PixelBox(4, 4, 4, PF_L8, slab.data()));
    v3->getBuffer()->blitFromMemory(PixelBox(4, 4, 1, PF_L8, one.data()), Box(0, 0, 2, 4, 4, 3));
    Bytes vol = readBack(v3->getBuffer(), PF_L8);
    // Sixteen bytes make one 4 x 4 slice, so the third slice, z = 2, covers bytes 32 to 47. The
    // others must keep the zeros of the first upload.
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(vol[i], (i / 16 == 2) ? 0xAB : 0) << i;
}

// Runs the same lock sequence on a static and a dynamic texture: the visible results must agree,
// and only the lifetime of the local copy may differ.
TEST_F(TextureTest, LocksReadOnlyDiscardAndStaticCopies)
{
    bringUp();
    TexturePtr st = manual("static", TEX_TYPE_2D, 4, 4, 1, 0, PF_A8R8G8B8, TU_STATIC_WRITE_ONLY);
    TexturePtr dy = manual("dynamic", TEX_TYPE_2D, 4, 4, 1, 0, PF_A8R8G8B8, TU_DYNAMIC_WRITE_ONLY);
    std::vector<uint32> px(16, 0xFF102030u);
    for (TexturePtr t : {st, dy})
    {
        // The cast to the GL class is there for hasLocalCopy(), which is checked at the end of the
        // loop.
        auto buf = std::static_pointer_cast<GLHardwarePixelBuffer>(t->getBuffer());
        buf->blitFromMemory(PixelBox(4, 4, 1, PF_A8R8G8B8, px.data()));
        // A read-only lock sees the surface and writes nothing back.
        const PixelBox& lk = buf->lock(Box(1, 1, 0, 3, 3, 1), HardwarePixelBuffer::HBL_READ_ONLY);
        uint32* base = static_cast<uint32*>(lk.data);
        // The locked memory is indexed in coordinates of the level, not of the locked box: row 1,
        // column 1 is texel (1, 1), the box's own top left corner. Steps between rows have to use
        // rowPitch.
        EXPECT_EQ(base[1 * lk.rowPitch + 1], 0xFF102030u);
        base[1 * lk.rowPitch + 1] = 0xFFFFFFFFu;
        buf->unlock();
        // Byte 4 * 5 is the blue of texel 5, which is (1, 1) in a 4-wide image. It must still be
        // 0x30; if the write under the read-only lock had been uploaded it would be 0xFF.
        EXPECT_EQ(readBack(buf, PF_A8R8G8B8)[4 * 5], 0x30);
        // A normal lock writes its box back.
        const PixelBox& w = buf->lock(Box(1, 1, 0, 3, 3, 1), HardwarePixelBuffer::HBL_NORMAL);
        // Writes texel (2, 1) of the level, which is found again at index 1 * 4 + 2 after the
        // unlock uploads the box.
        static_cast<uint32*>(w.data)[1 * w.rowPitch + 2] = 0xFF0000FFu;
        buf->unlock();
        std::vector<uint32> back(16);
        buf->blitToMemory(PixelBox(4, 4, 1, PF_A8R8G8B8, back.data()));
        EXPECT_EQ(back[1 * 4 + 2], 0xFF0000FFu);
        // Texel (0, 0) lies outside the locked box and must not change when the box is written
        // back.
        EXPECT_EQ(back[0], 0xFF102030u);
        EXPECT_EQ(buf->hasLocalCopy(), t == dy) << "static buffers drop their copy, dynamic ones keep it";
    }
    // Discard does not read the surface: the lock's memory is whatever it was, and a
    // full write replaces it.
    auto buf = dy->getBuffer();
    const PixelBox& d = buf->lock(Box(0, 0, 0, 4, 4, 1), HardwarePixelBuffer::HBL_DISCARD);
    // Every texel has to be written, because unlock uploads the whole box and anything left out
    // would be undefined.
    for (size_t i = 0; i < 16; ++i)
        static_cast<uint32*>(d.data)[i] = 0xFF00FF00u;
    buf->unlock();
    EXPECT_EQ(readBack(buf, PF_A8R8G8B8)[1], 0xFF);
}

namespace {

/// Columns alternating black and white: every coarser level is 50 % grey.
std::vector<uint32> stripes(size_t w, size_t h)
{
    std::vector<uint32> p(w * h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            p[y * w + x] = (x % 2) ? 0xFFFFFFFFu : 0xFF000000u;
    return p;
}

// Expects an 8 x 8 texture filled with stripes() and checks levels 1 to 3, sized 4, 2 and 1. Its
// assertions leave this function only, and the calling test goes on.
void expectGreyLevels(Texture& t, const char* how)
{
    SCOPED_TRACE(how);
    ASSERT_EQ(t.getNumMipmaps(), 3u);
    for (size_t level = 1; level <= 3; ++level)
    {
        auto buf = t.getBuffer(0, level);
        std::vector<uint32> px(buf->getWidth() * buf->getHeight());
        buf->blitToMemory(PixelBox(buf->getWidth(), buf->getHeight(), 1, PF_A8R8G8B8, px.data()));
        for (uint32 p : px)
        {
            // The mean of 0 and 255 is 127.5, and each further level averages equal greys, so a
            // tolerance of 3 is enough for rounding. A level made by dropping columns would hold 0
            // or 255 and fail.
            ASSERT_NEAR(static_cast<int>(p & 0xFF), 128, 3) << "level " << level;
            ASSERT_NEAR(static_cast<int>(p >> 16 & 0xFF), 128, 3) << "level " << level;
        }
    }
}

}

// With this usage the driver builds the smaller levels: GL_GENERATE_MIPMAP is set on the texture,
// and an upload to level 0 refreshes the rest.
TEST_F(TextureTest, HardwareMipmapsAverage)
{
    bringUp();
    ASSERT_TRUE(e.rs->getCapabilities()->hasCapability(CAP_AUTOMIPMAP));
    TexturePtr t = manual("hwmip", TEX_TYPE_2D, 8, 8, 1, 3, PF_A8R8G8B8, TU_DEFAULT);
    EXPECT_TRUE(t->getMipmapsHardwareGenerated());
    auto t0 = std::static_pointer_cast<GLTextureBuffer>(t->getBuffer(0, 0));
    EXPECT_FALSE(t0->isSoftwareMipmap());
    GLint gen = 0;
    glBindTexture(GL_TEXTURE_2D, std::static_pointer_cast<GLTexture>(t)->getGLTextureName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &gen);
    EXPECT_EQ(gen, GL_TRUE);
    std::vector<uint32> p = stripes(8, 8);
    // Only level 0 is uploaded, so any grey found in levels 1 to 3 was generated.
    t->getBuffer()->blitFromMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, p.data()));
    expectGreyLevels(*t, "hardware");

    // No requested levels: no generation at all, even with the usage asking for it.
    TexturePtr none = manual("nomip", TEX_TYPE_2D, 8, 8, 1, 0, PF_A8R8G8B8, TU_DEFAULT);
    glBindTexture(GL_TEXTURE_2D, std::static_pointer_cast<GLTexture>(none)->getGLTextureName());
    // gen still holds GL_TRUE from the first texture, so the query really has to return GL_FALSE
    // for the check below to pass.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &gen);
    EXPECT_EQ(gen, GL_FALSE);
}

TEST_F(TextureTest, SoftwareMipmapsOnNvidiaForUncompressedOnly)
{
    // The vendor is what changes the choice: automatic mipmaps are reported as available, and yet
    // uncompressed textures get theirs from the engine.
    bringUpWithCaps([](RenderSystemCapabilities& c) {
        c.setCapability(CAP_AUTOMIPMAP);
        c.setVendor(GPU_NVIDIA);
    });
    TexturePtr t = manual("swmip", TEX_TYPE_2D, 8, 8, 1, 3, PF_A8R8G8B8, TU_DEFAULT);
    EXPECT_FALSE(t->getMipmapsHardwareGenerated());
    EXPECT_TRUE(std::static_pointer_cast<GLTextureBuffer>(t->getBuffer(0, 0))->isSoftwareMipmap());
    // Just the base level's buffer builds the chain, in one pass over all smaller levels; the
    // smaller ones do not start it again.
    EXPECT_FALSE(std::static_pointer_cast<GLTextureBuffer>(t->getBuffer(0, 1))->isSoftwareMipmap());
    std::vector<uint32> p = stripes(8, 8);
    t->getBuffer()->blitFromMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, p.data()));
    expectGreyLevels(*t, "software");

    // Compressed textures stay with the driver even for this vendor. Only the choice is checked
    // here, as nothing is uploaded to this texture.
    TexturePtr dxt = manual("dxtmip", TEX_TYPE_2D, 8, 8, 1, 3, PF_DXT1, TU_DEFAULT);
    EXPECT_TRUE(dxt->getMipmapsHardwareGenerated());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, WithoutNonPowerOfTwoSizesRoundUpAndImagesAreScaled)
{
    // The empty setup is deliberate: the defaults do not include CAP_NON_POWER_OF_2_TEXTURES, and
    // that alone turns on the rounding.
    bringUpWithCaps([](RenderSystemCapabilities&) {});
    String dir = mediaDir();
    // Left half red, right half blue.
    Bytes rgb(300 * 200 * 3);
    for (size_t y = 0; y < 200; ++y)
        for (size_t x = 0; x < 300; ++x)
        {
            unsigned char* p = &rgb[(y * 300 + x) * 3];
            p[0] = x < 150 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 150 ? 0 : 255;
        }
    writeFile(dir + "/wide.png", encodePNG(300, 200, 3, rgb.data()));
    // Twenty levels are more than the size allows. The count is cut to the full chain of the
    // rounded size: 512 halves nine times down to 1, so levels 0 to 9 exist and 10 raises.
    TexturePtr t = tm().load("wide.png", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 20);
    EXPECT_EQ(t->getWidth(), 512u);
    EXPECT_EQ(t->getHeight(), 256u);
    EXPECT_EQ(t->getSrcWidth(), 300u);
    EXPECT_EQ(t->getNumMipmaps(), 9u);
    EXPECT_NO_THROW(t->getBuffer(0, 9));
    EXPECT_THROW(t->getBuffer(0, 10), InvalidParametersException);
    std::vector<uint32> px(512 * 256);
    t->getBuffer()->blitToMemory(PixelBox(512, 256, 1, PF_A8R8G8B8, px.data()));
    // The image is stretched, not padded. Column 50 comes from about 50 * 300 / 512 = 29 in the
    // red half, and column 460 from about 269 in the blue half. With padding, column 460 would lie
    // outside the picture.
    EXPECT_EQ(px[100 * 512 + 50], 0xFFFF0000u);
    EXPECT_EQ(px[100 * 512 + 460], 0xFF0000FFu);
    EXPECT_EQ(GLPixelUtil::optionalPO2(65), 128u);
}

TEST_F(TextureTest, WithNonPowerOfTwoSizesStay)
{
    bringUp();
    ASSERT_TRUE(e.rs->getCapabilities()->hasCapability(CAP_NON_POWER_OF_2_TEXTURES));
    TexturePtr t = manual("npot", TEX_TYPE_2D, 300, 200, 1, 20, PF_A8R8G8B8);
    EXPECT_EQ(t->getWidth(), 300u);
    EXPECT_EQ(t->getHeight(), 200u);
    // The chain follows the larger side, rounding down: 300, 150, 75, 37, 18, 9, 4, 2, 1 is eight
    // levels below the base.
    EXPECT_EQ(t->getNumMipmaps(), 8u);
    EXPECT_EQ(GLPixelUtil::optionalPO2(65), 65u);
}

// Gives each face its own colour, then loads the set from separate files and from DDS files. Every
// route must put colour f on face f.
TEST_F(TextureTest, CubeMapFacesLoadInOrderFromSixFilesOrOneDDS)
{
    bringUp();
    String dir = mediaDir();
    // The position in this array is the face index, which GL counts as +X, -X, +Y, -Y, +Z, -Z.
    // Reordering it moves the pictures to other faces.
    const char* suffixes[6] = {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"};
    const uint32 colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    for (int f = 0; f < 6; ++f)
    {
        Bytes px(4 * 4 * 3);
        for (size_t i = 0; i < 16; ++i)
        {
            px[i * 3] = static_cast<unsigned char>(colours[f] >> 16);
            px[i * 3 + 1] = static_cast<unsigned char>(colours[f] >> 8);
            px[i * 3 + 2] = static_cast<unsigned char>(colours[f]);
        }
        writeFile(dir + "/env" + suffixes[f] + ".png", encodePNG(4, 4, 3, px.data()));
    }
    // One file, six faces, each an A8R8G8B8 colour with one level.
    DDSDesc desc;
    desc.width = desc.height = 4;
    desc.cube = true;
    desc.bitCount = 32;
    desc.pfFlags = 0x41;
    desc.masks[0] = 0xFF0000;
    desc.masks[1] = 0xFF00;
    desc.masks[2] = 0xFF;
    desc.masks[3] = 0xFF000000;
    Bytes payload;
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 16; ++i)
        {
            // The word is written lowest byte first, giving blue, green, red, alpha in the file,
            // as the masks above describe for a little-endian 32-bit pixel. Faces follow one
            // another without gaps, 64 bytes each.
            uint32 v = 0xFF000000u | colours[f];
            payload.insert(payload.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                           static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)});
        }
    writeFile(dir + "/sky.dds", encodeDDS(desc, payload));

    // The last one is asked for as 2D: its single image carries six faces, so it becomes a cube map.
    writeFile(dir + "/sky2.dds", encodeDDS(desc, payload));
    // No file is called env.png: for a cube map the loader puts the six suffixes before the
    // extension itself. sky2.dds repeats the contents of sky.dds under a new name, so it is loaded
    // anew and not found as the existing cube.
    const std::pair<const char*, TextureType> loads[] = {
        {"env.png", TEX_TYPE_CUBE_MAP}, {"sky.dds", TEX_TYPE_CUBE_MAP}, {"sky2.dds", TEX_TYPE_2D}};
    for (const auto& l : loads)
    {
        SCOPED_TRACE(l.first);
        TexturePtr t = tm().load(l.first, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, l.second, 0);
        ASSERT_TRUE(t->isLoaded());
        ASSERT_EQ(t->getTextureType(), TEX_TYPE_CUBE_MAP);
        GLenum target = std::static_pointer_cast<GLTexture>(t)->getGLTextureTarget();
        EXPECT_EQ(target, GLenum(GL_TEXTURE_CUBE_MAP));
        for (size_t f = 0; f < 6; ++f)
        {
            auto buf = std::static_pointer_cast<GLTextureBuffer>(t->getBuffer(f, 0));
            // GL numbers the six face targets consecutively, so the target is the first one plus
            // the face index.
            EXPECT_EQ(buf->getFaceTarget(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + f);
            std::vector<uint32> px(16);
            buf->blitToMemory(PixelBox(4, 4, 1, PF_A8R8G8B8, px.data()));
            EXPECT_EQ(px[5] & 0xFFFFFF, colours[f]) << "face " << f;
        }
        // Faces run from 0 to 5, which makes 6 the first index that must be refused.
        EXPECT_EQ(exceptionText([&] { t->getBuffer(6, 0); }), "GLTexture::getBuffer: Face index out of range");
    }
}

TEST_F(TextureTest, DDSVolumesAndMipChainsLoad)
{
    bringUp();
    String dir = mediaDir();
    DDSDesc desc;
    desc.width = desc.height = desc.depth = 4;
    desc.volume = true;
    // The DDS count includes the base level, while getNumMipmaps() leaves it out: 3 in the file
    // becomes 2 on the texture.
    desc.mipCount = 3;
    desc.bitCount = 8;
    desc.pfFlags = 0x20000;
    desc.masks[0] = 0xFF;
    // All three sides halve from level to level, so the volume has 64, 8 and 1 one-byte texels.
    // The base counts upwards and the smaller levels are flat 200 and 100, so levels generated
    // from the base would not match.
    Bytes payload(64 + 8 + 1);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<unsigned char>(i < 64 ? i : (i < 72 ? 200 : 100));
    writeFile(dir + "/vol.dds", encodeDDS(desc, payload));
    // Asks for a 2D texture on purpose: the volume in the file overrides the requested type.
    TexturePtr t = tm().load("vol.dds", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D);
    EXPECT_EQ(t->getTextureType(), TEX_TYPE_3D);
    EXPECT_EQ(t->getNumMipmaps(), 2u);
    EXPECT_EQ(readBack(t->getBuffer(0, 0), PF_L8), Bytes(payload.begin(), payload.begin() + 64));
    EXPECT_EQ(readBack(t->getBuffer(0, 1), PF_L8), Bytes(8, 200));
    EXPECT_EQ(readBack(t->getBuffer(0, 2), PF_L8), Bytes(1, 100));

    // DXT5 with its own levels: each level uploaded compressed, read back the same.
    DDSDesc dx;
    dx.width = dx.height = 8;
    dx.mipCount = 4;
    dx.fourCC = fourCC("DXT5");
    // Levels of 8, 4, 2 and 1 texels take 4, 1, 1 and 1 blocks of 16 bytes, 112 in all. Even the 1
    // x 1 level fills a whole block, which is why the last 16 bytes are compared with level 3.
    Bytes blocks = randomBytes(Image::calculateSize(3, 1, 8, 8, 1, PF_DXT5), 9);
    writeFile(dir + "/c.dds", encodeDDS(dx, blocks));
    TexturePtr c = tm().load("c.dds", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    ASSERT_EQ(c->getFormat(), PF_DXT5);
    EXPECT_EQ(readBack(c->getBuffer(0, 0), PF_DXT5), Bytes(blocks.begin(), blocks.begin() + 64));
    EXPECT_EQ(readBack(c->getBuffer(0, 3), PF_DXT5), Bytes(blocks.end() - 16, blocks.end()));
}

TEST_F(TextureTest, WarningTextureHasDiagonalStripes)
{
    bringUp();
    GLuint name = static_cast<GLTextureManager&>(tm()).getWarningTextureName();
    ASSERT_NE(name, 0u);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<uint32> px(64);
    // On a little-endian host BGRA bytes read as words of the form 0xAARRGGBB, so the stripe
    // colour 0xFFFF00 is yellow.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
    // The stripe depends on x + y alone: row 0 is black for x from 0 to 3 and yellow from 4 to 7,
    // and each row below shifts by one texel.
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x)
            ASSERT_EQ(px[y * 8 + x] & 0xFFFFFF, ((x + y) % 8 >= 4) ? 0xFFFF00u : 0u) << x << "," << y;
    GLint maxLevel = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    // With the maximum level at 0 the texture is complete with its single image. GL's default
    // would expect a full mipmap chain under a mipmapping filter and treat the texture as
    // incomplete.
    EXPECT_EQ(maxLevel, 0);
}

// Checks the copied texels, and also that the blits put the framebuffer binding and viewport back,
// since later drawing would otherwise go to the wrong place or size.
TEST_F(TextureTest, GpuBlitsCopyExactlyAndScale)
{
    bringUp();
    TexturePtr a = manual("blitA", TEX_TYPE_2D, 16, 16, 1, 0, PF_A8R8G8B8);
    TexturePtr b = manual("blitB", TEX_TYPE_2D, 16, 16, 1, 0, PF_A8R8G8B8);
    TexturePtr small = manual("blitS", TEX_TYPE_2D, 8, 8, 1, 0, PF_A8R8G8B8);
    Bytes src = randomBytes(16 * 16 * 4, 21);
    a->getBuffer()->blitFromMemory(PixelBox(16, 16, 1, PF_A8R8G8B8, src.data()));
    GLint fbBefore = -1, viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    b->getBuffer()->blit(a->getBuffer());
    EXPECT_EQ(readBack(b->getBuffer(), PF_A8R8G8B8), src) << "equal boxes sample nearest: exact";
    // A box to another place.
    b->getBuffer()->blit(a->getBuffer(), Box(0, 0, 0, 4, 4, 1), Box(8, 8, 0, 12, 12, 1));
    std::vector<uint32> px(256);
    b->getBuffer()->blitToMemory(PixelBox(16, 16, 1, PF_A8R8G8B8, px.data()));
    // The 4 x 4 box moves from (0, 0) to (8, 8). Its first texel and its last, from (3, 3) to (11,
    // 11), are checked, so a flipped copy would be caught.
    EXPECT_EQ(px[8 * 16 + 8], reinterpret_cast<const uint32*>(src.data())[0]);
    EXPECT_EQ(px[11 * 16 + 11], reinterpret_cast<const uint32*>(src.data())[3 * 16 + 3]);
    // Read after both blits: 0 means that no framebuffer object was left bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fbBefore);
    EXPECT_EQ(fbBefore, 0);
    GLint viewportAfter[4];
    glGetIntegerv(GL_VIEWPORT, viewportAfter);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>(viewportAfter, viewportAfter + 4));

    // Scaling from memory on the GPU: a flat colour stays flat.
    std::vector<uint32> flat(32 * 32, 0xFF336699u);
    // A source larger than the buffer fills the whole buffer and so has to be scaled from 32 x 32
    // to 8 x 8. One flat colour makes the result independent of the filter.
    small->getBuffer()->blitFromMemory(PixelBox(32, 32, 1, PF_A8R8G8B8, flat.data()));
    std::vector<uint32> s(64);
    small->getBuffer()->blitToMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, s.data()));
    for (uint32 v : s)
        ASSERT_EQ(v, 0xFF336699u);
    // Read back into a half-size box: downloaded, then scaled in memory.
    std::vector<uint32> half(16);
    small->getBuffer()->blitToMemory(Box(0, 0, 0, 8, 8, 1), PixelBox(4, 4, 1, PF_A8R8G8B8, half.data()));
    EXPECT_EQ(half[5], 0xFF336699u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, BadSizesAndBoxesRaiseTheirTexts)
{
    bringUp();
    // Two mipmaps give levels 0 to 2, so 3 is the first index out of range below.
    TexturePtr t = manual("boxes", TEX_TYPE_2D, 8, 8, 1, 2, PF_A8R8G8B8);
    auto buf = t->getBuffer();
    std::vector<uint32> px(128);
    EXPECT_EQ(exceptionText([&] { t->getBuffer(1, 0); }), "GLTexture::getBuffer: Face index out of range");
    EXPECT_EQ(exceptionText([&] { t->getBuffer(0, 3); }), "GLTexture::getBuffer: Mipmap index out of range");
    // The 4 x 4 source has the size of its box and takes the plain upload path. The 2 x 2 source
    // in the next check would have to be scaled, which takes another path with its own range
    // check, hence the two different source names.
    EXPECT_EQ(exceptionText([&] { buf->blitFromMemory(PixelBox(4, 4, 1, PF_A8R8G8B8, px.data()), Box(6, 6, 0, 10, 10, 1)); }),
              "GLHardwarePixelBuffer::blitFromMemory: destination box out of range");
    EXPECT_EQ(exceptionText([&] { buf->blitFromMemory(PixelBox(2, 2, 1, PF_A8R8G8B8, px.data()), Box(6, 6, 0, 10, 10, 1)); }),
              "GLTextureBuffer::blitFromMemory: destination box out of range");
    EXPECT_EQ(exceptionText([&] { buf->blitToMemory(Box(0, 0, 0, 9, 8, 1), PixelBox(9, 8, 1, PF_A8R8G8B8, px.data())); }),
              "GLHardwarePixelBuffer::blitToMemory: source box out of range");
    TexturePtr d = manual("dxtbox", TEX_TYPE_2D, 8, 8, 1, 0, PF_DXT1);
    // Large enough for both uses below: an 8 x 8 image takes 32 bytes as DXT1 and 64 as DXT3.
    Bytes blocks(64);
    PixelBox pitched(Box(0, 0, 0, 8, 8, 1), PF_DXT1, blocks.data());
    // A pitch of 12 for an 8-wide image means gaps between the rows. Block data is handed over as
    // one run and cannot carry them.
    pitched.rowPitch = 12;
    EXPECT_EQ(exceptionText([&] { d->getBuffer()->blitFromMemory(pitched); }),
              "GLTextureBuffer::upload: Compressed images must be consecutive, in the source format");
    EXPECT_EQ(exceptionText([&] { d->getBuffer()->blitToMemory(PixelBox(8, 8, 1, PF_DXT3, blocks.data())); }),
              "GLTextureBuffer::download: Compressed images must be consecutive, in the source format");

    // A level the driver cannot hold: refused, reported, and not kept.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Twice the driver's own limit, so the size is refused on any hardware without a fixed number
    // here.
    const uint tooWide = static_cast<uint>(maxSize) * 2;
    EXPECT_EQ(exceptionText([&] { manual("huge", TEX_TYPE_2D, tooWide, 4, 1, 0, PF_A8R8G8B8); }),
              "GLTexture::_createSurfaceList: Zero sized texture surface on texture huge face 0 mipmap 0. "
              "Probably, the GL driver refused to create the texture.");
    // A failed creation must not leave its name behind with the manager, or a later texture of
    // that name would meet a broken one.
    EXPECT_FALSE(tm().resourceExists("huge"));
    // The first 30 characters are exactly the source name and its colon. The rest of the text is
    // not compared for the zero size.
    EXPECT_EQ(exceptionText([&] { manual("empty", TEX_TYPE_2D, 0, 0, 1, 0, PF_A8R8G8B8); }).substr(0, 30),
              "GLTexture::_createSurfaceList:");
    // Clears an error the refused sizes may have left in GL, so it does not get blamed on a later
    // call.
    glGetError();

    GLuint id = 0;
    // The attribute is written through an untyped pointer, so the variable has to be a GLuint, the
    // type of the texture's GL name.
    t->getCustomAttribute("GLID", &id);
    EXPECT_EQ(id, std::static_pointer_cast<GLTexture>(t)->getGLTextureName());
    EXPECT_TRUE(glIsTexture(id));
}

// Uploads one block at a time to different boxes. An accepted box must change exactly its own
// eight bytes, and a refused one none.
TEST_F(TextureTest, CompressedSubBoxesMustCoverWholeBlocks)
{
    bringUp();
    if (!GLEW_EXT_texture_compression_s3tc)
        GTEST_SKIP() << "the driver has no GL_EXT_texture_compression_s3tc";
    // 12 x 6 DXT1: three blocks across, two down (the lower row is cut by the edge).
    const Bytes start = randomBytes(48, 3);
    TexturePtr t = dxt1Level("dxtsub", 12, 6, start);
    auto buf = t->getBuffer();
    ASSERT_EQ(buf->getWidth(), 12u);
    ASSERT_EQ(buf->getHeight(), 6u);
    ASSERT_EQ(readBack(buf, PF_DXT1), start);
    const Bytes block = randomBytes(8, 4);
    struct Case
    {
        Box box;
        bool accepted;
        size_t blockIndex; ///< which block of the level it replaces
    };
    // Blocks are counted row by row, three to a row, so the box at (8, 4) is column 2 of row 1: 1
    // * 3 + 2 = 5. The refused cases do not use their index.
    const Case cases[] = {
        {Box(2, 0, 0, 6, 4, 1), false, 0},  // starts inside a block
        {Box(4, 2, 0, 8, 6, 1), false, 0},  // starts inside a block row
        {Box(4, 0, 0, 6, 2, 1), false, 0},  // ends inside a block, away from the edge
        {Box(0, 0, 0, 4, 4, 1), true, 0},   // at the origin, smaller than the level: the level stays 12 x 6
        {Box(4, 0, 0, 8, 4, 1), true, 1},
        {Box(8, 4, 0, 12, 6, 1), true, 5},  // ends at the level's edge
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.box.left << "," << c.box.top << "-" << c.box.right << "," << c.box.bottom);
        // Restores the whole level first, so each case is judged alone and not on top of the block
        // an earlier one wrote.
        buf->blitFromMemory(PixelBox(12, 6, 1, PF_DXT1, const_cast<unsigned char*>(start.data())));
        Bytes data = block;
        PixelBox src(c.box.getWidth(), c.box.getHeight(), 1, PF_DXT1, data.data());
        const String err = exceptionText([&] { buf->blitFromMemory(src, c.box); });
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        Bytes want = start;
        if (c.accepted)
        {
            EXPECT_EQ(err, "no exception");
            // A DXT1 block takes 8 bytes, so block 5 replaces bytes 40 to 47 of the expected
            // level.
            std::copy(block.begin(), block.end(), want.begin() + static_cast<long>(c.blockIndex * 8));
        }
        else
            EXPECT_EQ(err, "GLTextureBuffer::upload: Compressed sub-images must start on a 4 x 4 block and end on "
                           "one or at the edge of the level");
        EXPECT_EQ(readBack(buf, PF_DXT1), want);
        // The level keeps its size (the binding the state record knows is put back).
        GLint bound = 0, width = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, std::static_pointer_cast<GLTexture>(t)->getGLTextureName());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        // Guards the 4 x 4 box at the origin: if it were uploaded as a complete image instead of a
        // part, the level would shrink to a width of 4.
        EXPECT_EQ(width, 12);
    }
}

TEST_F(TextureTest, CompressedSourcesOfAnotherSizeAreRefused)
{
    bringUp();
    if (!GLEW_EXT_texture_compression_s3tc)
        GTEST_SKIP() << "the driver has no GL_EXT_texture_compression_s3tc";
    const Bytes start = randomBytes(32, 5);
    // Just the buffer is kept in the test; the texture itself stays with the manager under its
    // name.
    auto buf = dxt1Level("dxtscale", 8, 8, start)->getBuffer();
    // Blocks cannot be resampled: a 4 x 4 source for the 8 x 8 level, or a 8 x 8 one for a 4 x 4 box.
    Bytes small = randomBytes(8, 6), large = randomBytes(32, 7);
    // The boxes point into small and large without owning them, so both arrays have to outlive
    // this list. One pair would need enlarging and the other shrinking.
    const std::pair<PixelBox, Box> cases[] = {
        {PixelBox(4, 4, 1, PF_DXT1, small.data()), Box(0, 0, 0, 8, 8, 1)},
        {PixelBox(8, 8, 1, PF_DXT1, large.data()), Box(4, 4, 0, 8, 8, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first.getWidth());
        EXPECT_EQ(exceptionText([&] { buf->blitFromMemory(c.first, c.second); }),
                  "GLHardwarePixelBuffer::blitFromMemory: Compressed images cannot be scaled: the source must be "
                  "the size of the destination box");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // The refusal must come before anything is written, so the level still holds its first
        // blocks.
        EXPECT_EQ(readBack(buf, PF_DXT1), start);
    }
}

// Each bad file fails at a different stage: finding it, decoding it, choosing a decoder or
// accepting its path. All of them must leave the same state behind.
TEST_F(TextureTest, BadFilesRaiseAndLeaveTheTextureUnloaded)
{
    bringUp();
    String dir = mediaDir();
    DDSDesc desc;
    desc.width = desc.height = 8;
    desc.fourCC = fourCC("DXT1");
    Bytes dds = encodeDDS(desc, Bytes(32));
    // Drops the last 5 of the 32 payload bytes. The header stays whole, so the decoder gets as far
    // as the pixel data before it finds too little.
    writeFile(dir + "/cut.dds", Bytes(dds.begin(), dds.end() - 5));
    Bytes px(4 * 4 * 3, 7);
    writeFile(dir + "/good.png", encodePNG(4, 4, 3, px.data()));
    // The contents are a valid PNG, so the failure shows that the decoder is chosen by the file
    // extension and not by looking at the data.
    writeFile(dir + "/good.xyz", encodePNG(4, 4, 3, px.data()));
    // The file really exists one level above the registered directory, so the load fails because
    // of the path rule and not because nothing is there.
    writeFile(dir + "/../outside.png", encodePNG(4, 4, 3, px.data()));
    struct Case
    {
        const char* name;
        String source;
        String text;
    };
    const Case cases[] = {
        {"missing.png", "ResourceGroupManager::openResource", "Cannot locate resource missing.png"},
        {"cut.dds", "DDSCodec::decode", "is truncated"},
        {"good.xyz", "Image::load", "image type 'xyz' is unknown"},
        {"../outside.png", "ResourceGroupManager::openResource", "must be a relative path"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            tm().load(c.name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
            // Reached only if the load raised nothing. FAIL leaves the test at once.
            FAIL() << "loaded";
        }
        catch (const Exception& ex)
        {
            EXPECT_EQ(ex.getSource(), c.source);
            EXPECT_NE(ex.getDescription().find(c.text), String::npos) << ex.getDescription();
        }
        // Unlike a refused manual texture, one whose file fails to load stays registered by name.
        // It has to be unloaded and own no GL texture.
        TexturePtr t = tm().getTextureByName(c.name);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getLoadingState(), Resource::LOADSTATE_UNLOADED);
        EXPECT_EQ(std::static_pointer_cast<GLTexture>(t)->getGLTextureName(), 0u);
    }
    // The same manager goes on loading good files.
    TexturePtr ok = tm().load("good.png", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    EXPECT_TRUE(ok->isLoaded());
    EXPECT_EQ(readBack(ok->getBuffer(), PF_BYTE_RGB), px);
}

TEST_F(TextureTest, NativeFormatsAndFilteringFollowCapabilities)
{
    // Takes away two of the defaults that bringUpWithCaps sets, so the texture manager has to find
    // substitutes whatever the real driver offers.
    bringUpWithCaps([](RenderSystemCapabilities& c) {
        c.unsetCapability(CAP_TEXTURE_COMPRESSION_DXT);
        c.unsetCapability(CAP_TEXTURE_FLOAT);
    });
    EXPECT_EQ(tm().getNativeFormat(TEX_TYPE_2D, PF_DXT5, 0), PF_A8R8G8B8);
    EXPECT_EQ(tm().getNativeFormat(TEX_TYPE_2D, PF_FLOAT16_RGBA, 0), PF_A8R8G8B8);
    // A plain 8-bit format depends on neither capability and stays as it is.
    EXPECT_EQ(tm().getNativeFormat(TEX_TYPE_2D, PF_L8, 0), PF_L8);
    TexturePtr t = manual("nodxt", TEX_TYPE_2D, 8, 8, 1, 0, PF_DXT1);
    EXPECT_EQ(t->getFormat(), PF_A8R8G8B8);
    EXPECT_FALSE(tm().isHardwareFilteringSupported(TEX_TYPE_2D, PF_UNKNOWN, 0));
    EXPECT_TRUE(tm().isHardwareFilteringSupported(TEX_TYPE_2D, PF_A8R8G8B8, 0));
    EXPECT_TRUE(tm().isHardwareFilteringSupported(TEX_TYPE_2D, PF_FLOAT32_RGBA, 0)); // becomes A8R8G8B8
    // The last argument asks about the exact format, so the substitute that made the line above
    // true does not count here.
    EXPECT_FALSE(tm().isHardwareFilteringSupported(TEX_TYPE_2D, PF_FLOAT32_RGBA, 0, true));
}
