// Vertex and index buffers in GL buffer objects, system-memory buffers and
// occlusion queries, on the real driver through the loaded module. GL calls of
// interest are counted by pointing the loader's entry points at forwarding
// recorders for the length of a test.

#include "VeskGLTestFixture.h"

#include "VeskException.h"
#include "buffers/VeskGLDefaultHardwareBufferManager.h"
#include "buffers/VeskGLHardwareBufferManager.h"
#include "buffers/VeskGLHardwareIndexBuffer.h"
#include "buffers/VeskGLHardwareOcclusionQuery.h"
#include "buffers/VeskGLHardwareVertexBuffer.h"
#include "VeskHardwareBufferManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"

#include <GL/glew.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace Vesk;
using VeskTest::Engine;

namespace {

/// Replaces a loader global for one scope and puts the old value back.
template <typename T> class Override
{
public:
    // The old value is copied into mSaved in the initialiser list, before the body stores the new
    // one; taking it after the assignment would save the replacement. The target is held by
    // reference, so it has to outlive this object, which holds for loader globals.
    Override(T& target, T value) : mTarget(target), mSaved(target) { mTarget = value; }
    ~Override() { mTarget = mSaved; }
    // A copy would write the saved value back when it dies, possibly while the first object's
    // scope is still running, so copying is ruled out.
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    T& mTarget;
    T mSaved;
};

// Arguments of one forwarded call. Records from glBufferData have offset 0, and withData is false
// when the caller passed a null pointer, which allocates storage without contents. Records from
// glGetBufferSubData set withData to true unconditionally.
struct BufferCall
{
    GLenum target;
    GLintptrARB offset;
    GLsizeiptrARB size;
    bool withData;
};

// Everything the recorders have seen since the last clear(). Tests clear it between steps so that
// counts such as "exactly one glBufferData" refer to a single lock or write. lastAccess is
// overwritten by each map call and stays 0 until there is one.
struct Recorded
{
    int maps = 0;
    GLenum lastAccess = 0;
    std::vector<BufferCall> bufferData, subData, getSubData;
    int genBuffers = 0;
    void clear() { *this = Recorded(); }
};
Recorded gCalls;

// The driver's own functions, which the recorders forward to. They have to be filled by
// captureRealEntryPoints() before a BufferCallSeam exists: captured while one is alive, they would
// point at the recorders, and the first forwarded call would recurse without end.
PFNGLMAPBUFFERARBPROC gRealMap;
PFNGLBUFFERDATAARBPROC gRealBufferData;
PFNGLBUFFERSUBDATAARBPROC gRealSubData;
PFNGLGETBUFFERSUBDATAARBPROC gRealGetSubData;
PFNGLGENBUFFERSARBPROC gRealGenBuffers;

// The signature and GLAPIENTRY have to match the loader's pointer type, since the code under test
// calls this through that pointer. The call is recorded first and then passed on unchanged, so the
// driver still does the real work and contents can be checked afterwards.
void* GLAPIENTRY countingMap(GLenum target, GLenum access)
{
    ++gCalls.maps;
    gCalls.lastAccess = access;
    return gRealMap(target, access);
}
void GLAPIENTRY countingBufferData(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage)
{
    gCalls.bufferData.push_back(BufferCall{target, 0, size, data != 0});
    gRealBufferData(target, size, data, usage);
}
void GLAPIENTRY countingSubData(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data)
{
    gCalls.subData.push_back(BufferCall{target, offset, size, data != 0});
    gRealSubData(target, offset, size, data);
}
void GLAPIENTRY countingGetSubData(GLenum target, GLintptrARB offset, GLsizeiptrARB size, void* data)
{
    gCalls.getSubData.push_back(BufferCall{target, offset, size, true});
    gRealGetSubData(target, offset, size, data);
}
void GLAPIENTRY countingGenBuffers(GLsizei n, GLuint* names)
{
    ++gCalls.genBuffers;
    gRealGenBuffers(n, names);
}

/// Counts the buffer-object calls while it lives.
struct BufferCallSeam
{
    // The five overrides are installed in declaration order, then the constructor body clears
    // gCalls, so a new seam starts from zero. On destruction each override puts its own pointer
    // back. Anything a test does before creating the seam, such as filling a buffer, is not
    // counted.
    Override<PFNGLMAPBUFFERARBPROC> map{__glewMapBufferARB, countingMap};
    Override<PFNGLBUFFERDATAARBPROC> data{__glewBufferDataARB, countingBufferData};
    Override<PFNGLBUFFERSUBDATAARBPROC> sub{__glewBufferSubDataARB, countingSubData};
    Override<PFNGLGETBUFFERSUBDATAARBPROC> get{__glewGetBufferSubDataARB, countingGetSubData};
    Override<PFNGLGENBUFFERSARBPROC> gen{__glewGenBuffersARB, countingGenBuffers};
    BufferCallSeam()
    {
        gCalls.clear();
    }
};

// Run this once the loader has resolved its pointers and while no seam is installed. GLBuffers
// does it in prepare(); the plain tests that install a BufferCallSeam call it themselves after
// bring-up.
void captureRealEntryPoints()
{
    gRealMap = __glewMapBufferARB;
    gRealBufferData = __glewBufferDataARB;
    gRealSubData = __glewBufferSubDataARB;
    gRealGetSubData = __glewGetBufferSubDataARB;
    gRealGenBuffers = __glewGenBuffersARB;
}

// Repeatable test bytes that differ by position and by seed. With seed 1, byte 0 is 7, byte 1 is
// 38 and byte 256 is 8. The i >> 8 term is what makes byte 256 differ from byte 0; without it the
// data would repeat every 256 bytes, and a copy misplaced by 256 would go unnoticed.
std::vector<unsigned char> pattern(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return v;
}

/// What GL itself holds in the buffer object.
std::vector<unsigned char> glContents(GLenum target, GLuint name, size_t offset, size_t length)
{
    // The read goes through the captured function when there is one, so checking contents adds
    // nothing to gCalls even under a seam. The buffer must be unlocked first, because GL refuses
    // this read while a buffer is mapped. The buffer is left bound to the target.
    std::vector<unsigned char> out(length);
    glBindBufferARB(target, name);
    (gRealGetSubData ? gRealGetSubData : __glewGetBufferSubDataARB)(target, offset, length, out.data());
    return out;
}

// The cast is unchecked, so these helpers are valid only for buffers made by the buffer-object
// manager. System-memory buffers are of another type and have no GL name.
GLuint nameOf(const HardwareVertexBufferSharedPtr& vb)
{
    return static_cast<GLHardwareVertexBuffer*>(vb.get())->getGLBufferName();
}
GLuint nameOf(const HardwareIndexBufferSharedPtr& ib)
{
    return static_cast<GLHardwareIndexBuffer*>(ib.get())->getGLBufferName();
}

class GLBuffers : public VeskTest::GLTest
{
protected:
    GLBuffers() : GLTest("GLHardwareBufferTests.log", VeskTest::GLBringUp()) {}

