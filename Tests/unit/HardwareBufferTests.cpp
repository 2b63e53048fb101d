// The host's buffer machinery: shadow copies, lock bookkeeping, vertex layouts,
// live-buffer sets and lent buffer copies. System memory only, no GL.

#include <gtest/gtest.h>

#include "VeskDefaultHardwareBufferManager.h"
#include "VeskException.h"
#include "VeskVertexIndexData.h"

#include <cstring>
#include <memory>

using namespace Vesk;

namespace {

/// A "device" buffer in plain memory that records how the host drives it.
class RecordingVertexBuffer : public HardwareVertexBuffer
{
public:
    // The base is built before device, so mSizeInBytes is already set when the vector is sized: 4
    // bytes by 16 vertices gives 64 zeroed bytes.
    RecordingVertexBuffer(size_t vertexSize, size_t numVertices, bool shadow)
        : HardwareVertexBuffer(0, vertexSize, numVertices, HBU_STATIC_WRITE_ONLY, false, shadow),
          device(mSizeInBytes, 0)
    {
    }
    // Goes straight to device memory without adding to deviceLocks. offset must lie inside the
    // buffer, since device[offset] is evaluated before the copy.
    void readData(size_t offset, size_t length, void* dest) override { std::memcpy(dest, &device[offset], length); }
    void writeData(size_t offset, size_t length, const void* src, bool) override
    {
        std::memcpy(&device[offset], src, length);
    }
    std::vector<unsigned char> device;
    // Byte offset and length of each lockImpl call, in call order. readData and writeData add
    // nothing here, so the size counts device locks alone.
    std::vector<std::pair<size_t, size_t>> deviceLocks;
    int unlocks = 0;

protected:
    // Returns a pointer into the vector itself, which stays valid because device is not resized
    // after construction.
    void* lockImpl(size_t offset, size_t length, LockOptions) override
    {
        deviceLocks.push_back({offset, length});
        return &device[offset];
    }
    void unlockImpl() override { ++unlocks; }
};

}

// Follows one 64-byte buffer through a partial edit, a read, two suppressed edits and two misuses.
// The deviceLocks count carries over from step to step, so inserting a lock changes the later
// expectations.
TEST(HardwareBuffer, ShadowedBufferEditsReachTheDeviceAtUnlock)
{
    RecordingVertexBuffer vb(4, 16, true);
    ASSERT_TRUE(vb.hasShadowBuffer());

    unsigned char* p = static_cast<unsigned char*>(vb.lock(8, 8, HardwareBuffer::HBL_NORMAL));
    EXPECT_TRUE(vb.isLocked());
    EXPECT_TRUE(vb.deviceLocks.empty()) << "a shadowed lock is served from the shadow";
    std::memset(p, 0xAB, 8);
    // A second lock while one is open must throw and leave the first intact: the unlock below
    // still writes just the range (8, 8).
    EXPECT_THROW(vb.lock(0, 4, HardwareBuffer::HBL_NORMAL), InvalidStateException);
    vb.unlock();
    EXPECT_FALSE(vb.isLocked());
    ASSERT_EQ(vb.deviceLocks.size(), 1u);
    EXPECT_EQ(vb.deviceLocks[0], (std::pair<size_t, size_t>(8, 8)));
    EXPECT_EQ(vb.device[8], 0xAB);
    EXPECT_EQ(vb.device[15], 0xAB);
    // The edit covers bytes 8 to 15, so byte 16 is the first one that must stay zero.
    EXPECT_EQ(vb.device[16], 0);

    // Reading leaves the device alone.
    vb.lock(0, 64, HardwareBuffer::HBL_READ_ONLY);
    vb.unlock();
    EXPECT_EQ(vb.deviceLocks.size(), 1u);

    // While suppressed, edits stay in the shadow; releasing writes a range covering all of them.
    vb.suppressHardwareUpdate(true);
    // The pointer from lock is used before the matching unlock, the span in which it may be
    // written through.
    std::memset(vb.lock(0, 4, HardwareBuffer::HBL_NORMAL), 0x11, 4);
    vb.unlock();
    std::memset(vb.lock(40, 4, HardwareBuffer::HBL_NORMAL), 0x22, 4);
    vb.unlock();
    EXPECT_EQ(vb.deviceLocks.size(), 1u);
    vb.suppressHardwareUpdate(false);
    ASSERT_EQ(vb.deviceLocks.size(), 2u);
    // The edits cover bytes 0 to 3 and 40 to 43. One range spanning both starts at 0 and ends at
    // 44, so the untouched bytes between them are included.
    EXPECT_EQ(vb.deviceLocks[1], (std::pair<size_t, size_t>(0, 44)));
    EXPECT_EQ(vb.device[0], 0x11);
    EXPECT_EQ(vb.device[43], 0x22);

    EXPECT_THROW(vb.unlock(), InvalidStateException);
    // 60 + 8 = 68 runs past the 64-byte end, although the offset alone is valid.
    EXPECT_THROW(vb.lock(60, 8, HardwareBuffer::HBL_NORMAL), InvalidParametersException);
}

