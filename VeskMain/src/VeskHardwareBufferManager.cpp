/*
 * Tracks vertex and index buffers, vertex declarations and bindings, and lends out temporary
 * copies of vertex buffers. A copy on loan sits in mTempVertexBufferLicenses under its own
 * address, and a free one in mFreeTempVertexBufferMap under the address of its source. Allocating
 * takes a copy from the free map if one fits, and releasing or expiring puts it back.
 * _releaseBufferCopies counts the licenses down, so their delays are measured in calls to it.
 * Deleting a buffer calls back into the manager, so the maps are put in order before copies are
 * dropped. HardwareBufferManager forwards the same calls to mImpl.
 */
#include "VeskHardwareBufferManager.h"

#include "VeskVertexIndexData.h"

namespace Vesk {

template <> HardwareBufferManager* Singleton<HardwareBufferManager>::msSingleton = 0;
// Asserts that the manager exists, so code that may run before it is created or after it is gone
// has to test getSingletonPtr for null instead.
HardwareBufferManager& HardwareBufferManager::getSingleton() { assert(msSingleton); return *msSingleton; }
HardwareBufferManager* HardwareBufferManager::getSingletonPtr() { return msSingleton; }

// The values come from the class definition; these lines give the constants storage, which is
// needed once one is bound to a reference.
const size_t HardwareBufferManagerBase::EXPIRED_DELAY_FRAME_THRESHOLD;
const size_t HardwareBufferManagerBase::UNDER_USED_FRAME_THRESHOLD;

HardwareBufferManagerBase::HardwareBufferManagerBase() : mUnderUsedFrameCount(0) {}

HardwareBufferManagerBase::~HardwareBufferManagerBase()
{
    // The copies go first; as each is deleted it reports back to this manager.
    {
        // Swapping empties both members first, so a dying copy's notification finds no entry left
        // to release. The inner block ends the locals here, while mVertexBuffers is intact, so
        // deleted copies take themselves out of it before the loop below walks it.
        FreeTemporaryVertexBufferMap freeCopies;
        freeCopies.swap(mFreeTempVertexBufferMap);
        TemporaryVertexBufferLicenseMap licensed;
        licensed.swap(mTempVertexBufferLicenses);
    }
    // Buffers the application still holds must not report to a manager that is gone.
    for (HardwareVertexBuffer* vb : mVertexBuffers)
        vb->_notifyManagerDestroyed();
    for (HardwareIndexBuffer* ib : mIndexBuffers)
        ib->_notifyManagerDestroyed();
    mVertexBuffers.clear();
    mIndexBuffers.clear();

    // Whatever was not destroyed one by one goes now. A derived part is already gone at this
    // point, so the Impl functions reached from here are this class's own, not overrides.
    HardwareBufferManagerBase::destroyAllDeclarations();
    HardwareBufferManagerBase::destroyAllBindings();
}

VertexDeclaration* HardwareBufferManagerBase::createVertexDeclaration()
{
    // The set records ownership: a declaration stays in it until it is destroyed by hand or with
    // the manager.
    VertexDeclaration* decl = createVertexDeclarationImpl();
    mVertexDeclarations.insert(decl);
    return decl;
}

void HardwareBufferManagerBase::destroyVertexDeclaration(VertexDeclaration* decl)
{
    // erase returns how many entries it removed, so a null, foreign or already destroyed pointer
    // gives 0 and is ignored rather than deleted twice.
    if (mVertexDeclarations.erase(decl))
        destroyVertexDeclarationImpl(decl);
}

VertexBufferBinding* HardwareBufferManagerBase::createVertexBufferBinding()
{
    VertexBufferBinding* binding = createVertexBufferBindingImpl();
    mVertexBufferBindings.insert(binding);
    return binding;
}

void HardwareBufferManagerBase::destroyVertexBufferBinding(VertexBufferBinding* binding)
{
    // Same rule as for declarations: only a binding found in the set is destroyed.
    if (mVertexBufferBindings.erase(binding))
        destroyVertexBufferBindingImpl(binding);
}

// Creation and destruction come in pairs: what one Impl makes with new, its partner deletes, so
// replacing one means replacing the other.
VertexDeclaration* HardwareBufferManagerBase::createVertexDeclarationImpl() { return new VertexDeclaration(); }
void HardwareBufferManagerBase::destroyVertexDeclarationImpl(VertexDeclaration* decl) { delete decl; }
VertexBufferBinding* HardwareBufferManagerBase::createVertexBufferBindingImpl() { return new VertexBufferBinding(); }
void HardwareBufferManagerBase::destroyVertexBufferBindingImpl(VertexBufferBinding* binding) { delete binding; }

void HardwareBufferManagerBase::destroyAllDeclarations()
{
    std::set<VertexDeclaration*> decls;
    // The member is emptied before the first deletion, so no pointer in it is ever left dangling
    // while the loop runs.
    decls.swap(mVertexDeclarations);
    for (VertexDeclaration* d : decls)
        destroyVertexDeclarationImpl(d);
}

void HardwareBufferManagerBase::destroyAllBindings()
{
    std::set<VertexBufferBinding*> bindings;
    bindings.swap(mVertexBufferBindings);
    for (VertexBufferBinding* b : bindings)
        destroyVertexBufferBindingImpl(b);
}

HardwareVertexBufferSharedPtr HardwareBufferManagerBase::makeBufferCopy(const HardwareVertexBufferSharedPtr& source,
                                                                        HardwareBuffer::Usage usage,
                                                                        bool useShadowBuffer)
{
    // Only the layout is taken over, vertex size and vertex count; filling in the contents is up
    // to the caller.
    return createVertexBuffer(source->getVertexSize(), source->getNumVertices(), usage, useShadowBuffer);
}

void HardwareBufferManagerBase::registerVertexBufferSourceAndCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                                  const HardwareVertexBufferSharedPtr& copy)
{
    // The copy enters as free, so a later allocateVertexBufferCopy for this source can hand it out
    // without creating one. The key is a plain address and does not keep the source alive.
    mFreeTempVertexBufferMap.insert(FreeTemporaryVertexBufferMap::value_type(sourceBuffer.get(), copy));
}

