// Rendering into textures through frame buffer objects on the real driver: the format
// probe and what it logs, render textures of the accepted formats, depth/stencil render
// buffers shared between equal textures, multiple render targets each receiving their own
// colour, multisampled render textures resolved on swap, and blits through the manager's
// frame buffer object.

// Before the GL headers, whose X11 macros clash with its names.
#include "VeskTestMedia.h"
#include "VeskTestSupport.h"

#include "VeskDriverSeam.h"
#include "VeskGLTestFixture.h"
#include "VeskTestPictures.h"

#include "VeskException.h"
#include "core/VeskGLEntryPoints.h"
#include "rtt/VeskGLFBOMultiRenderTarget.h"
#include "rtt/VeskGLFBORenderTexture.h"
#include "textures/VeskGLHardwarePixelBuffer.h"
#include "core/VeskGLRenderSystem.h"
#include "textures/VeskGLTexture.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <cmath>

using namespace Vesk;
using namespace VeskTest;

namespace {

const GLenum kNoError = GL_NO_ERROR;

GLint integer(GLenum name)
{
    // GL writes nothing when it refuses a query, so the result is then 0 and not a stray value.
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

/// What is attached at a point of a frame buffer object: its type (GL_NONE, GL_TEXTURE, GL_RENDERBUFFER) and name.
struct Attached
{
    GLint type, name;
};
Attached attachedTo(GLuint fbo, GLenum point)
{
    Attached a = {0, 0};
    // The object has to be bound to be asked about. The old binding is put back at the end, so
    // this can be called while a render target is active without redirecting the draws that
    // follow.
    GLint old = integer(GL_FRAMEBUFFER_BINDING_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT,
                                             &a.type);
    // An empty point has no object to name, so the second query is left out and the name stays 0.
    if (a.type != GL_NONE)
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
                                                 &a.name);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(old));
    return a;
}

GLuint fboId(RenderTarget* rt)
{
    GLuint id = 0;
    rt->getCustomAttribute("GL_FBOID", &id);
    return id;
}

// The attribute is written through an untyped pointer, so the variable's type must be exactly what
// the attribute stores; the compiler cannot check it. A target that writes nothing leaves the
// null, which the tests assert against.
GLFrameBufferObject* fboOf(RenderTarget* rt)
{
    GLFrameBufferObject* fbo = 0;
    rt->getCustomAttribute("FBO", &fbo);
    return fbo;
}

/// A GLSL program of a full-screen quad whose fragments write `outputs` colours, one per draw buffer.
class FragDataProgram
{
public:
    // Needs a current context. std::to_string writes six decimals, so 1.0f becomes "1.000000",
    // which GLSL reads as a float. Two colours give two assignments, to gl_FragData[0] and
    // gl_FragData[1]. The vertex shader passes positions through untouched, so the quad's corners
    // at -1 and 1 fill the viewport whatever the matrices hold.
    explicit FragDataProgram(const std::vector<ColourValue>& outputs)
    {
        String fs = "void main() {\n";
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            const ColourValue& c = outputs[i];
            fs += "  gl_FragData[" + std::to_string(i) + "] = vec4(" + std::to_string(c.r) + ", " +
                  std::to_string(c.g) + ", " + std::to_string(c.b) + ", " + std::to_string(c.a) + ");\n";
        }
        fs += "}\n";
        const String vs = "void main() { gl_Position = gl_Vertex; }\n";
        mProgram = glCreateProgram();
        for (auto src : {std::make_pair(GL_VERTEX_SHADER, vs), std::make_pair(GL_FRAGMENT_SHADER, fs)})
        {
            GLuint sh = glCreateShader(src.first);
            const char* text = src.second.c_str();
            glShaderSource(sh, 1, &text, 0);
            glCompileShader(sh);
            glAttachShader(mProgram, sh);
            // GL merely marks an attached shader for deletion and keeps it as long as the program
            // holds it. Deleting the program in the destructor therefore frees the shaders too.
            glDeleteShader(sh);
        }
        glLinkProgram(mProgram);
        // Starting from 0 makes a link query that writes nothing count as a failed link.
        GLint linked = 0;
        glGetProgramiv(mProgram, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    ~FragDataProgram() { glDeleteProgram(mProgram); }

    /// Draws the quad into whatever frame buffer is bound, with no other state in the way.
    void draw(GLsizei w, GLsizei h)
    {
        // Covers the switches and the viewport changed below. The current program is not part of
        // the attribute stack, which is why it is set back to 0 by hand before the pop.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glViewport(0, 0, w, h);
        glUseProgram(mProgram);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        glUseProgram(0);
        glPopAttrib();
    }

private:
    GLuint mProgram;
};

// The preferred mode is asked for explicitly, so the tests do not hang on the default. The cast in
// prepare gives null if the render system chose another kind of manager, and the assertion reports
// that before manager is used.
class FBORenderTextures : public GLTest
{
protected:
    FBORenderTextures()
        : GLTest("GLFBORenderTextureTests.log", GLBringUp().option("RTT Preferred Mode", "FBO").removingTexturesAtEnd())
    {
    }

    GLFBOManager* manager = 0;

    void prepare() override
    {
        manager = dynamic_cast<GLFBOManager*>(glrs()->_getRTTManager());
        ASSERT_NE(manager, nullptr) << "frame buffer objects are the default on this driver";
    }

    // Makes a texture without further mipmaps whose buffers can be drawn into. The engine creates
    // the frame buffer objects during this call, so a refused format, size or status shows up as
    // an exception from here. Tests that use a name again remove the earlier texture first.
    TexturePtr renderTarget(const String& name, uint w, uint h, PixelFormat f = PF_A8R8G8B8,
                            TextureType type = TEX_TYPE_2D, uint d = 1, uint fsaa = 0)
    {
        return TextureManager::getSingleton().createManual(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                                           type, w, h, d, 0, f, TU_RENDERTARGET, 0, false, fsaa);
    }
    GLuint glName(const TexturePtr& t) { return std::static_pointer_cast<GLTexture>(t)->getGLTextureName(); }
    // The slice selects a layer of a 3D texture. A cube face is chosen by the buffer's first index
    // instead, so the cube test goes to getBuffer itself.
    RenderTexture* targetOf(const TexturePtr& t, size_t slice = 0) { return t->getBuffer(0, 0)->getRenderTarget(slice); }
    void backToWindow() { e.rs->_setRenderTarget(win); }
};

}

