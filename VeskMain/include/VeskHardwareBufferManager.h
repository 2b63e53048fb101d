#ifndef VESK_HARDWARE_BUFFER_MANAGER_H
#define VESK_HARDWARE_BUFFER_MANAGER_H

#include "VeskHardwareIndexBuffer.h"
#include "VeskHardwareVertexBuffer.h"
#include "VeskSingleton.h"

namespace Vesk {

class RenderToVertexBuffer;
class VertexBufferBinding;
class VertexDeclaration;
typedef std::shared_ptr<RenderToVertexBuffer> RenderToVertexBufferSharedPtr;

/// Holder of a temporary vertex buffer copy, told when the copy is taken back.
class _VeskExport HardwareBufferLicensee
{
public:
    virtual ~HardwareBufferLicensee() {}
    virtual void licenseExpired(HardwareBuffer* buffer) = 0;
};

/** Creates vertex and index buffers, vertex declarations and bindings, and lends
    temporary copies of vertex buffers. Keeps the set of live buffers it made,
    so that buffers and manager can outlive each other in either order. */
class _VeskExport HardwareBufferManagerBase : public AllocatedObject
{
public:
    enum BufferLicenseType
    {
        /// Held until releaseVertexBufferCopy.
        BLT_MANUAL_RELEASE,
        /// Taken back after a few frames without touchVertexBufferCopy.
        BLT_AUTOMATIC_RELEASE
    };

    typedef std::set<HardwareVertexBuffer*> VertexBufferList;
    typedef std::set<HardwareIndexBuffer*> IndexBufferList;

    HardwareBufferManagerBase();
    virtual ~HardwareBufferManagerBase();

    HardwareBufferManagerBase(const HardwareBufferManagerBase&) = delete;
    HardwareBufferManagerBase& operator=(const HardwareBufferManagerBase&) = delete;

    virtual HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                             HardwareBuffer::Usage usage,
                                                             bool useShadowBuffer = false) = 0;
    virtual HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype,
                                                           size_t numIndexes, HardwareBuffer::Usage usage,
                                                           bool useShadowBuffer = false) = 0;
    /// Geometry captured from the GPU; managers of devices that cannot raise RenderingAPIException.
    virtual RenderToVertexBufferSharedPtr createRenderToVertexBuffer() = 0;

    virtual VertexDeclaration* createVertexDeclaration();
    virtual void destroyVertexDeclaration(VertexDeclaration* decl);
    virtual VertexBufferBinding* createVertexBufferBinding();
    virtual void destroyVertexBufferBinding(VertexBufferBinding* binding);

    /// Offers an existing copy of source for reuse by allocateVertexBufferCopy.
    virtual void registerVertexBufferSourceAndCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                   const HardwareVertexBufferSharedPtr& copy);
    /// Lends a buffer shaped like source, reusing a free copy when there is one.
    virtual HardwareVertexBufferSharedPtr allocateVertexBufferCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                                   BufferLicenseType licenseType,
                                                                   HardwareBufferLicensee* licensee,
                                                                   bool copyData = false);
    virtual void releaseVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy);
    /// Keeps an automatically released copy for a few more frames.
    virtual void touchVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy);
    /// Deletes every free copy.
    virtual void _freeUnusedBufferCopies();
    /// Called once a frame: takes back expired automatic copies, and every so often frees unused ones.
    virtual void _releaseBufferCopies(bool forceFreeUnused = false);
    /// Takes back and frees every copy of the source.
    virtual void _forceReleaseBufferCopies(const HardwareVertexBufferSharedPtr& sourceBuffer);
    virtual void _forceReleaseBufferCopies(HardwareVertexBuffer* sourceBuffer);

    void _notifyVertexBufferDestroyed(HardwareVertexBuffer* buf);
    void _notifyIndexBufferDestroyed(HardwareIndexBuffer* buf);

    const VertexBufferList& getVertexBuffers() const { return mVertexBuffers; }
    const IndexBufferList& getIndexBuffers() const { return mIndexBuffers; }
    size_t getVertexDeclarationCount() const { return mVertexDeclarations.size(); }
    size_t getVertexBufferBindingCount() const { return mVertexBufferBindings.size(); }
    size_t getFreeBufferCopyCount() const { return mFreeTempVertexBufferMap.size(); }
    size_t getLicensedBufferCopyCount() const { return mTempVertexBufferLicenses.size(); }

    /// Frames an automatic copy lives without being touched.
    static const size_t EXPIRED_DELAY_FRAME_THRESHOLD = 5;
    /// Frames after which unused copies are freed.
    static const size_t UNDER_USED_FRAME_THRESHOLD = 30000;