HardwareVertexBufferSharedPtr HardwareBufferManagerBase::allocateVertexBufferCopy(
    const HardwareVertexBufferSharedPtr& sourceBuffer, BufferLicenseType licenseType,
    HardwareBufferLicensee* licensee, bool copyData)
{
    HardwareVertexBufferSharedPtr vbuf;
    auto it = mFreeTempVertexBufferMap.find(sourceBuffer.get());
    if (it == mFreeTempVertexBufferMap.end())
    {
        // Copies are rewritten often and read back through their shadow.
        vbuf = makeBufferCopy(sourceBuffer, HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY, true);
    }
    else
    {
        // The shared pointer is taken before the entry is erased, since the map may hold the last
        // reference. A reused copy keeps the usage and shadow setting it was created with.
        vbuf = it->second;
        mFreeTempVertexBufferMap.erase(it);
    }
    // Without copyData the contents are unspecified: a reused copy may still hold what its last
    // user wrote.
    if (copyData)
        vbuf->copyData(*sourceBuffer, 0, 0, sourceBuffer->getSizeInBytes(), true);

    // Stored last, so a copy that raises above leaves no license behind. The license shares
    // ownership of the copy but holds its source and licensee as plain pointers, so the licensee
    // must outlive the license or release it first.
    VertexBufferLicense license{sourceBuffer.get(), licenseType, EXPIRED_DELAY_FRAME_THRESHOLD, vbuf, licensee};
    mTempVertexBufferLicenses[vbuf.get()] = license;
    return vbuf;
}

void HardwareBufferManagerBase::releaseVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy)
{
    // A buffer without a license, such as one already released, is ignored, so releasing twice
    // does no harm. The license type does not matter here.
    auto it = mTempVertexBufferLicenses.find(bufferCopy.get());
    if (it == mTempVertexBufferLicenses.end())
        return;
    // Copied out because erase destroys the entry; the local also keeps the buffer alive through
    // the callback.
    VertexBufferLicense license = it->second;
    mTempVertexBufferLicenses.erase(it);
    // The licensee is told before the copy becomes free, so the copy cannot be handed to someone
    // else while its old user is still letting go.
    if (license.licensee)
        license.licensee->licenseExpired(license.buffer.get());
    mFreeTempVertexBufferMap.insert(
        FreeTemporaryVertexBufferMap::value_type(license.originalBufferPtr, license.buffer));
}