TEST_F(FBORenderTextures, TheProbeLogsEveryFormatWithItsDepthStencilModes)
{
    // What Mesa completes: with a colour buffer, no depth/stencil, a single stencil or depth
    // attachment, or packed depth-stencil; never separate depth and stencil buffers.
    const String withColour = " depth/stencil support: D0S0 D0S1 D0S4 D0S8 D0S16 D16S0 D24S0 D32S0 Packed-D24S8 ";
    EXPECT_TRUE(e.log->contains("FBO PF_A8R8G8B8" + withColour));
    EXPECT_TRUE(e.log->contains("FBO PF_FLOAT16_RGBA" + withColour));
    EXPECT_TRUE(e.log->contains("FBO PF_FLOAT32_R" + withColour));
    EXPECT_TRUE(e.log->contains("FBO PF_SHORT_RGBA" + withColour));
    // No colour buffer: something must be attached.
    EXPECT_TRUE(e.log->contains("FBO PF_UNKNOWN depth/stencil support: D0S1 D0S4 D0S8 D0S16 D16S0 D24S0 D32S0 Packed-D24S8 "));

    // The summary line is found by its first 25 characters, the length of the prefix compared
    // here.
    String valid;
    for (const String& l : e.log->texts())
        if (l.compare(0, 25, "[GL] : Valid FBO targets ") == 0)
            valid = l;
    ASSERT_FALSE(valid.empty());
    // Three accounts of the probe must agree for each format: the manager's answer, the summary
    // line, and the format's own line with its depth/stencil modes.
    for (int f = 0; f < PF_COUNT; ++f)
    {
        const PixelFormat pf = static_cast<PixelFormat>(f);
        // The spaces on both sides keep one name from matching inside a longer one: "
        // PF_FLOAT16_RGB " is not found in " PF_FLOAT16_RGBA ".
        const bool listed = valid.find(" " + PixelUtil::getFormatName(pf) + " ") != String::npos;
        EXPECT_EQ(manager->checkFormat(pf), listed) << PixelUtil::getFormatName(pf);
        // Format 0 is let through without the full line, because the entry without a colour buffer
        // lacks D0S0 and so cannot match withColour.
        EXPECT_EQ(e.log->contains("FBO " + PixelUtil::getFormatName(pf) + withColour) ||
                      (f == 0 && listed),
                  listed)
            << PixelUtil::getFormatName(pf);
        if (PixelUtil::isCompressed(pf))
        {
            EXPECT_FALSE(listed) << PixelUtil::getFormatName(pf);
            EXPECT_EQ(manager->getSupportedAlternative(pf), PF_A8R8G8B8);
        }
    }
    EXPECT_FALSE(manager->checkFormat(PF_DEPTH)) << "a depth texture is no colour attachment";
    // One past the last format and a value far outside must both be answered as unsupported, not
    // looked up beyond the end of the table.
    EXPECT_FALSE(manager->checkFormat(static_cast<PixelFormat>(PF_COUNT)));
    EXPECT_FALSE(manager->checkFormat(static_cast<PixelFormat>(1000)));
    EXPECT_TRUE(manager->getFormatProperties(static_cast<PixelFormat>(1000)).modes.empty());

    // Both start at 1 so that a 0 afterwards must have been written by the call.
    GLenum depth = 1, stencil = 1;
    manager->getBestDepthStencil(PF_A8R8G8B8, &depth, &stencil);
    EXPECT_EQ(depth, static_cast<GLenum>(GL_DEPTH24_STENCIL8_EXT));
    // A packed format is handed back as the depth format alone; a stencil format of 0 means that
    // no separate stencil buffer is wanted.
    EXPECT_EQ(stencil, 0u);
    // The depth format still holds the packed value from the call before, so the 0 expected next
    // proves that an unknown format overwrites it.
    manager->getBestDepthStencil(static_cast<PixelFormat>(1000), &depth, &stencil);
    EXPECT_EQ(depth, 0u);
    EXPECT_EQ(stencil, 0u);

    // The window's state as it was.
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(integer(GL_DRAW_BUFFER), GL_BACK);
    EXPECT_EQ(integer(GL_READ_BUFFER), GL_BACK);
    EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING_EXT), 0);
    // A name of its own for the blits (an object only once first bound).
    EXPECT_NE(manager->getTemporaryFBO(), 0u);
}