    // The tests of this fixture rely on the capture made here, as none of them captures the entry
    // points itself. The error check comes last because GL keeps an error until it is read, and
    // one left by bring-up would otherwise surface in an unrelated test.
    void prepare() override
    {
        ASSERT_TRUE(GLEW_VERSION_1_5 || GLEW_ARB_vertex_buffer_object);
        captureRealEntryPoints();
        ASSERT_NE(HardwareBufferManager::getSingletonPtr(), nullptr);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    HardwareBufferManager& mgr() { return HardwareBufferManager::getSingleton(); }
    // Unchecked cast; the first test below confirms with a dynamic_cast that the installed
    // implementation really has this type.
    GLHardwareBufferManagerBase* glImpl() { return static_cast<GLHardwareBufferManagerBase*>(mgr().getImpl()); }
};

}

// Checks creation and destruction against GL itself: the size and usage hint the driver reports,
// the manager's live sets, and the deletion of the name when the last owner lets go.
TEST_F(GLBuffers, TheBufferObjectManagerIsInstalled)
{
    EXPECT_NE(dynamic_cast<GLHardwareBufferManagerBase*>(mgr().getImpl()), nullptr);
    EXPECT_EQ(glImpl()->getGLMapBufferThreshold(), 32768u);

    HardwareVertexBufferSharedPtr vb = mgr().createVertexBuffer(16, 8, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    EXPECT_EQ(vb->getSizeInBytes(), 128u);
    EXPECT_FALSE(vb->isSystemMemory());
    GLuint name = nameOf(vb);
    ASSERT_NE(name, 0u);
    // GL counts a generated name as a buffer object only once it has been bound, so this also
    // shows that creating the vertex buffer bound it.
    EXPECT_TRUE(glIsBufferARB(name));
    GLint size = 0, usage = 0;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_USAGE_ARB, &usage);
    EXPECT_EQ(size, 128);
    EXPECT_EQ(usage, GL_STATIC_DRAW_ARB);
    EXPECT_EQ(glImpl()->getVertexBuffers().count(vb.get()), 1u);

    // Sizes are element count times index width: 10 x 2 = 20 bytes for 16-bit and 10 x 4 = 40 for
    // 32-bit. The discardable usage is expected to become GL's stream hint, where the static
    // buffer above became static draw.
    HardwareIndexBufferSharedPtr ib16 =
        mgr().createIndexBuffer(HardwareIndexBuffer::IT_16BIT, 10, HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE);
    HardwareIndexBufferSharedPtr ib32 = mgr().createIndexBuffer(HardwareIndexBuffer::IT_32BIT, 10, HardwareBuffer::HBU_DYNAMIC);
    EXPECT_EQ(ib16->getSizeInBytes(), 20u);
    EXPECT_EQ(ib32->getSizeInBytes(), 40u);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, nameOf(ib16));
    glGetBufferParameterivARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_BUFFER_USAGE_ARB, &usage);
    EXPECT_EQ(usage, GL_STREAM_DRAW_ARB);
    EXPECT_EQ(glImpl()->getIndexBuffers().size(), 2u);

    // The name was copied out earlier because the buffer object is gone after this line. vb is the
    // sole owner here, so the reset destroys it, which has to delete the GL name and take the
    // buffer out of the manager's set.
    vb.reset();
    EXPECT_FALSE(glIsBufferARB(name)) << "the buffer deletes its GL name";
    EXPECT_TRUE(glImpl()->getVertexBuffers().empty());
}