void HardwareBufferManagerBase::touchVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy)
{
    // Puts the full delay back for an automatic license, so a copy touched often enough does not
    // expire. Other license types have no countdown to restart.
    auto it = mTempVertexBufferLicenses.find(bufferCopy.get());
    if (it != mTempVertexBufferLicenses.end() && it->second.licenseType == BLT_AUTOMATIC_RELEASE)
        it->second.expiredDelay = EXPIRED_DELAY_FRAME_THRESHOLD;
}

void HardwareBufferManagerBase::_freeUnusedBufferCopies()
{
    // Deleted after the map is empty again: each deletion reports back here.
    FreeTemporaryVertexBufferMap freeCopies;
    freeCopies.swap(mFreeTempVertexBufferMap);
}

void HardwareBufferManagerBase::_releaseBufferCopies(bool forceFreeUnused)
{
    // Both counts are taken before the loop, so a copy that expires during this call still counts
    // as used.
    size_t numUnused = mFreeTempVertexBufferMap.size();
    size_t numUsed = mTempVertexBufferLicenses.size();

    for (auto it = mTempVertexBufferLicenses.begin(); it != mTempVertexBufferLicenses.end();)
    {
        VertexBufferLicense& license = it->second;
        if (license.licenseType != BLT_AUTOMATIC_RELEASE)
        {
            ++it;
        }
        else if (license.expiredDelay > 0)
        {
            // The license ends on the call that finds the delay at 0, not on the one that brings
            // it there: a delay of 2 goes to 1, then 0, and the third call expires it.
            --license.expiredDelay;
            ++it;
        }
        else
        {
            VertexBufferLicense expired = license;
            // erase returns the next entry, which keeps the loop valid; the license was copied
            // first because the reference dies with the entry.
            it = mTempVertexBufferLicenses.erase(it);
            if (expired.licensee)
                expired.licensee->licenseExpired(expired.buffer.get());
            mFreeTempVertexBufferMap.insert(
                FreeTemporaryVertexBufferMap::value_type(expired.originalBufferPtr, expired.buffer));
        }
    }

    if (forceFreeUnused)
    {
        // Includes the copies that expired in the loop just above.
        _freeUnusedBufferCopies();
        mUnderUsedFrameCount = 0;
    }
    else if (numUsed < numUnused)
    {
        // More copies lying around than in use, for long enough: give the memory back.
        if (++mUnderUsedFrameCount >= UNDER_USED_FRAME_THRESHOLD)
        {
            _freeUnusedBufferCopies();
            mUnderUsedFrameCount = 0;
        }
    }
    else
    {
        mUnderUsedFrameCount = 0;
    }
}

void HardwareBufferManagerBase::_forceReleaseBufferCopies(const HardwareVertexBufferSharedPtr& sourceBuffer)
{
    _forceReleaseBufferCopies(sourceBuffer.get());
}

void HardwareBufferManagerBase::_forceReleaseBufferCopies(HardwareVertexBuffer* sourceBuffer)
{
    // Collected and dropped at the end, when the maps are consistent again.
    std::vector<HardwareVertexBufferSharedPtr> dropped;
    for (auto it = mTempVertexBufferLicenses.begin(); it != mTempVertexBufferLicenses.end();)
    {
        // Matches by address alone and never looks inside the source, which may already be in its
        // destructor.
        if (it->second.originalBufferPtr == sourceBuffer)
        {
            VertexBufferLicense license = it->second;
            it = mTempVertexBufferLicenses.erase(it);
            if (license.licensee)
                license.licensee->licenseExpired(license.buffer.get());
            // Unlike a normal release, the copy does not return to the free map, because its
            // source may be about to vanish and the key with it.
            dropped.push_back(license.buffer);
        }
        else
        {
            ++it;
        }
    }
    // Covers the free copies filed under this source; they are kept in dropped until their entries
    // are erased.
    auto range = mFreeTempVertexBufferMap.equal_range(sourceBuffer);
    for (auto it = range.first; it != range.second; ++it)
        dropped.push_back(it->second);
    mFreeTempVertexBufferMap.erase(range.first, range.second);
}