TEST_F(FBORenderTextures, AcceptedFormatsRenderTheKnownPicture)
{
    const PixelFormat formats[] = {PF_A8R8G8B8, PF_R8G8B8, PF_X8R8G8B8, PF_R5G6B5, PF_A2R10G10B10, PF_SHORT_RGBA,
                                   PF_FLOAT16_RGBA, PF_FLOAT32_RGBA, PF_FLOAT16_RGB};
    for (PixelFormat f : formats)
    {
        SCOPED_TRACE(PixelUtil::getFormatName(f));
        ASSERT_TRUE(manager->checkFormat(f));
        // The same name serves each round, which is why the texture is removed at the end of the
        // loop.
        TexturePtr t = renderTarget("accepted", 64, 32, f);
        RenderTexture* rt = targetOf(t);
        ASSERT_NE(fboOf(rt), nullptr);
        EXPECT_EQ(rt->getWidth(), 64u);
        EXPECT_EQ(rt->getHeight(), 32u);
        // Starts at 1, so that the expected 0 is an answer and not the initial value.
        GLuint ms = 1;
        rt->getCustomAttribute("GL_MULTISAMPLEFBOID", &ms);
        EXPECT_EQ(ms, 0u) << "no multisampling asked for";

        const bool noAlpha = !PixelUtil::hasAlpha(f);
        // The corner is transparent yellow where the format stores alpha, which shows that alpha
        // arrives too. A format without alpha reads back as opaque, so there the expected corner
        // has alpha 1.
        const ColourValue background = kBlue, corner(1, 1, 0, noAlpha ? 1.0f : 0.0f);
        paint(rt, background, corner);
        // paint leaves its target bound, so the binding here is still the texture's own object.
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), static_cast<GLint>(fboId(rt))) << "drawn into its own object";
        const Attached colour = attachedTo(fboId(rt), GL_COLOR_ATTACHMENT0_EXT);
        EXPECT_EQ(colour.type, GL_TEXTURE);
        EXPECT_EQ(colour.name, static_cast<GLint>(glName(t)));
        EXPECT_EQ(attachedTo(fboId(rt), GL_DEPTH_ATTACHMENT_EXT).type, GL_RENDERBUFFER_EXT);
        backToWindow();
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0) << "the window draws into its own frame buffer";

        std::vector<uint32> px = readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(t), 64, 32, 1);
        const String wrong = checkPicture(px.data(), 64, 32, argb(background), argb(corner));
        EXPECT_EQ(wrong, "");
        if (!wrong.empty())
            keepPicture("fbo-" + PixelUtil::getFormatName(f), px, 64, 32);
        EXPECT_EQ(glGetError(), kNoError);
        TextureManager::getSingleton().remove(t);
    }
}

TEST_F(FBORenderTextures, CubeFacesAnd3DSlicesEachDrawIntoTheirOwnImage)
{
    // Each face pairs colour f with corner colour 5 - f. The two indexes add up to 5, an odd
    // number, so they are never equal: face 0 is red with a magenta corner, face 5 the reverse. A
    // face drawn into the wrong image would show the wrong pair.
    const ColourValue colours[6] = {kRed, kGreen, kBlue, kYellow, kCyan, kMagenta};
    TexturePtr cube = renderTarget("cube", 32, 32, PF_A8R8G8B8, TEX_TYPE_CUBE_MAP);
    for (size_t f = 0; f < 6; ++f)
        paint(cube->getBuffer(f, 0)->getRenderTarget(), colours[f], colours[5 - f]);
    // Slice z takes colours z and z + 2, so the last slice, 3, uses indexes 3 and 5 and stays
    // inside the six colours.
    TexturePtr volume = renderTarget("volume", 16, 16, PF_A8R8G8B8, TEX_TYPE_3D, 4);
    for (size_t z = 0; z < 4; ++z)
        paint(targetOf(volume, z), colours[z], colours[z + 2]);
    backToWindow();
    for (size_t f = 0; f < 6; ++f)
    {
        // GL numbers the six face targets consecutively from positive X, in the same order as the
        // buffer's face index.
        std::vector<uint32> px = readLevel(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(f),
                                           glName(cube), 32, 32, 1);
        EXPECT_EQ(checkPicture(px.data(), 32, 32, argb(colours[f]), argb(colours[5 - f])), "") << "face " << f;
    }
    // All four slices come back in one block. Each has 16 x 16 = 256 texels, so slice z begins at
    // z * 256.
    std::vector<uint32> px = readLevel(GL_TEXTURE_3D, GL_TEXTURE_3D, glName(volume), 16, 16, 4);
    for (size_t z = 0; z < 4; ++z)
        EXPECT_EQ(checkPicture(px.data() + z * 256, 16, 16, argb(colours[z]), argb(colours[z + 2])), "")
            << "slice " << z;
}

TEST_F(FBORenderTextures, EqualTexturesShareOneDepthStencilBuffer)
{
    const GLenum packed = GL_DEPTH24_STENCIL8_EXT;
    // The first two match in size and format and must share; the third differs in width alone,
    // which is enough to need a buffer of its own.
    TexturePtr a = renderTarget("a", 64, 64), b = renderTarget("b", 64, 64), other = renderTarget("c", 32, 64);
    GLFrameBufferObject* fa = fboOf(targetOf(a));
    GLFrameBufferObject* fb = fboOf(targetOf(b));
    ASSERT_TRUE(fa && fb);
    // Packed depth-stencil: one buffer at both points of each, so two references each.
    EXPECT_EQ(fa->getDepthBuffer().pixelBuffer, fa->getStencilBuffer().pixelBuffer);
    EXPECT_EQ(fa->getDepthBuffer().pixelBuffer, fb->getDepthBuffer().pixelBuffer);
    EXPECT_EQ(manager->getRenderBufferRefCount(packed, 64, 64, 0), 4u);
    EXPECT_EQ(manager->getRenderBufferRefCount(packed, 32, 64, 0), 2u) << "another size has its own";
    EXPECT_EQ(manager->getRenderBufferCount(), 2u);

    // Kept as a plain GL name, because the frame buffer object it was read from goes away with the
    // first texture below.
    const Attached depthA = attachedTo(fa->getGLFBOID(), GL_DEPTH_ATTACHMENT_EXT);
    EXPECT_EQ(depthA.type, GL_RENDERBUFFER_EXT);
    for (GLuint fbo : {fa->getGLFBOID(), fb->getGLFBOID()})
        for (GLenum point : {GL_DEPTH_ATTACHMENT_EXT, GL_STENCIL_ATTACHMENT_EXT})
            EXPECT_EQ(attachedTo(fbo, point).name, depthA.name) << fbo << " " << point;

    EXPECT_EQ(static_cast<GLRenderBuffer*>(fa->getDepthBuffer().pixelBuffer)->getRenderbufferName(),
              static_cast<GLuint>(depthA.name));

    // Both steps are needed: the manager drops its reference and the local pointer drops the last
    // one held here. From then on fa must not be used. Two of the four references go with it,
    // leaving the second texture's two.
    TextureManager::getSingleton().remove(a);
    a.reset();
    EXPECT_EQ(manager->getRenderBufferRefCount(packed, 64, 64, 0), 2u);
    EXPECT_TRUE(glIsRenderbufferEXT(static_cast<GLuint>(depthA.name))) << "still held by the other";
    TextureManager::getSingleton().remove(b);
    b.reset();
    EXPECT_EQ(manager->getRenderBufferRefCount(packed, 64, 64, 0), 0u);
    EXPECT_FALSE(glIsRenderbufferEXT(static_cast<GLuint>(depthA.name))) << "released with the second";
    // What is left is the buffer of the 32 x 64 texture.
    EXPECT_EQ(manager->getRenderBufferCount(), 1u);
}