// The buffer is 4 x 256 = 1024 bytes, so every lock here is far below the 32768-byte map
// threshold. The steps share one buffer, and expected follows its contents from step to step, so a
// stray write in one step shows up in a later full comparison.
TEST_F(GLBuffers, ShortLocksGoThroughScratchWithoutMapping)
{
    HardwareVertexBufferSharedPtr vb = mgr().createVertexBuffer(4, 256, HardwareBuffer::HBU_DYNAMIC);
    const std::vector<unsigned char> initial = pattern(1024, 1);
    vb->writeData(0, 1024, initial.data());

    BufferCallSeam seam;
    // Normal lock: read back, edited, written back as a sub-range.
    unsigned char* p = static_cast<unsigned char*>(vb->lock(100, 100, HardwareBuffer::HBL_NORMAL));
    EXPECT_EQ(gCalls.maps, 0);
    ASSERT_EQ(gCalls.getSubData.size(), 1u);
    EXPECT_EQ(gCalls.getSubData[0].offset, 100);
    EXPECT_EQ(gCalls.getSubData[0].size, 100);
    EXPECT_EQ(std::memcmp(p, &initial[100], 100), 0);
    std::vector<unsigned char> edit = pattern(100, 2);
    std::memcpy(p, edit.data(), 100);
    vb->unlock();
    EXPECT_EQ(gCalls.maps, 0);
    ASSERT_EQ(gCalls.subData.size(), 1u);
    EXPECT_EQ(gCalls.subData[0].offset, 100);
    EXPECT_EQ(gCalls.subData[0].size, 100);
    EXPECT_TRUE(gCalls.bufferData.empty());
    // All 1024 bytes are compared, not just the edited ones, so a write-back that spilled outside
    // bytes 100 to 199 would fail here.
    std::vector<unsigned char> expected = initial;
    std::memcpy(&expected[100], edit.data(), 100);
    EXPECT_EQ(glContents(GL_ARRAY_BUFFER_ARB, nameOf(vb), 0, 1024), expected);

    // Discard lock: nothing read back.
    gCalls.clear();
    // Bytes 0 to 63 are all overwritten before the unlock, since a discard lock hands out scratch
    // whose contents are not the buffer's. expected is updated here but compared with GL after the
    // read-only step.
    p = static_cast<unsigned char*>(vb->lock(0, 64, HardwareBuffer::HBL_DISCARD));
    EXPECT_TRUE(gCalls.getSubData.empty());
    std::memset(p, 0x7E, 64);
    vb->unlock();
    ASSERT_EQ(gCalls.subData.size(), 1u);
    EXPECT_EQ(gCalls.subData[0].size, 64);
    std::memset(&expected[0], 0x7E, 64);

    // Read-only lock: read back, never written back.
    gCalls.clear();
    p = static_cast<unsigned char*>(vb->lock(0, 200, HardwareBuffer::HBL_READ_ONLY));
    EXPECT_EQ(gCalls.getSubData.size(), 1u);
    EXPECT_EQ(std::memcmp(p, expected.data(), 200), 0);
    std::memset(p, 0, 200); // a misbehaving caller: must not reach GL
    vb->unlock();
    EXPECT_TRUE(gCalls.subData.empty());
    EXPECT_TRUE(gCalls.bufferData.empty());
    EXPECT_EQ(gCalls.maps, 0);
    EXPECT_EQ(glContents(GL_ARRAY_BUFFER_ARB, nameOf(vb), 0, 1024), expected);

    // Whole-buffer lock: one glBufferData carrying the data.
    gCalls.clear();
    // This lock covers the whole buffer, so the unlock can replace the storage in one call instead
    // of updating a sub-range. That is why bufferData is expected to hold one record and subData
    // none.
    p = static_cast<unsigned char*>(vb->lock(HardwareBuffer::HBL_NORMAL));
    std::vector<unsigned char> whole = pattern(1024, 3);
    std::memcpy(p, whole.data(), 1024);
    vb->unlock();
    ASSERT_EQ(gCalls.bufferData.size(), 1u);
    EXPECT_EQ(gCalls.bufferData[0].size, 1024);
    EXPECT_TRUE(gCalls.bufferData[0].withData);
    EXPECT_TRUE(gCalls.subData.empty());
    EXPECT_EQ(gCalls.maps, 0);
    EXPECT_EQ(glContents(GL_ARRAY_BUFFER_ARB, nameOf(vb), 0, 1024), whole);

    // The scratch blocks all went back: the pool takes its whole size again.
    void* all = glImpl()->allocateScratch(GLScratchPool::POOL_SIZE - 4);
    // POOL_SIZE - 4 is the longest request the pool can serve; the ATI test below shows that
    // POOL_SIZE - 3 gets mapped instead. It fits only while nothing else is allocated, so a
    // scratch block kept by any lock above would make it fail.
    EXPECT_NE(all, nullptr);
    glImpl()->deallocateScratch(all);
}

// Locks of at least the threshold go to glMapBuffer. The buffer has 65536 bytes, so the first
// lock, of 32768 bytes at offset 1000, ends at 33768 and leaves untouched data on both sides to
// compare.
TEST_F(GLBuffers, LongLocksMapAndReturnBasePlusOffset)
{
    const size_t size = 65536;
    HardwareVertexBufferSharedPtr vb = mgr().createVertexBuffer(16, size / 16, HardwareBuffer::HBU_DYNAMIC);
    const std::vector<unsigned char> initial = pattern(size, 4);
    vb->writeData(0, size, initial.data());

    BufferCallSeam seam;
    // Exactly the threshold already maps.
    unsigned char* p = static_cast<unsigned char*>(vb->lock(1000, 32768, HardwareBuffer::HBL_NORMAL));
    EXPECT_EQ(gCalls.maps, 1);
    EXPECT_EQ(gCalls.lastAccess, GLenum(GL_READ_WRITE_ARB));
    EXPECT_TRUE(gCalls.getSubData.empty());
    void* base = 0;
    // GL answers the pointer query for whatever is bound to the target, so the buffer is bound
    // explicitly first. The driver maps from the start of the buffer, hence lock() has to add the
    // offset of 1000 itself.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, nameOf(vb));
    glGetBufferPointervARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAP_POINTER_ARB, &base);
    EXPECT_EQ(p, static_cast<unsigned char*>(base) + 1000);
    EXPECT_EQ(std::memcmp(p, &initial[1000], 32768), 0);
    std::vector<unsigned char> edit = pattern(32768, 5);
    std::memcpy(p, edit.data(), edit.size());
    vb->unlock();
    // Starts at 1 so that a query that writes nothing fails the check rather than passing as "not
    // mapped".
    GLint mapped = 1;
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAPPED_ARB, &mapped);
    EXPECT_EQ(mapped, 0);
    std::vector<unsigned char> expected = initial;
    std::memcpy(&expected[1000], edit.data(), edit.size());
    EXPECT_EQ(glContents(GL_ARRAY_BUFFER_ARB, nameOf(vb), 0, size), expected);

    // Discard on the map path orphans the storage first; read-only maps read-only.
    gCalls.clear();
    // Passing a null pointer to glBufferData with the same size gives the buffer fresh storage, so
    // the driver need not wait for draws that still use the old one. Its contents are undefined
    // afterwards, which is why nothing is compared from here on.
    vb->lock(0, size, HardwareBuffer::HBL_DISCARD);
    ASSERT_EQ(gCalls.bufferData.size(), 1u);
    EXPECT_FALSE(gCalls.bufferData[0].withData);
    EXPECT_EQ(gCalls.bufferData[0].size, GLsizeiptrARB(size));
    vb->unlock();
    vb->lock(0, size, HardwareBuffer::HBL_READ_ONLY);
    EXPECT_EQ(gCalls.lastAccess, GLenum(GL_READ_ONLY_ARB));
    vb->unlock();

    // A write-only buffer maps write-only whatever the lock asks for.
    HardwareIndexBufferSharedPtr ib =
        mgr().createIndexBuffer(HardwareIndexBuffer::IT_32BIT, 16384, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    gCalls.clear();
    // 16384 indices of 4 bytes make 65536 bytes, above the threshold. The lock asks for read-only,
    // but the usage decides the access, so the memory may be written and must not be read; the
    // check goes through glContents after the unlock.
    uint32* idx = static_cast<uint32*>(ib->lock(0, 65536, HardwareBuffer::HBL_READ_ONLY));
    EXPECT_EQ(gCalls.maps, 1);
    EXPECT_EQ(gCalls.lastAccess, GLenum(GL_WRITE_ONLY_ARB));
    for (uint32 i = 0; i < 16384; ++i)
        idx[i] = i * 3;
    ib->unlock();
    // Index 1000 starts at byte 4000 and was written as 1000 x 3 = 3000.
    std::vector<unsigned char> back = glContents(GL_ELEMENT_ARRAY_BUFFER_ARB, nameOf(ib), 4 * 1000, 4);
    uint32 v;
    std::memcpy(&v, back.data(), 4);
    EXPECT_EQ(v, 3000u);
}