void HardwareBufferManagerBase::_notifyVertexBufferDestroyed(HardwareVertexBuffer* buf)
{
    // Copies are released only for a buffer that was registered here. This keeps the address keys
    // in both maps from outliving such a source.
    if (mVertexBuffers.erase(buf))
        _forceReleaseBufferCopies(buf);
}

void HardwareBufferManagerBase::_notifyIndexBufferDestroyed(HardwareIndexBuffer* buf) { mIndexBuffers.erase(buf); }

// Stores the pointer without taking ownership, so the implementation must stay alive as long as
// calls are forwarded to it.
HardwareBufferManager::HardwareBufferManager(HardwareBufferManagerBase* imp) : mImpl(imp) {}

HardwareBufferManager::~HardwareBufferManager()
{
    // The implementation belongs to whoever made it (the subclass that chose it).
    mImpl = 0;
}

HardwareVertexBufferSharedPtr HardwareBufferManager::createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                                        HardwareBuffer::Usage usage,
                                                                        bool useShadowBuffer)
{
    // The buffer is created by mImpl, so the bookkeeping for it belongs there as well.
    return mImpl->createVertexBuffer(vertexSize, numVerts, usage, useShadowBuffer);
}

HardwareIndexBufferSharedPtr HardwareBufferManager::createIndexBuffer(HardwareIndexBuffer::IndexType itype,
                                                                      size_t numIndexes,
                                                                      HardwareBuffer::Usage usage,
                                                                      bool useShadowBuffer)
{
    return mImpl->createIndexBuffer(itype, numIndexes, usage, useShadowBuffer);
}

RenderToVertexBufferSharedPtr HardwareBufferManager::createRenderToVertexBuffer()
{
    return mImpl->createRenderToVertexBuffer();
}

// Declarations and bindings must be destroyed through the same manager that made them, because
// mImpl ignores pointers it does not know.
VertexDeclaration* HardwareBufferManager::createVertexDeclaration() { return mImpl->createVertexDeclaration(); }
void HardwareBufferManager::destroyVertexDeclaration(VertexDeclaration* decl) { mImpl->destroyVertexDeclaration(decl); }
VertexBufferBinding* HardwareBufferManager::createVertexBufferBinding() { return mImpl->createVertexBufferBinding(); }
void HardwareBufferManager::destroyVertexBufferBinding(VertexBufferBinding* binding)
{
    mImpl->destroyVertexBufferBinding(binding);
}

void HardwareBufferManager::registerVertexBufferSourceAndCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                              const HardwareVertexBufferSharedPtr& copy)
{
    mImpl->registerVertexBufferSourceAndCopy(sourceBuffer, copy);
}

HardwareVertexBufferSharedPtr HardwareBufferManager::allocateVertexBufferCopy(
    const HardwareVertexBufferSharedPtr& sourceBuffer, BufferLicenseType licenseType,
    HardwareBufferLicensee* licensee, bool copyData)
{
    return mImpl->allocateVertexBufferCopy(sourceBuffer, licenseType, licensee, copyData);
}

void HardwareBufferManager::releaseVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy)
{
    mImpl->releaseVertexBufferCopy(bufferCopy);
}

void HardwareBufferManager::touchVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy)
{
    mImpl->touchVertexBufferCopy(bufferCopy);
}

void HardwareBufferManager::_freeUnusedBufferCopies() { mImpl->_freeUnusedBufferCopies(); }
// Meant to be called at a steady pace, since each call advances the countdowns in mImpl by one.
void HardwareBufferManager::_releaseBufferCopies(bool forceFreeUnused) { mImpl->_releaseBufferCopies(forceFreeUnused); }
void HardwareBufferManager::_forceReleaseBufferCopies(const HardwareVertexBufferSharedPtr& sourceBuffer)
{
    mImpl->_forceReleaseBufferCopies(sourceBuffer);
}
void HardwareBufferManager::_forceReleaseBufferCopies(HardwareVertexBuffer* sourceBuffer)
{
    mImpl->_forceReleaseBufferCopies(sourceBuffer);
}

}