TEST_F(FBORenderTextures, MultipleRenderTargetsEachReceiveTheirOwnColour)
{
    // Four attachments are bound below, so a driver with fewer cannot run the rest.
    ASSERT_GE(e.rs->getCapabilities()->getNumMultiRenderTargets(), 4);
    const std::vector<ColourValue> colours = {kRed, kGreen, kBlue, kYellow};
    std::vector<TexturePtr> textures;
    MultiRenderTarget* mrt = e.rs->createMultiRenderTarget("mrt");
    ASSERT_NE(dynamic_cast<GLFBOMultiRenderTarget*>(mrt), nullptr);
    EXPECT_EQ(e.rs->getRenderTarget("mrt"), mrt);
    for (size_t i = 0; i < colours.size(); ++i)
    {
        textures.push_back(renderTarget("mrt" + std::to_string(i), 32, 32));
        // Attachment 0 is bound first and sets the size and format that the later surfaces have to
        // match.
        mrt->bindSurface(i, targetOf(textures.back()));
    }
    EXPECT_EQ(mrt->getWidth(), 32u);
    EXPECT_EQ(mrt->getHeight(), 32u);
    ASSERT_EQ(mrt->getBoundSurfaceList().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(mrt->getBoundSurface(i), targetOf(textures[i]));
    GLFrameBufferObject* fbo = fboOf(mrt);
    ASSERT_NE(fbo, nullptr);

    // Each draw buffer is its attachment, and each attachment its texture.
    e.rs->_setRenderTarget(mrt);
    ASSERT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), static_cast<GLint>(fbo->getGLFBOID()));
    for (size_t i = 0; i < 4; ++i)
    {
        // Both GL enums count upwards by one, so draw buffer i must name colour attachment i.
        EXPECT_EQ(integer(GL_DRAW_BUFFER0 + static_cast<GLenum>(i)), static_cast<GLint>(GL_COLOR_ATTACHMENT0_EXT + i));
        EXPECT_EQ(attachedTo(fbo->getGLFBOID(), GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(i)).name,
                  static_cast<GLint>(glName(textures[i])));
    }
    // The program writes to the frame buffer bound at that moment, which is the multiple render
    // target set above. Output i reaches texture i through draw buffer i.
    FragDataProgram program(colours);
    program.draw(32, 32);
    backToWindow();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(textures[i]), 32, 32, 1),
                  std::vector<uint32>(32 * 32, argb(colours[i])))
            << "texture " << i;
    EXPECT_EQ(glGetError(), kNoError);

    // Surfaces that do not fit are refused by attachment number and size, or format, and change nothing.
    TexturePtr small = renderTarget("small", 16, 16), deep = renderTarget("deep", 32, 32, PF_FLOAT16_RGBA);
    struct Refusal
    {
        RenderTexture* surface;
        const char* text;
    } const refusals[] = {
        {targetOf(small), "Attachment 1 has incompatible size 16x16. It must be of the same as the size of surface 0, 32x32."},
        {targetOf(deep), "Attachment 1 has incompatible format."},
    };
    // A refused bind must undo itself. Attachment 1 is already in use, so the engine's list, the
    // GL attachment and the size can each be compared with what was there before the attempt.
    for (const Refusal& r : refusals)
    {
        try
        {
            mrt->bindSurface(1, r.surface);
            ADD_FAILURE() << "no exception for " << r.text;
        }
        catch (const InvalidParametersException& ex)
        {
            EXPECT_EQ(ex.getSource(), "GLFrameBufferObject::initialise");
            EXPECT_EQ(ex.getDescription(), r.text);
        }
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0) << "the window's frame buffer, not a broken one";
        EXPECT_EQ(mrt->getBoundSurface(1), targetOf(textures[1])) << r.text;
        EXPECT_EQ(attachedTo(fbo->getGLFBOID(), GL_COLOR_ATTACHMENT1_EXT).name, static_cast<GLint>(glName(textures[1])));
        EXPECT_EQ(mrt->getWidth(), 32u);
    }

    // Render textures without a frame buffer object cannot be bound.
    RenderTexture standIn;
    // A plain RenderTexture supplies no frame buffer object, and a null pointer is no surface at
    // all. Attachment 5 has been empty so far, so a null there afterwards shows that nothing was
    // recorded before the exception.
    for (RenderTexture* notFBO : {&standIn, static_cast<RenderTexture*>(0)})
    {
        EXPECT_THROW(mrt->bindSurface(5, notFBO), InvalidParametersException);
        EXPECT_EQ(mrt->getBoundSurface(5), nullptr);
    }

    // Without attachment 1 the others still draw, and texture 1 keeps its picture.
    mrt->unbindSurface(1);
    EXPECT_EQ(mrt->getBoundSurface(1), nullptr);
    EXPECT_EQ(mrt->getWidth(), 32u);
    EXPECT_EQ(attachedTo(fbo->getGLFBOID(), GL_COLOR_ATTACHMENT1_EXT).type, GL_NONE);
    e.rs->_setRenderTarget(mrt);
    // With the draw buffer set to GL_NONE the shader's output 1 goes nowhere, and the gap between
    // attachments 0 and 2 still leaves the object complete.
    EXPECT_EQ(integer(GL_DRAW_BUFFER1), GL_NONE);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    FragDataProgram second({kWhite, kWhite, kWhite, kWhite});
    second.draw(32, 32);
    backToWindow();
    // One texel is enough here, since the quad covers the whole surface. Texture 1 must still show
    // green from the first draw while the others have turned white.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(textures[i]), 32, 32, 1)[0],
                  argb(i == 1 ? colours[1] : kWhite))
            << "texture " << i;

    // Without attachment 0 there is nothing: no size, nothing attached in GL.
    mrt->unbindSurface(0);
    EXPECT_EQ(mrt->getWidth(), 0u);
    EXPECT_EQ(mrt->getHeight(), 0u);
    EXPECT_EQ(attachedTo(fbo->getGLFBOID(), GL_COLOR_ATTACHMENT0_EXT).type, GL_NONE);
    EXPECT_EQ(fbo->getDepthBuffer().pixelBuffer, nullptr) << "its shared buffers went back";
    // And attachment 0 again makes it whole.
    mrt->bindSurface(0, targetOf(textures[0]));
    // The size comes from surface 0, so binding it again restores the width although attachments 2
    // and 3 were bound all along.
    EXPECT_EQ(mrt->getWidth(), 32u);
    EXPECT_EQ(attachedTo(fbo->getGLFBOID(), GL_COLOR_ATTACHMENT0_EXT).name, static_cast<GLint>(glName(textures[0])));
    EXPECT_THROW(mrt->copyContentsToMemory(PixelBox()), InvalidParametersException);
    e.rs->destroyRenderTarget("mrt");
}