// Each buffer holds 65536 bytes and is tried with two lock lengths: 64 bytes takes the scratch
// path and 65536 the map path. The refused second lock must leave the first one's pointer, range
// and locked state alone on both.
TEST_F(GLBuffers, LockingTwiceRaisesAndKeepsTheFirstLock)
{
    HardwareVertexBufferSharedPtr vb = mgr().createVertexBuffer(4, 16384, HardwareBuffer::HBU_DYNAMIC);
    HardwareIndexBufferSharedPtr ib = mgr().createIndexBuffer(HardwareIndexBuffer::IT_16BIT, 32768, HardwareBuffer::HBU_DYNAMIC);
    struct Row
    {
        // Not owned: the shared pointers vb and ib above outlive the table.
        HardwareBuffer* buffer;
        size_t length;
        const char* text;
        const char* source;
    };
    const Row rows[] = {
        {vb.get(), 64, "Invalid attempt to lock a vertex buffer that has already been locked", "GLHardwareVertexBuffer::lock"},
        {vb.get(), 65536, "Invalid attempt to lock a vertex buffer that has already been locked", "GLHardwareVertexBuffer::lock"},
        {ib.get(), 64, "Invalid attempt to lock an index buffer that has already been locked", "GLHardwareIndexBuffer::lock"},
        {ib.get(), 65536, "Invalid attempt to lock an index buffer that has already been locked", "GLHardwareIndexBuffer::lock"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.source + std::string(" ") + std::to_string(r.length));
        unsigned char* p = static_cast<unsigned char*>(r.buffer->lock(0, r.length, HardwareBuffer::HBL_DISCARD));
        std::memset(p, 0x42, r.length);
        try
        {
            // The second range overlaps the first, but that is not what matters: any lock on a
            // locked buffer is refused. ADD_FAILURE covers the case where no exception comes.
            r.buffer->lock(0, 16, HardwareBuffer::HBL_NORMAL);
            ADD_FAILURE() << "second lock accepted";
        }
        catch (const InternalErrorException& ex)
        {
            EXPECT_EQ(ex.getDescription(), r.text);
            EXPECT_EQ(ex.getSource(), r.source);
            EXPECT_EQ(ex.getNumber(), 7);
        }
        EXPECT_TRUE(r.buffer->isLocked());
        r.buffer->unlock();
        EXPECT_FALSE(r.buffer->isLocked());
        unsigned char back[16];
        // Reads the last 16 bytes of the locked range, 48 to 63 for the short lock and 65520 to
        // 65535 for the long one. back[15] is thus the very last byte written under the first
        // lock, so a range cut short by the second attempt would show.
        r.buffer->readData(r.length - 16, 16, back);
        EXPECT_EQ(back[15], 0x42) << "the first lock's data arrived";
    }
}