TEST(HardwareBuffer, UnshadowedBufferLocksTheDeviceAndCopiesBetweenBuffers)
{
    // The source holds 4 * 4 = 16 bytes and the destination 4 * 8 = 32, so a whole-buffer copy has
    // to stop at 16.
    RecordingVertexBuffer src(4, 4, false), dst(4, 8, false);
    unsigned char* p = static_cast<unsigned char*>(src.lock(0, 16, HardwareBuffer::HBL_DISCARD));
    EXPECT_EQ(p, &src.device[0]);
    // Values 1 to 16 avoid zero, so a copied byte can be told from the zero fill of the
    // destination.
    for (int i = 0; i < 16; ++i)
        p[i] = static_cast<unsigned char>(i + 1);
    src.unlock();
    EXPECT_EQ(src.unlocks, 1);

    dst.copyData(src);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dst.device[i], i + 1);
    EXPECT_EQ(dst.device[16], 0) << "only the smaller size is copied";
    EXPECT_FALSE(src.isLocked());
}

TEST(VertexLayout, ElementSizesCountsAndDeclarations)
{
    struct Row
    {
        VertexElementType type;
        size_t size;
        unsigned short count;
    };
    // Size is in bytes and count in components. The two differ for packed types: a colour is 4
    // bytes but one component, while VET_UBYTE4 is 4 bytes and four components.
    const Row rows[] = {{VET_FLOAT1, 4, 1},  {VET_FLOAT2, 8, 2},       {VET_FLOAT3, 12, 3},      {VET_FLOAT4, 16, 4},
                        {VET_COLOUR, 4, 1},  {VET_SHORT1, 2, 1},       {VET_SHORT2, 4, 2},       {VET_SHORT3, 6, 3},
                        {VET_SHORT4, 8, 4},  {VET_UBYTE4, 4, 4},       {VET_COLOUR_ARGB, 4, 1},  {VET_COLOUR_ABGR, 4, 1}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(VertexElement::getTypeSize(r.type), r.size) << "type " << r.type;
        EXPECT_EQ(VertexElement::getTypeCount(r.type), r.count) << "type " << r.type;
    }
    // Pins the numeric values, so renumbering the semantics between these two ends fails here.
    EXPECT_EQ(VES_POSITION, 1);
    EXPECT_EQ(VES_TANGENT, 9);

    VertexDeclaration decl;
    decl.addElement(0, 0, VET_FLOAT3, VES_POSITION);
    decl.addElement(0, 12, VET_FLOAT3, VES_NORMAL);
    decl.addElement(1, 0, VET_FLOAT2, VES_TEXTURE_COORDINATES, 0);
    decl.addElement(1, 8, VET_FLOAT2, VES_TEXTURE_COORDINATES, 1);
    // Two FLOAT3 elements of 12 bytes each make 24 for source 0; two FLOAT2 of 8 bytes make 16 for
    // source 1.
    EXPECT_EQ(decl.getVertexSize(0), 24u);
    EXPECT_EQ(decl.getVertexSize(1), 16u);
    // The highest source index, not the number of sources: sources 0 and 1 give 1.
    EXPECT_EQ(decl.getMaxSource(), 1);
    ASSERT_NE(decl.findElementBySemantic(VES_TEXTURE_COORDINATES, 1), nullptr);
    EXPECT_EQ(decl.findElementBySemantic(VES_TEXTURE_COORDINATES, 1)->getOffset(), 8u);
    EXPECT_EQ(decl.findElementBySemantic(VES_DIFFUSE), nullptr);
    decl.removeElement(VES_NORMAL);
    EXPECT_EQ(decl.getVertexSize(0), 12u);
    // Removal closes the gap in the list: the first texture coordinate moves from position 2 to 1.
    EXPECT_EQ(decl.getElement(1)->getSemantic(), VES_TEXTURE_COORDINATES);
    EXPECT_EQ(decl.getElement(9), nullptr);
}