TEST_F(FBORenderTextures, ARemovedTextureLeavesEveryMultipleRenderTargetItWasBoundTo)
{
    // Whichever attachment's texture goes, both the host's list and the frame buffer object
    // forget it, and the target goes on working with what is left.
    for (size_t removed : {size_t(1), size_t(0)})
    {
        // Attachment 1 goes in the first round, which leaves the target its size; attachment 0
        // goes in the second, which takes the size down to 0.
        SCOPED_TRACE("texture of attachment " + std::to_string(removed) + " removed");
        MultiRenderTarget* mrt = e.rs->createMultiRenderTarget("forgetting mrt");
        MultiRenderTarget* other = e.rs->createMultiRenderTarget("other mrt");
        // The first two textures are bound to both targets, so a removal has to reach more than
        // one of them. The third stays free to fill the gaps later.
        TexturePtr textures[3] = {renderTarget("kept a", 32, 32), renderTarget("kept b", 32, 32),
                                  renderTarget("kept c", 32, 32)};
        for (size_t i = 0; i < 2; ++i)
        {
            mrt->bindSurface(i, targetOf(textures[i]));
            other->bindSurface(i, targetOf(textures[i]));
        }
        // The manager's reference and the local one both have to go for the texture to be
        // destroyed. The empty pointer is also what the clean-up loop tests, so it does not remove
        // this texture twice.
        TextureManager::getSingleton().remove(textures[removed]);
        textures[removed].reset();

        for (MultiRenderTarget* target : {mrt, other})
        {
            GLFrameBufferObject* fbo = fboOf(target);
            EXPECT_EQ(target->getBoundSurface(removed), nullptr);
            EXPECT_EQ(fbo->getSurface(removed).pixelBuffer, nullptr);
            EXPECT_EQ(attachedTo(fbo->getGLFBOID(), GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(removed)).type,
                      GL_NONE);
            EXPECT_EQ(target->getWidth(), removed == 0 ? 0u : 32u);
        }
        // What the removed texture left behind is never read: the others bind and unbind as before.
        const size_t kept = 1 - removed;
        // With texture 1 removed, attachment 0 is the one kept: the spare goes to attachment 2,
        // attachment 0 is unbound, and then the spare fills 0 and 1 as well. A stale pointer left
        // at the removed attachment would be met during these steps.
        mrt->bindSurface(2, targetOf(textures[2]));
        mrt->unbindSurface(kept);
        EXPECT_EQ(mrt->getBoundSurface(2), targetOf(textures[2]));
        mrt->bindSurface(0, targetOf(textures[2]));
        mrt->bindSurface(1, targetOf(textures[2]));
        EXPECT_EQ(mrt->getWidth(), 32u);
        EXPECT_EQ(attachedTo(fboOf(mrt)->getGLFBOID(), GL_COLOR_ATTACHMENT0_EXT).name,
                  static_cast<GLint>(glName(textures[2])));
        EXPECT_EQ(glGetError(), kNoError);
        // Both targets go before the remaining textures, and all the names are free again for the
        // next round.
        e.rs->destroyRenderTarget("forgetting mrt");
        e.rs->destroyRenderTarget("other mrt");
        for (TexturePtr& t : textures)
            if (t)
                TextureManager::getSingleton().remove(t);
    }
}