// The buffer is write-only yet readable, because locks and reads are served by the system-memory
// shadow. GL receives data at unlock, and just the locked range, unless that range is the whole
// buffer.
TEST_F(GLBuffers, ShadowedBuffersRefreshGLFromTheShadowAtUnlock)
{
    HardwareVertexBufferSharedPtr vb =
        mgr().createVertexBuffer(8, 64, HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    ASSERT_TRUE(vb->hasShadowBuffer());
    const std::vector<unsigned char> initial = pattern(512, 6);
    vb->writeData(0, 512, initial.data());

    BufferCallSeam seam;
    unsigned char* p = static_cast<unsigned char*>(vb->lock(16, 32, HardwareBuffer::HBL_NORMAL));
    EXPECT_EQ(std::memcmp(p, &initial[16], 32), 0) << "the shadow has the data";
    EXPECT_EQ(gCalls.maps, 0);
    EXPECT_TRUE(gCalls.getSubData.empty());
    std::memset(p, 0x99, 32);
    EXPECT_TRUE(gCalls.subData.empty()) << "GL is refreshed at unlock, not before";
    vb->unlock();
    ASSERT_EQ(gCalls.subData.size(), 1u);
    EXPECT_EQ(gCalls.subData[0].offset, 16);
    EXPECT_EQ(gCalls.subData[0].size, 32);
    std::vector<unsigned char> expected = initial;
    std::memset(&expected[16], 0x99, 32);
    EXPECT_EQ(glContents(GL_ARRAY_BUFFER_ARB, nameOf(vb), 0, 512), expected);

    // Reads come from the shadow; a read-only lock refreshes nothing.
    gCalls.clear();
    unsigned char back[512];
    vb->readData(0, 512, back);
    // Even a read-only lock over the whole buffer must not mark the shadow as changed; otherwise
    // the unlock would upload 512 bytes that GL already has.
    vb->lock(0, 512, HardwareBuffer::HBL_READ_ONLY);
    vb->unlock();
    EXPECT_TRUE(gCalls.getSubData.empty());
    EXPECT_TRUE(gCalls.subData.empty());
    EXPECT_TRUE(gCalls.bufferData.empty());
    EXPECT_EQ(std::memcmp(back, expected.data(), 512), 0);

    // A whole-buffer edit goes up in one glBufferData.
    p = static_cast<unsigned char*>(vb->lock(HardwareBuffer::HBL_DISCARD));
    std::memset(p, 0x33, 512);
    vb->unlock();
    ASSERT_EQ(gCalls.bufferData.size(), 1u);
    EXPECT_TRUE(gCalls.bufferData[0].withData);
    EXPECT_TRUE(gCalls.subData.empty());
    // Byte 511 is the last one, so finding 0x33 there shows that the upload reached the end of the
    // buffer.
    EXPECT_EQ(glContents(GL_ARRAY_BUFFER_ARB, nameOf(vb), 511, 1)[0], 0x33);
}

// The same write rules are checked for both index widths: a full write replaces the storage in one
// call, a discarding partial write orphans and then fills the range, and a plain partial write
// touches just its range.
TEST_F(GLBuffers, WriteDataPathsAndIndexTypes)
{
    for (HardwareIndexBuffer::IndexType type : {HardwareIndexBuffer::IT_16BIT, HardwareIndexBuffer::IT_32BIT})
    {
        SCOPED_TRACE(type == HardwareIndexBuffer::IT_16BIT ? "16-bit" : "32-bit");
        HardwareIndexBufferSharedPtr ib = mgr().createIndexBuffer(type, 100, HardwareBuffer::HBU_DYNAMIC);
        const size_t size = ib->getSizeInBytes();
        EXPECT_EQ(size, type == HardwareIndexBuffer::IT_16BIT ? 200u : 400u);
        const std::vector<unsigned char> full = pattern(size, 7);

        // Created anew in each pass, so the counts of the 16-bit pass are cleared before the
        // 32-bit one, and the creation of the buffer is left out.
        BufferCallSeam seam;
        ib->writeData(0, size, full.data());
        ASSERT_EQ(gCalls.bufferData.size(), 1u);
        EXPECT_TRUE(gCalls.bufferData[0].withData);
        EXPECT_EQ(gCalls.bufferData[0].target, GLenum(GL_ELEMENT_ARRAY_BUFFER_ARB));
        EXPECT_TRUE(gCalls.subData.empty());

        // Partial write with discard: orphan, then the range.
        gCalls.clear();
        const std::vector<unsigned char> part = pattern(40, 8);
        // After this write bytes 20 to 59 are defined and the rest of the buffer is not, so the
        // check that follows reads back just that range.
        ib->writeData(20, 40, part.data(), true);
        ASSERT_EQ(gCalls.bufferData.size(), 1u);
        EXPECT_FALSE(gCalls.bufferData[0].withData);
        ASSERT_EQ(gCalls.subData.size(), 1u);
        EXPECT_EQ(gCalls.subData[0].offset, 20);
        EXPECT_EQ(glContents(GL_ELEMENT_ARRAY_BUFFER_ARB, nameOf(ib), 20, 40), part);

        // Partial write without discard keeps the rest.
        ib->writeData(0, size, full.data());
        // The full write just before this is needed because the discarding write left the other
        // bytes undefined. The 8 bytes land at the very end: 192 to 199 for 16-bit, 392 to 399 for
        // 32-bit.
        ib->writeData(size - 8, 8, part.data());
        std::vector<unsigned char> expected = full;
        std::memcpy(&expected[size - 8], part.data(), 8);
        EXPECT_EQ(glContents(GL_ELEMENT_ARRAY_BUFFER_ARB, nameOf(ib), 0, size), expected);
        std::vector<unsigned char> read(size);
        ib->readData(0, size, read.data());
        EXPECT_EQ(read, expected);
    }
}

TEST_F(GLBuffers, OutOfRangeReadsWritesAndCopiesRaiseAndChangeNothing)
{
    // Every kind of buffer behind the one check: GL buffers with and without a shadow
    // copy, and plain system memory; each 64 bytes.
    struct Kind
    {
        const char* what;
        std::shared_ptr<HardwareBuffer> buffer;
    };
    // The sizes agree whatever the element: 16 x 4, 4 x 16 and 2 x 32 are all 64 bytes, so one
    // table of offsets fits each kind. The write-only entry has a shadow, which lets readData()
    // check it like the others.
    const Kind kinds[] = {
        {"GL vertex, shadowed", mgr().createVertexBuffer(16, 4, HardwareBuffer::HBU_STATIC_WRITE_ONLY, true)},
        {"GL vertex", mgr().createVertexBuffer(16, 4, HardwareBuffer::HBU_STATIC, false)},
        {"GL index, shadowed", mgr().createIndexBuffer(HardwareIndexBuffer::IT_32BIT, 16, HardwareBuffer::HBU_STATIC, true)},
        {"GL index", mgr().createIndexBuffer(HardwareIndexBuffer::IT_16BIT, 32, HardwareBuffer::HBU_DYNAMIC, false)},
        {"system memory", std::shared_ptr<HardwareBuffer>(new GLDefaultHardwareVertexBuffer(16, 4, HardwareBuffer::HBU_STATIC))},
        {"system-memory index", std::shared_ptr<HardwareBuffer>(new GLDefaultHardwareIndexBuffer(HardwareIndexBuffer::IT_16BIT, 32, HardwareBuffer::HBU_STATIC))},
    };
    HardwareVertexBufferSharedPtr source = mgr().createVertexBuffer(16, 4, HardwareBuffer::HBU_STATIC, false);
    const std::vector<unsigned char> initial = pattern(64, 3), junk = pattern(128, 4);
    source->writeData(0, 64, junk.data());
    // The largest size_t, used to make offset plus length wrap round to a small number.
    const size_t huge = ~size_t(0);
    struct Op
    {
        const char* what;
        std::function<void(HardwareBuffer&)> run;
        const char* text;
    };
    unsigned char sink[128];
    // For the wrapping write, 8 + (huge - 4) comes out as 3, and for the wrapping read, huge + 2
    // comes out as 1; a check that merely compared the sum with 64 would accept both. copyData
    // takes source offset, target offset and length: 48 + 32 = 80 overruns the target in one row
    // and the source in the other, and the message tells which side refused.
    const Op ops[] = {
        {"write past the end", [&](HardwareBuffer& b) { b.writeData(32, 64, junk.data()); }, "Write request out of bounds."},
        {"write starting past the end", [&](HardwareBuffer& b) { b.writeData(65, 0, junk.data()); }, "Write request out of bounds."},
        {"write whose end wraps", [&](HardwareBuffer& b) { b.writeData(8, huge - 4, junk.data()); }, "Write request out of bounds."},
        {"read past the end", [&](HardwareBuffer& b) { b.readData(60, 16, sink); }, "Read request out of bounds."},
        {"read whose end wraps", [&](HardwareBuffer& b) { b.readData(huge, 2, sink); }, "Read request out of bounds."},
        {"copy past the end", [&](HardwareBuffer& b) { b.copyData(*source, 0, 48, 32); }, "Write request out of bounds."},
        {"copy from past the source's end", [&](HardwareBuffer& b) { b.copyData(*source, 48, 0, 32); }, "Lock request out of bounds."},
    };
    for (const Kind& k : kinds)
        for (const Op& op : ops)
        {
            SCOPED_TRACE(String(k.what) + ": " + op.what);
            // Every pair of buffer and operation starts from the same contents, so a failure in
            // one does not carry over into the next comparison.
            k.buffer->writeData(0, 64, initial.data());
            try
            {
                op.run(*k.buffer);
                ADD_FAILURE() << "accepted";
            }
            catch (const InvalidParametersException& e)
            {
                EXPECT_EQ(e.getDescription(), op.text);
            }
            EXPECT_FALSE(k.buffer->isLocked());
            // copyData locks the source before it writes to the target. When that write is
            // refused, the source still has to be unlocked on the way out, or the next copy in the
            // table would fail for the wrong reason.
            EXPECT_FALSE(source->isLocked());
            std::vector<unsigned char> back(64);
            k.buffer->readData(0, 64, back.data());
            EXPECT_EQ(back, initial) << "nothing written";
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    // The edges themselves are in range.
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.what);
        // An offset equal to the size is allowed with length 0, whereas 65 with length 0 was
        // refused above.
        EXPECT_NO_THROW(k.buffer->readData(64, 0, sink));
        EXPECT_NO_THROW(k.buffer->writeData(56, 8, junk.data()));
        // The copy fills bytes 0 to 31 from the source's 32 to 63, and the write before it filled
        // 56 to 63. The two ranges do not meet, so both can be checked in one read.
        EXPECT_NO_THROW(k.buffer->copyData(*source, 32, 0, 32));
        std::vector<unsigned char> back(64);
        k.buffer->readData(0, 64, back.data());
        EXPECT_EQ(std::memcmp(back.data(), &junk[32], 32), 0);
        EXPECT_EQ(std::memcmp(&back[56], junk.data(), 8), 0);
    }
}