TEST(BufferManager, LiveSetsBindingsAndBuffersThatOutliveTheManager)
{
    // Declared outside the inner scope so that it outlives the manager. The other locals are
    // declared after mgr and are destroyed before it.
    HardwareVertexBufferSharedPtr survivor;
    {
        DefaultHardwareBufferManager mgr;
        ASSERT_EQ(HardwareBufferManager::getSingletonPtr(), &mgr);
        HardwareBufferManagerBase* impl = mgr.getImpl();

        // VertexData brings its own declaration and binding, which the manager counts at once.
        VertexData vd;
        EXPECT_EQ(impl->getVertexDeclarationCount(), 1u);
        EXPECT_EQ(impl->getVertexBufferBindingCount(), 1u);
        HardwareVertexBufferSharedPtr vb = mgr.createVertexBuffer(12, 10, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        EXPECT_EQ(vb->getSizeInBytes(), 120u);
        EXPECT_EQ(vb->getManager(), impl);
        EXPECT_EQ(impl->getVertexBuffers().count(vb.get()), 1u);

        // Binding index 2 alone leaves 0 and 1 empty. The last bound index is reported as 3, one
        // past the highest in use.
        vd.vertexBufferBinding->setBinding(2, vb);
        EXPECT_TRUE(vd.vertexBufferBinding->hasGaps());
        EXPECT_EQ(vd.vertexBufferBinding->getLastBoundIndex(), 3);
        EXPECT_EQ(vd.vertexBufferBinding->getBuffer(2), vb);
        EXPECT_THROW(vd.vertexBufferBinding->getBuffer(0), ItemNotFoundException);

        HardwareIndexBufferSharedPtr ib = mgr.createIndexBuffer(HardwareIndexBuffer::IT_32BIT, 6,
                                                                HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        EXPECT_EQ(ib->getIndexSize(), 4u);
        EXPECT_EQ(ib->getSizeInBytes(), 24u);

        // The binding and vb each hold a reference, so both must let go before the buffer dies and
        // leaves the live set. The set itself keeps no buffer alive.
        vd.vertexBufferBinding->unsetAllBindings();
        vb.reset();
        EXPECT_TRUE(impl->getVertexBuffers().empty());

        survivor = mgr.createVertexBuffer(4, 4, HardwareBuffer::HBU_DYNAMIC);
    }
    // The manager is gone; the buffer still works and its destruction must not call back.
    EXPECT_EQ(survivor->getManager(), nullptr);
    std::memset(survivor->lock(HardwareBuffer::HBL_DISCARD), 1, 16);
    survivor->unlock();
    survivor.reset();
    EXPECT_EQ(HardwareBufferManager::getSingletonPtr(), nullptr);
}

namespace {
struct Licensee : HardwareBufferLicensee
{
    // Plain pointers kept for comparison; they own nothing and may dangle once a copy is
    // destroyed.
    std::vector<HardwareBuffer*> expired;
    void licenseExpired(HardwareBuffer* buffer) override { expired.push_back(buffer); }
};
}

TEST(BufferManager, LentCopiesAreReturnedReusedAndFreedWithTheirSource)
{
    DefaultHardwareBufferManager mgr;
    HardwareBufferManagerBase* impl = mgr.getImpl();
    Licensee licensee;

    HardwareVertexBufferSharedPtr source = mgr.createVertexBuffer(8, 4, HardwareBuffer::HBU_STATIC);
    std::memset(source->lock(HardwareBuffer::HBL_DISCARD), 0x5A, 32);
    source->unlock();

    HardwareVertexBufferSharedPtr copy =
        mgr.allocateVertexBufferCopy(source, HardwareBufferManagerBase::BLT_MANUAL_RELEASE, &licensee, true);
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->getSizeInBytes(), 32u);
    unsigned char back[32];
    copy->readData(0, 32, back);
    // The last of the 32 bytes shows that the contents were copied to the end.
    EXPECT_EQ(back[31], 0x5A);

    mgr.releaseVertexBufferCopy(copy);
    ASSERT_EQ(licensee.expired.size(), 1u);
    EXPECT_EQ(licensee.expired[0], copy.get());
    EXPECT_EQ(impl->getFreeBufferCopyCount(), 1u);
    // Only the address is kept, so the test's reference can be dropped before the next allocation.
    HardwareBuffer* firstCopy = copy.get();
    copy.reset();
    EXPECT_EQ(mgr.allocateVertexBufferCopy(source, HardwareBufferManagerBase::BLT_AUTOMATIC_RELEASE, &licensee).get(),
              firstCopy)
        << "a free copy is lent again";

    // Automatic copies come back after the delay unless touched.
    for (size_t frame = 0; frame < HardwareBufferManagerBase::EXPIRED_DELAY_FRAME_THRESHOLD; ++frame)
        mgr._releaseBufferCopies();
    // The loop made exactly the threshold number of calls, and the copy is still lent. The next
    // call is the one that expires it.
    EXPECT_EQ(licensee.expired.size(), 1u);
    mgr._releaseBufferCopies();
    EXPECT_EQ(licensee.expired.size(), 2u);
    EXPECT_EQ(impl->getLicensedBufferCopyCount(), 0u);

    // Copies die with their source.
    HardwareVertexBufferSharedPtr held =
        mgr.allocateVertexBufferCopy(source, HardwareBufferManagerBase::BLT_MANUAL_RELEASE, &licensee);
    size_t liveBefore = impl->getVertexBuffers().size();
    // The source and one copy: the expired copy was lent again, as a new one would make three.
    EXPECT_EQ(liveBefore, 2u);
    // Dropped first, so that the test itself keeps no copy alive when the source goes.
    held.reset();
    source.reset();
    EXPECT_EQ(licensee.expired.size(), 3u);
    EXPECT_TRUE(impl->getVertexBuffers().empty());
    EXPECT_EQ(impl->getFreeBufferCopyCount(), 0u);
}