TEST_F(FBORenderTextures, MultisampledTexturesAreResolvedOnSwap)
{
    // The expectations below count on this limit: a request for 8 samples has to come out as 4.
    GLint maxSamples = integer(GL_MAX_SAMPLES_EXT);
    ASSERT_EQ(maxSamples, 4) << "what this driver offers";

    TexturePtr plain = renderTarget("plain", 32, 32, PF_A8R8G8B8, TEX_TYPE_2D, 1, 0);
    GLuint none = 1;
    targetOf(plain)->getCustomAttribute("GL_MULTISAMPLEFBOID", &none);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(fboOf(targetOf(plain))->getFSAA(), 0);

    TexturePtr t = renderTarget("msaa", 32, 32, PF_A8R8G8B8, TEX_TYPE_2D, 1, 8);
    RenderTexture* rt = targetOf(t);
    GLFrameBufferObject* fbo = fboOf(rt);
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(fbo->getFSAA(), 4) << "8 asked for, 4 offered";
    GLuint ms = 0;
    rt->getCustomAttribute("GL_MULTISAMPLEFBOID", &ms);
    ASSERT_NE(ms, 0u);
    EXPECT_EQ(ms, fbo->getGLMultisampleFBOID());
    GLint samples = 0;
    GLRenderBuffer* colour = static_cast<GLRenderBuffer*>(fbo->getMultisampleColourBuffer().pixelBuffer);
    ASSERT_NE(colour, nullptr);
    // The sample count can be asked only of the bound render buffer. The binding is set back to 0
    // straight after the query.
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour->getRenderbufferName());
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &samples);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(attachedTo(ms, GL_DEPTH_ATTACHMENT_EXT).type, GL_RENDERBUFFER_EXT) << "depth is multisampled too";
    // There are two frame buffer objects: the multisampled one holds the colour and depth render
    // buffers, the other just the texture that receives the resolved picture. Nothing is
    // depth-tested in the second, so it has no depth buffer.
    EXPECT_EQ(attachedTo(fbo->getGLFBOID(), GL_DEPTH_ATTACHMENT_EXT).type, GL_NONE);

    // White left of an edge 0.3 pixel into column 16, black right of it: column 16's centre is black
    // side, but some of its samples are white.
    e.rs->_setRenderTarget(rt);
    // Drawing has to go to the multisampled object; bound to the other one, the edge would never
    // be sampled more than once per pixel.
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), static_cast<GLint>(ms));
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_MULTISAMPLE);
    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Turns a pixel position into clip space, where 0 to 32 maps to -1 to 1: 16.3 / 32 * 2 - 1 =
    // 0.01875. Column 16 spans 16 to 17 and has its centre at 16.5, right of the edge, so a single
    // sample there would give pure black.
    const float edge = (16.3f / 32.0f) * 2.0f - 1.0f;
    // The quad is drawn by the fixed pipeline, so both matrices must be the identity for the edge
    // to land where it was computed. Matrices are not part of the attribute stack and are saved on
    // their own stacks.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(edge, -1);
    glVertex2f(edge, 1);
    glVertex2f(-1, 1);
    glEnd();
    // The projection stack is popped first because it is still the current one; each pop acts on
    // the stack chosen by the last glMatrixMode.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    // Taken after the drawing and before the swap, when the samples exist but have not been copied
    // into the texture.
    const std::vector<uint32> before = readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(t), 32, 32, 1);
    rt->swapBuffers();
    backToWindow();
    std::vector<uint32> px = readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(t), 32, 32, 1);
    EXPECT_NE(before[8 * 32 + 8], px[8 * 32 + 8]) << "the texture gets the picture on swap, not before";
    // All three texels lie in row 8: column 8 is well inside the white, column 24 well inside the
    // black, and column 16 holds the edge.
    EXPECT_EQ(px[8 * 32 + 8], 0xFFFFFFFFu);
    EXPECT_EQ(px[8 * 32 + 24], 0xFF000000u);
    // The resolve averages white and black samples, so the colour is grey and the lowest byte
    // stands for each of its colour channels.
    const uint32 blended = px[8 * 32 + 16] & 0xFF;
    EXPECT_GT(blended, 0u) << "some samples of the edge pixel are white";
    EXPECT_LT(blended, 255u) << "and some black";
    if (blended == 0 || blended == 255)
        keepPicture("fbo-msaa-edge", px, 32, 32);
}

namespace {
GLenum gStatus = 0;
GLenum GLAPIENTRY fixedStatus(GLenum) { return gStatus; }
}

TEST_F(FBORenderTextures, AnIncompleteFrameBufferIsRefusedByItsStatusAndLeavesNothing)
{
    // Statuses this driver does not give for these textures, through the seam.
    struct Case
    {
        GLenum status;
        const char* text;
    } const cases[] = {
        {GL_FRAMEBUFFER_UNSUPPORTED_EXT, "All framebuffer formats with this texture internal format unsupported"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT,
         "Framebuffer incomplete or other FBO status error: GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT,
         "Framebuffer incomplete or other FBO status error: GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT"},
    };
    // Counted before the first attempt, so that a render target left registered by a refused
    // texture would show up.
    const size_t targets = e.rs->getRenderTargets().size();
    for (const Case& c : cases)
    {
        DriverSeam seam;
        gStatus = c.status;
        // GLEW's function names are macros for these pointers, so replacing the pointer redirects
        // the engine's calls without a change to the engine.
        seam.set(__glewCheckFramebufferStatusEXT, &fixedStatus);
        try
        {
            renderTarget("refused", 32, 32);
            ADD_FAILURE() << "no exception for " << c.text;
        }
        catch (const InvalidParametersException& ex)
        {
            EXPECT_EQ(ex.getSource(), "GLFrameBufferObject::initialise");
            EXPECT_EQ(ex.getDescription(), c.text);
        }
        // The driver's own function is back before the next round or the next test can make a
        // frame buffer object.
        seam.restore();
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0) << "the window draws into its own frame buffer after it";
        EXPECT_EQ(manager->getRenderBufferCount(), 0u) << "no render buffer kept";
        EXPECT_EQ(e.rs->getRenderTargets().size(), targets) << "no render texture kept";
        EXPECT_FALSE(TextureManager::getSingleton().resourceExists("refused"));
        EXPECT_EQ(glGetError(), kNoError);
    }
}

namespace {
// A driver whose render buffers are smaller than its textures: storage wider than
// kRenderBufferLimit is asked of the real driver at a width it refuses as well.
const GLsizei kRenderBufferLimit = 16;
PFNGLRENDERBUFFERSTORAGEEXTPROC gRealStorage = 0;
void GLAPIENTRY narrowStorage(GLenum target, GLenum format, GLsizei w, GLsizei h)
{
    // A negative width is an invalid value to GL, so the call raises an error and the buffer gets
    // no storage. A width of 32 exceeds 16 and becomes -1, while 16 itself passes unchanged.
    gRealStorage(target, format, w > kRenderBufferLimit ? -1 : w, h);
}
}