// The shared pointers are declared outside the block so that the buffers survive the manager. On
// its way out the manager has to clear the pointer that registered buffers keep to it, or their
// destructors would call into freed memory.
TEST(GLDefaultBufferManager, BuffersThatOutliveTheManagerAreToldWhenItGoes)
{
    // No GL needed: the system-memory manager makes plain memory.
    HardwareVertexBufferSharedPtr vb;
    HardwareIndexBufferSharedPtr ib;
    {
        std::unique_ptr<GLDefaultHardwareBufferManager> mgr(new GLDefaultHardwareBufferManager());
        vb = mgr->createVertexBuffer(12, 10, HardwareBuffer::HBU_STATIC);
        ib = mgr->createIndexBuffer(HardwareIndexBuffer::IT_16BIT, 6, HardwareBuffer::HBU_STATIC);
        HardwareVertexBufferSharedPtr early = mgr->createVertexBuffer(12, 10, HardwareBuffer::HBU_STATIC);
        EXPECT_EQ(mgr->getImpl()->getVertexBuffers().size(), 2u);
        early.reset();
        EXPECT_EQ(mgr->getImpl()->getVertexBuffers().size(), 1u) << "a buffer dropped first leaves the live set";
        EXPECT_EQ(vb->getManager(), mgr->getImpl());
    }
    EXPECT_EQ(vb->getManager(), nullptr);
    const float v[3] = {1, 2, 3};
    vb->writeData(0, sizeof(v), v);
    // Dropping it now reports to nobody (the manager's memory is gone).
    vb.reset();
    ib.reset();
}

TEST(GLBufferManagerChoice, AtiVendorServesEveryLockThatFitsFromScratch)
{
    // Declared before the engine and so destroyed after it, because bring-up is handed a pointer
    // to these capabilities. CAP_VBO has to be set to get the buffer-object manager; the vendor
    // then selects the threshold.
    RenderSystemCapabilities caps;
    caps.setRenderSystemName("OpenGL Rendering Subsystem");
    caps.setVendor(GPU_ATI);
    caps.setCapability(CAP_VBO);
    caps.setCategoryRelevant(CAPS_CATEGORY_GL, true);
    Engine e("GLHardwareBufferTests-ati.log");
    ASSERT_NE(e.rs, nullptr);
    VeskTest::bringUp(e, VeskTest::GLBringUp().withCapabilities(&caps));
    captureRealEntryPoints();

    HardwareBufferManager& mgr = HardwareBufferManager::getSingleton();
    GLHardwareBufferManagerBase* impl = static_cast<GLHardwareBufferManagerBase*>(mgr.getImpl());
    // No lock in this test reaches this threshold, so the length alone never leads to mapping.
    // What remains is whether the scratch pool can hold the lock.
    EXPECT_EQ(impl->getGLMapBufferThreshold(), 0xFFFFFFFFu);

    HardwareVertexBufferSharedPtr vb = mgr.createVertexBuffer(4, 0x100000, HardwareBuffer::HBU_DYNAMIC);
    BufferCallSeam seam;
    vb->lock(0, 200000, HardwareBuffer::HBL_NORMAL);
    EXPECT_EQ(gCalls.maps, 0) << "far above the default threshold, still scratch";
    vb->unlock();
    // One byte more than the pool's largest block. When scratch cannot serve the request the lock
    // falls back to mapping, and the count is exactly 1 because the 200000-byte lock before it
    // added none.
    vb->lock(0, GLScratchPool::POOL_SIZE - 3, HardwareBuffer::HBL_NORMAL);
    EXPECT_EQ(gCalls.maps, 1) << "longer than the pool: mapped";
    vb->unlock();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GLBufferManagerChoice, WithoutBufferObjectsBuffersArePlainMemory)
{
    Engine e("GLHardwareBufferTests-sysmem.log");
    ASSERT_NE(e.rs, nullptr);
    VeskTest::bringUp(e, VeskTest::GLBringUp());

    // The driver's flags decide the capability the manager is chosen from.
    {
        // Both flags are cleared because buffer objects may come from GL 1.5 or from the
        // extension. They are restored at the end of the block, and the running render system
        // keeps the capabilities it was brought up with, as the last check shows.
        Override<GLboolean> v15(__GLEW_VERSION_1_5, GL_FALSE);
        Override<GLboolean> arb(__GLEW_ARB_vertex_buffer_object, GL_FALSE);
        std::unique_ptr<RenderSystemCapabilities> detected(e.rs->createRenderSystemCapabilities());
        EXPECT_FALSE(detected->hasCapability(CAP_VBO));
    }
    EXPECT_TRUE(e.rs->getCapabilities()->hasCapability(CAP_VBO));
}