protected:
    virtual void destroyAllDeclarations();
    virtual void destroyAllBindings();
    virtual VertexDeclaration* createVertexDeclarationImpl();
    virtual void destroyVertexDeclarationImpl(VertexDeclaration* decl);
    virtual VertexBufferBinding* createVertexBufferBindingImpl();
    virtual void destroyVertexBufferBindingImpl(VertexBufferBinding* binding);
    virtual HardwareVertexBufferSharedPtr makeBufferCopy(const HardwareVertexBufferSharedPtr& source,
                                                         HardwareBuffer::Usage usage, bool useShadowBuffer);

    struct VertexBufferLicense
    {
        HardwareVertexBuffer* originalBufferPtr;
        BufferLicenseType licenseType;
        size_t expiredDelay;
        HardwareVertexBufferSharedPtr buffer;
        HardwareBufferLicensee* licensee;
    };
    typedef std::multimap<HardwareVertexBuffer*, HardwareVertexBufferSharedPtr> FreeTemporaryVertexBufferMap;
    /// Keyed by the copy.
    typedef std::map<HardwareVertexBuffer*, VertexBufferLicense> TemporaryVertexBufferLicenseMap;

    VertexBufferList mVertexBuffers;
    IndexBufferList mIndexBuffers;
    std::set<VertexDeclaration*> mVertexDeclarations;
    std::set<VertexBufferBinding*> mVertexBufferBindings;
    FreeTemporaryVertexBufferMap mFreeTempVertexBufferMap;
    TemporaryVertexBufferLicenseMap mTempVertexBufferLicenses;
    size_t mUnderUsedFrameCount;
};

/** The process's buffer manager, the one the engine asks for buffers. It hands
    every request to an implementation chosen by the render system; a subclass
    decides whether it owns that implementation. */
class _VeskExport HardwareBufferManager : public Singleton<HardwareBufferManager>, public HardwareBufferManagerBase
{
public:
    explicit HardwareBufferManager(HardwareBufferManagerBase* imp);
    ~HardwareBufferManager() override;

    HardwareBufferManagerBase* getImpl() const { return mImpl; }

    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                     HardwareBuffer::Usage usage,
                                                     bool useShadowBuffer = false) override;
    HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                   HardwareBuffer::Usage usage,
                                                   bool useShadowBuffer = false) override;
    RenderToVertexBufferSharedPtr createRenderToVertexBuffer() override;
    VertexDeclaration* createVertexDeclaration() override;
    void destroyVertexDeclaration(VertexDeclaration* decl) override;
    VertexBufferBinding* createVertexBufferBinding() override;
    void destroyVertexBufferBinding(VertexBufferBinding* binding) override;
    void registerVertexBufferSourceAndCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                           const HardwareVertexBufferSharedPtr& copy) override;
    HardwareVertexBufferSharedPtr allocateVertexBufferCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                           BufferLicenseType licenseType,
                                                           HardwareBufferLicensee* licensee,
                                                           bool copyData = false) override;
    void releaseVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy) override;
    void touchVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy) override;
    void _freeUnusedBufferCopies() override;
    void _releaseBufferCopies(bool forceFreeUnused = false) override;
    void _forceReleaseBufferCopies(const HardwareVertexBufferSharedPtr& sourceBuffer) override;
    void _forceReleaseBufferCopies(HardwareVertexBuffer* sourceBuffer) override;

    static HardwareBufferManager& getSingleton();
    static HardwareBufferManager* getSingletonPtr();

protected:
    HardwareBufferManagerBase* mImpl;
};

}

#endif