TEST_F(FBORenderTextures, ARenderTextureRefusedForItsSizeLeavesNoGLErrorAndNothingMade)
{
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // The two cases fail at different stages. A width one above the limit leaves the texture
    // itself without an image, so its surface has size zero. A width of 32 makes a good texture,
    // but the render buffer beside it has no storage, so the attachment is incomplete.
    const struct
    {
        const char* what;
        uint width;
        bool narrowRenderBuffers;
        const char* text;
    } cases[] = {
        {"wider than the driver's textures", static_cast<uint>(maxTexture) + 1, false,
         "Zero sized texture surface on texture refused face 0 mipmap 0. Probably, the GL driver refused to create "
         "the texture."},
        {"wider than the driver's render buffers", 32, true,
         "Framebuffer incomplete or other FBO status error: GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT"},
    };
    const size_t targets = e.rs->getRenderTargets().size();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DriverSeam seam;
        if (c.narrowRenderBuffers)
        {
            gRealStorage = __glewRenderbufferStorageEXT;
            seam.set(__glewRenderbufferStorageEXT, &narrowStorage);
        }
        try
        {
            renderTarget("refused", c.width, 4);
            ADD_FAILURE() << "no exception";
        }
        catch (const Exception& ex)
        {
            EXPECT_EQ(ex.getDescription(), c.text);
        }
        seam.restore();
        // Here the refusal begins with a real GL error, so a clean error state shows that the
        // failing path read it and did not leave it for a later call to find.
        EXPECT_EQ(glGetError(), kNoError);
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
        EXPECT_EQ(manager->getRenderBufferCount(), 0u) << "no render buffer kept";
        EXPECT_EQ(e.rs->getRenderTargets().size(), targets) << "no render texture kept";
        EXPECT_FALSE(TextureManager::getSingleton().resourceExists("refused"));
    }
}

namespace {
// Counts calls, not names, and passes each one on so that the engine still gets usable objects.
int gGenFramebuffers = 0;
PFNGLGENFRAMEBUFFERSEXTPROC gRealGenFramebuffers = 0;
void GLAPIENTRY countingGenFramebuffers(GLsizei n, GLuint* names)
{
    ++gGenFramebuffers;
    gRealGenFramebuffers(n, names);
}
}

TEST_F(FBORenderTextures, BlitsDrawThroughTheManagersFrameBufferObject)
{
    TexturePtr src = TextureManager::getSingleton().createManual(
        "src", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 8, 8, 1, 0, PF_A8R8G8B8, TU_DEFAULT);
    TexturePtr dst = TextureManager::getSingleton().createManual(
        "dst", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 16, 16, 1, 0, PF_A8R8G8B8, TU_DEFAULT);
    // One opaque green texel for each of the source's 8 x 8 = 64. The same pixels serve again for
    // the blit from memory.
    std::vector<uint32> green(64, argb(kGreen));
    src->getBuffer(0, 0)->blitFromMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, green.data()));

    // Installed after both textures exist and the source is filled, so the count covers just the
    // two blits that follow.
    DriverSeam seam;
    gRealGenFramebuffers = __glewGenFramebuffersEXT;
    gGenFramebuffers = 0;
    seam.set(__glewGenFramebuffersEXT, &countingGenFramebuffers);
    // Both blits stretch 8 x 8 texels to 16 x 16, one from another texture and one from memory.
    dst->getBuffer(0, 0)->blit(src->getBuffer(0, 0), Box(0, 0, 8, 8), Box(0, 0, 16, 16));
    dst->getBuffer(0, 0)->blitFromMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, green.data()), Box(0, 0, 16, 16));
    seam.restore();
    EXPECT_EQ(gGenFramebuffers, 0) << "no frame buffer object made per blit";
    // Read once, after both blits: the 16 x 16 = 256 texels must all be green, with no blended or
    // untouched ones at the border.
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(dst), 16, 16, 1), std::vector<uint32>(256, argb(kGreen)));
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    // An attachment left on the shared object would tie it to a texture that may be removed before
    // the next blit.
    EXPECT_EQ(attachedTo(manager->getTemporaryFBO(), GL_COLOR_ATTACHMENT0_EXT).type, GL_NONE)
        << "the shared object keeps nothing attached";
}

TEST_F(FBORenderTextures, RenderTexturesAreUpdatedBeforeTheWindowsThatShowThem)
{
    TexturePtr t = renderTarget("shown", 16, 16);
    RenderTexture* rt = targetOf(t);
    MultiRenderTarget* mrt = e.rs->createMultiRenderTarget("a mrt");
    RenderWindow* second = e.root->createRenderWindow("a window", 16, 16, false);
    const std::vector<RenderTarget*> order = e.rs->_getUpdateOrder();
    // The two targets and the window made here, plus the fixture's own window. The names are
    // chosen so that creation order differs from the expected order: "shown" is made first but
    // sorts after "a mrt".
    ASSERT_EQ(order.size(), 4u);
    // Render textures and multiple render targets first, by name; then the windows, by name.
    EXPECT_EQ(order[0], mrt);
    EXPECT_EQ(order[1], rt);
    EXPECT_EQ(order[2], second);
    EXPECT_EQ(order[3], win);
    e.rs->destroyRenderTarget("a mrt");
    glRenderSystem(e)->destroyRenderWindow(second);

    // A multisampled render texture is resolved as soon as the host has drawn it, before the
    // windows (which are swapped later, or not at all here).
    TexturePtr ms = renderTarget("resolved", 16, 16, PF_A8R8G8B8, TEX_TYPE_2D, 1, 4);
    // The viewport's clear to its background colour is the whole drawing here; no scene is needed
    // to fill the texture.
    targetOf(ms)->addViewport()->setBackgroundColour(kMagenta);
    // False keeps the windows from being swapped, so the picture can reach the texture only if the
    // update itself resolves it.
    e.rs->_updateAllRenderTargets(false);
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(ms), 16, 16, 1), std::vector<uint32>(256, argb(kMagenta)));
}

namespace {
int gDeletedRenderbuffers = 0;
PFNGLDELETERENDERBUFFERSEXTPROC gRealDeleteRenderbuffers = 0;
void GLAPIENTRY countingDeleteRenderbuffers(GLsizei n, const GLuint* names)
{
    // One call may delete several names, so the count grows by n and not by one.
    gDeletedRenderbuffers += n;
    gRealDeleteRenderbuffers(n, names);
}
}