// CAP_VBO is left out of the capabilities, so the manager falls back to plain memory although the
// driver has buffer objects. The seam goes in before any buffer is created, so even glGenBuffers
// would be noticed.
TEST(GLBufferManagerChoice, SystemMemoryManagerWhenCapabilitiesLackBufferObjects)
{
    RenderSystemCapabilities caps;
    caps.setRenderSystemName("OpenGL Rendering Subsystem");
    caps.setCategoryRelevant(CAPS_CATEGORY_GL, true);
    Engine e("GLHardwareBufferTests-sysmem2.log");
    ASSERT_NE(e.rs, nullptr);
    VeskTest::bringUp(e, VeskTest::GLBringUp().withCapabilities(&caps));
    captureRealEntryPoints();

    HardwareBufferManager& mgr = HardwareBufferManager::getSingleton();
    ASSERT_NE(dynamic_cast<GLDefaultHardwareBufferManagerBase*>(mgr.getImpl()), nullptr);

    BufferCallSeam seam;
    HardwareVertexBufferSharedPtr vb = mgr.createVertexBuffer(4, 64, HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    HardwareIndexBufferSharedPtr ib = mgr.createIndexBuffer(HardwareIndexBuffer::IT_16BIT, 32, HardwareBuffer::HBU_STATIC);
    EXPECT_EQ(gCalls.genBuffers, 0) << "no GL buffer objects";
    EXPECT_TRUE(vb->isSystemMemory());
    EXPECT_FALSE(vb->hasShadowBuffer()) << "the buffer is its own system-memory copy";
    EXPECT_EQ(vb->getManager(), mgr.getImpl());
    // Unlike the vertex buffer, an index buffer made by this manager does not name it, so it has
    // no manager pointer to be cleared when the manager goes.
    EXPECT_EQ(ib->getManager(), nullptr);
    EXPECT_EQ(mgr.getImpl()->getVertexBuffers().count(vb.get()), 1u) << "a buffer that names its manager is in its live set";

    GLDefaultHardwareVertexBuffer* sys = static_cast<GLDefaultHardwareVertexBuffer*>(vb.get());
    // Locks here return the address of the stored bytes, with no scratch and no copy, so a discard
    // lock yields the same pointer as a normal one. Locks are not counted either: one unlock ends
    // both.
    void* p1 = vb->lock(8, 16, HardwareBuffer::HBL_NORMAL);
    void* p2 = vb->lock(8, 16, HardwareBuffer::HBL_DISCARD);
    EXPECT_EQ(p1, p2) << "locking twice is allowed and hands out the memory itself";
    EXPECT_EQ(p1, sys->getDataPointer(8));
    vb->unlock();
    EXPECT_FALSE(vb->isLocked());

    std::vector<unsigned char> full = pattern(256, 9), part = pattern(16, 10);
    vb->writeData(0, 256, full.data());
    vb->writeData(100, 16, part.data(), true);
    std::vector<unsigned char> expected = full;
    std::memcpy(&expected[100], part.data(), 16);
    EXPECT_EQ(std::memcmp(sys->getDataPointer(0), expected.data(), 256), 0) << "discard changes only the range";

    uint16 idx[32];
    for (uint16 i = 0; i < 32; ++i)
        idx[i] = static_cast<uint16>(i * 2);
    ib->writeData(0, sizeof(idx), idx);
    EXPECT_EQ(static_cast<uint16*>(static_cast<GLDefaultHardwareIndexBuffer*>(ib.get())->getDataPointer(0))[31], 62);
    EXPECT_EQ(gCalls.maps + gCalls.subData.size() + gCalls.bufferData.size(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

/// Draws a 10 x 10 pixel square (100 samples) with plain GL into the 64 x 64 window.
void drawSquare()
{
    // The projection maps one unit to one pixel, so the corners at 10 and 20 lie on pixel edges
    // and the square covers the pixel centres 10.5 to 19.5 both ways: 10 x 10 = 100. Scissor and
    // depth tests are off because either could reject samples and lower the count.
    glViewport(0, 0, 64, 64);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex2f(10, 10);
    glVertex2f(20, 10);
    glVertex2f(20, 20);
    glVertex2f(10, 20);
    glEnd();
}

// Names of the NV entry points in the order they were called, so a test can compare the whole
// sequence rather than just counts.
struct NvCalls
{
    std::vector<std::string> calls;
} gNv;

void GLAPIENTRY nvGen(GLsizei n, GLuint* ids) { gNv.calls.push_back("gen"); glGenQueries(n, ids); }
void GLAPIENTRY nvDelete(GLsizei n, const GLuint* ids) { gNv.calls.push_back("delete"); glDeleteQueries(n, ids); }
void GLAPIENTRY nvBegin(GLuint id) { gNv.calls.push_back("begin"); glBeginQuery(GL_SAMPLES_PASSED, id); }
void GLAPIENTRY nvEnd() { gNv.calls.push_back("end"); glEndQuery(GL_SAMPLES_PASSED); }
void GLAPIENTRY nvGet(GLuint id, GLenum pname, GLuint* out)
{
    // An unexpected parameter name is logged as "?", which breaks the expected sequence in the
    // test instead of passing unseen.
    gNv.calls.push_back(pname == GL_PIXEL_COUNT_NV ? "count" : pname == GL_PIXEL_COUNT_AVAILABLE_NV ? "available" : "?");
    // The NV names share the ARB values; the core query answers them.
    glGetQueryObjectuiv(id, pname == GL_PIXEL_COUNT_NV ? GL_QUERY_RESULT : GL_QUERY_RESULT_AVAILABLE, out);
}

/// Points the NV query entry points at the recorders for one scope.
struct NvSeam
{
    Override<PFNGLGENOCCLUSIONQUERIESNVPROC> gen{__glewGenOcclusionQueriesNV, nvGen};
    Override<PFNGLDELETEOCCLUSIONQUERIESNVPROC> del{__glewDeleteOcclusionQueriesNV, nvDelete};
    Override<PFNGLBEGINOCCLUSIONQUERYNVPROC> begin{__glewBeginOcclusionQueryNV, nvBegin};
    Override<PFNGLENDOCCLUSIONQUERYNVPROC> end{__glewEndOcclusionQueryNV, nvEnd};
    Override<PFNGLGETOCCLUSIONQUERYUIVNVPROC> get{__glewGetOcclusionQueryuivNV, nvGet};
    // The flag is raised along with the pointers because the query class picks its path by the
    // loader's flags; replacing the functions alone would not make it choose NV.
    Override<GLboolean> flag{__GLEW_NV_occlusion_query, GL_TRUE};
    NvSeam() { gNv.calls.clear(); }
};

// Runs one full query cycle and returns its count. It uses EXPECT rather than ASSERT because the
// fatal macros cannot be used in a function that returns a value.
unsigned int runQuery(HardwareOcclusionQuery* q, bool visible)
{
    glClear(GL_COLOR_BUFFER_BIT);
    q->beginOcclusionQuery();
    if (visible)
        drawSquare();
    q->endOcclusionQuery();
    // A value no draw here can produce, so a pull that leaves the output untouched is not mistaken
    // for a count of 0.
    unsigned int count = 12345;
    EXPECT_TRUE(q->pullOcclusionQuery(&count));
    EXPECT_FALSE(q->isStillOutstanding());
    EXPECT_EQ(q->getLastQuerysPixelcount(), count);
    return count;
}

class GLQueries : public VeskTest::GLTest
{
protected:
    GLQueries() : GLTest("GLOcclusionQueryTests.log", VeskTest::GLBringUp()) {}

    void prepare() override
    {
        // With multisampling, each covered pixel could pass several samples; at four per pixel the
        // square would count 400 instead of 100.
        GLint samples = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
        ASSERT_EQ(samples, 0) << "the counts below assume one sample per pixel";
    }
};

}

TEST_F(GLQueries, CountsTheSamplesOfADraw)
{
    HardwareOcclusionQuery* q = e.rs->createHardwareOcclusionQuery();
    ASSERT_NE(dynamic_cast<GLHardwareOcclusionQuery*>(q), nullptr);
    GLuint name = static_cast<GLHardwareOcclusionQuery*>(q)->getGLQueryName();
    EXPECT_NE(name, 0u);
    EXPECT_EQ(runQuery(q, true), 100u);
    EXPECT_EQ(runQuery(q, false), 0u);
    // GL reports a generated name as a query only after it has first been begun, so this check has
    // to follow the runs.
    EXPECT_TRUE(glIsQuery(name));
    e.rs->destroyHardwareOcclusionQuery(q);
    EXPECT_FALSE(glIsQuery(name));

    // A query left to the render system goes with its shutdown (the leak checker sees it otherwise).
    runQuery(e.rs->createHardwareOcclusionQuery(), true);
}

// The seam makes the NV extension look present beside the driver's own queries. The empty log
// shows that not even creation or deletion went through NV.
TEST_F(GLQueries, ArbQueriesWinWhenBothExist)
{
    NvSeam nv;
    HardwareOcclusionQuery* q = e.rs->createHardwareOcclusionQuery();
    EXPECT_EQ(runQuery(q, true), 100u);
    e.rs->destroyHardwareOcclusionQuery(q);
    EXPECT_TRUE(gNv.calls.empty());
}

TEST_F(GLQueries, NvQueriesWhenTheyAreAllThereIs)
{
    NvSeam nv;
    Override<GLboolean> v15(__GLEW_VERSION_1_5, GL_FALSE);
    Override<GLboolean> arb(__GLEW_ARB_occlusion_query, GL_FALSE);
    HardwareOcclusionQuery* q = e.rs->createHardwareOcclusionQuery();
    EXPECT_EQ(runQuery(q, true), 100u);
    e.rs->destroyHardwareOcclusionQuery(q);
    // One runQuery() between creation and destruction. "count" comes before "available" because
    // pulling fetches the result directly, and availability is first asked by the
    // isStillOutstanding() call after it.
    EXPECT_EQ(gNv.calls, (std::vector<std::string>{"gen", "begin", "end", "count", "available", "delete"}));
}

// All three flags are cleared, leaving no way to create a query. The constructor has to throw, so
// there is no object to destroy afterwards.
TEST_F(GLQueries, NoQueryExtensionRaises)
{
    Override<GLboolean> v15(__GLEW_VERSION_1_5, GL_FALSE);
    Override<GLboolean> arb(__GLEW_ARB_occlusion_query, GL_FALSE);
    Override<GLboolean> nv(__GLEW_NV_occlusion_query, GL_FALSE);
    try
    {
        e.rs->createHardwareOcclusionQuery();
        ADD_FAILURE() << "query created without any query extension";
    }
    catch (const InternalErrorException& ex)
    {
        EXPECT_EQ(ex.getDescription(), "Cannot allocate a Hardware query. This video card doesn't supports it, sorry.");
        EXPECT_EQ(ex.getSource(), "GLHardwareOcclusionQuery::GLHardwareOcclusionQuery");
    }
}