// Shuts the engine down in the middle of the test to watch the manager's end, so it brings up an
// engine of its own instead of using the fixture.
TEST(FBOManagerEnd, RenderBuffersStillHeldAreReportedAndDeleted)
{
    Engine e("GLFBORenderTextureTests-end.log");
    bringUp(e, GLBringUp().window("main", 32, 32));
    auto* manager = dynamic_cast<GLFBOManager*>(glRenderSystem(e)->_getRTTManager());
    ASSERT_NE(manager, nullptr);
    // Held by no frame buffer object: nobody will give it back.
    manager->requestRenderBuffer(GL_DEPTH_COMPONENT16, 8, 8, 0);
    // The same format, size and sample count give the same buffer again, so this raises its
    // reference count to 2 without making a second one.
    manager->requestRenderBuffer(GL_DEPTH_COMPONENT16, 8, 8, 0);
    ASSERT_EQ(manager->getRenderBufferRefCount(GL_DEPTH_COMPONENT16, 8, 8, 0), 2u);

    DriverSeam seam;
    gRealDeleteRenderbuffers = __glewDeleteRenderbuffersEXT;
    gDeletedRenderbuffers = 0;
    seam.set(__glewDeleteRenderbuffersEXT, &countingDeleteRenderbuffers);
    e.root->shutdown();
    seam.restore();
    // The buffer was requested twice, yet it must be deleted once: the clean-up goes by buffers,
    // not by references.
    EXPECT_EQ(gDeletedRenderbuffers, 1) << "the one render buffer, once";
    EXPECT_TRUE(e.log->contains("GL: Warning! GLFBOManager destructor called, but not all renderbuffers were released."));
    EXPECT_EQ(GLRTTManager::getSingletonPtr(), nullptr);
}

TEST_F(FBORenderTextures, CoreEntryPointsStandInForMissingExtensions)
{
    // A driver with GL 3.0 frame buffer objects but none of the EXT extensions: the EXT names
    // the render-to-texture code calls are pointed at the core functions.
    ASSERT_TRUE(GLEW_VERSION_3_0);
    DriverSeam seam;
    // With these flags off, the entry point selection takes the extensions as missing even though
    // the driver has them.
    for (GLboolean* flag : {&__GLEW_EXT_framebuffer_object, &__GLEW_EXT_framebuffer_blit,
                            &__GLEW_EXT_framebuffer_multisample})
        seam.disable(*flag);
    // Cleared to null so that a pointer found filled afterwards can only have come from
    // chooseGLEntryPoints, and a forgotten one would not quietly go on working.
    seam.set(__glewBindFramebufferEXT, nullptr);
    seam.set(__glewGenFramebuffersEXT, nullptr);
    seam.set(__glewFramebufferTexture2DEXT, nullptr);
    seam.set(__glewCheckFramebufferStatusEXT, nullptr);
    seam.set(__glewRenderbufferStorageEXT, nullptr);
    seam.set(__glewBlitFramebufferEXT, nullptr);
    seam.set(__glewRenderbufferStorageMultisampleEXT, nullptr);
    chooseGLEntryPoints(*e.rs->getCapabilities(), 0);
    // The EXT and core pointers have separate types in GLEW, so both are cast to void* to compare
    // the addresses.
    EXPECT_EQ(reinterpret_cast<void*>(__glewBindFramebufferEXT), reinterpret_cast<void*>(__glewBindFramebuffer));
    EXPECT_EQ(reinterpret_cast<void*>(__glewBlitFramebufferEXT), reinterpret_cast<void*>(__glewBlitFramebuffer));
    EXPECT_EQ(reinterpret_cast<void*>(__glewRenderbufferStorageMultisampleEXT),
              reinterpret_cast<void*>(__glewRenderbufferStorageMultisample));

    // And they draw: a plain and a multisampled render texture through the core calls.
    for (uint fsaa : {0u, 4u})
    {
        // The plain texture needs the basic calls; the one with 4 samples also goes through the
        // multisample storage and blit functions.
        TexturePtr t = renderTarget("core" + std::to_string(fsaa), 32, 32, PF_A8R8G8B8, TEX_TYPE_2D, 1, fsaa);
        EXPECT_EQ(fboOf(targetOf(t))->getFSAA(), static_cast<GLsizei>(fsaa));
        paint(targetOf(t), kCyan, kRed);
        // Resolves the multisampled texture into the one read below; without it that texture would
        // not hold the painted picture yet.
        targetOf(t)->swapBuffers();
        backToWindow();
        std::vector<uint32> px = readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(t), 32, 32, 1);
        EXPECT_EQ(checkPicture(px.data(), 32, 32, argb(kCyan), argb(kRed)), "") << fsaa << " samples";
        TextureManager::getSingleton().remove(t);
    }
    // The remaining textures go while the core functions are still in place, so they are released
    // through the same entry points that made them.
    TextureManager::getSingleton().removeAll();
    seam.restore();
}

TEST_F(FBORenderTextures, EachUpdateOfAMultisampledTextureReachesTheTexture)
{
    // Updated twice in a row with no other target between, so that the render system keeps
    // the target bound: the second frame must still draw into the multisampled buffer, or
    // its resolve copies the first frame's picture again. A scissor box the draws set is
    // taken off by the end of the frame, before the resolve.
    TexturePtr ms = renderTarget("scissored", 16, 16, PF_A8R8G8B8, TEX_TYPE_2D, 1, 4);
    // This viewport belongs to the texture and stays for both frames; only its background colour
    // changes between them.
    Viewport* v = targetOf(ms)->addViewport();
    v->setBackgroundColour(kRed);
    e.rs->_updateAllRenderTargets(false);
    ASSERT_EQ(readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(ms), 16, 16, 1), std::vector<uint32>(256, argb(kRed)));

    v->setBackgroundColour(kBlue);
    // GL applies the scissor box to the resolving blit as well. If the box were still on at that
    // point, 4 x 4 = 16 of the 256 texels would turn blue and the rest would stay red.
    e.rs->setScissorTest(true, 0, 0, 4, 4);
    e.rs->_updateAllRenderTargets(false);
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(ms), 16, 16, 1), std::vector<uint32>(256, argb(kBlue)));
    e.rs->setScissorTest(false);
}
