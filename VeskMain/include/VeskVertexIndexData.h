#ifndef VESK_VERTEX_INDEX_DATA_H
#define VESK_VERTEX_INDEX_DATA_H

#include "VeskHardwareIndexBuffer.h"
#include "VeskHardwareVertexBuffer.h"

#include <list>

namespace Vesk {

class HardwareBufferManagerBase;

/// What a vertex element means.
enum VertexElementSemantic : int
{
    VES_POSITION = 1,
    VES_BLEND_WEIGHTS = 2,
    VES_BLEND_INDICES = 3,
    VES_NORMAL = 4,
    VES_DIFFUSE = 5,
    VES_SPECULAR = 6,
    VES_TEXTURE_COORDINATES = 7,
    VES_BINORMAL = 8,
    VES_TANGENT = 9
};

/// How a vertex element is stored.
enum VertexElementType : int
{
    VET_FLOAT1 = 0,
    VET_FLOAT2 = 1,
    VET_FLOAT3 = 2,
    VET_FLOAT4 = 3,
    /// Packed colour in the render system's preferred order.
    VET_COLOUR = 4,
    VET_SHORT1 = 5,
    VET_SHORT2 = 6,
    VET_SHORT3 = 7,
    VET_SHORT4 = 8,
    VET_UBYTE4 = 9,
    VET_COLOUR_ARGB = 10,
    VET_COLOUR_ABGR = 11
};

/// One component of a vertex: where it lives (buffer source, byte offset), its type and meaning.
class _VeskExport VertexElement : public AllocatedObject
{
public:
    VertexElement() : mSource(0), mOffset(0), mType(VET_FLOAT1), mSemantic(VES_POSITION), mIndex(0) {}
    VertexElement(unsigned short source, size_t offset, VertexElementType theType,
                  VertexElementSemantic semantic, unsigned short index = 0);

    unsigned short getSource() const { return mSource; }
    size_t getOffset() const { return mOffset; }
    VertexElementType getType() const { return mType; }
    VertexElementSemantic getSemantic() const { return mSemantic; }
    unsigned short getIndex() const { return mIndex; }
    size_t getSize() const { return getTypeSize(mType); }

    /// Bytes taken by one value of the type.
    static size_t getTypeSize(VertexElementType etype);
    /// Components of the type; a packed colour counts as one. Inline: every draw asks for each element.
    static unsigned short getTypeCount(VertexElementType etype)
    {
        static constexpr unsigned short kCounts[12] = {1, 2, 3, 4, 1, 1, 2, 3, 4, 4, 1, 1};
        if (static_cast<unsigned>(etype) >= 12)
            invalidType("VertexElement::getTypeCount");
        return kCounts[etype];
    }

    /// Raises for a type outside the enumeration.
    [[noreturn]] static void invalidType(const char* source);

    /// The address of this element inside the vertex that starts at base.
    template <typename T> void baseVertexPointerToElement(void* base, T** elem) const
    {
        *elem = reinterpret_cast<T*>(static_cast<unsigned char*>(base) + mOffset);
    }

    bool operator==(const VertexElement& rhs) const
    {
        return mSource == rhs.mSource && mOffset == rhs.mOffset && mType == rhs.mType &&
               mSemantic == rhs.mSemantic && mIndex == rhs.mIndex;
    }

protected:
    unsigned short mSource;
    size_t mOffset;
    VertexElementType mType;
    VertexElementSemantic mSemantic;
    unsigned short mIndex;
};

/// The layout of a vertex: an ordered list of elements over one or more buffer sources.
class _VeskExport VertexDeclaration : public AllocatedObject
{
public:
    typedef std::list<VertexElement> VertexElementList;

    VertexDeclaration();
    virtual ~VertexDeclaration();

    size_t getElementCount() const { return mElementList.size(); }
    const VertexElementList& getElements() const { return mElementList; }
    /// Null when there is no element at that position.
    const VertexElement* getElement(unsigned short index) const;

    virtual const VertexElement& addElement(unsigned short source, size_t offset, VertexElementType theType,
                                            VertexElementSemantic semantic, unsigned short index = 0);
    virtual void removeElement(unsigned short elemIndex);
    virtual void removeElement(VertexElementSemantic semantic, unsigned short index = 0);
    virtual void removeAllElements();

    /// Null when no element has that semantic and index.
    const VertexElement* findElementBySemantic(VertexElementSemantic sem, unsigned short index = 0) const;
    VertexElementList findElementsBySource(unsigned short source) const;
    /// Bytes of one vertex in the given source: the sum of its elements' sizes.
    size_t getVertexSize(unsigned short source) const;
    /// Highest source used, or 0 for an empty declaration.
    unsigned short getMaxSource() const;

    /// A copy made through the given manager (the singleton when null).
    VertexDeclaration* clone(HardwareBufferManagerBase* mgr = 0) const;

    bool operator==(const VertexDeclaration& rhs) const { return mElementList == rhs.mElementList; }

protected:
    VertexElementList mElementList;
};

/// Which vertex buffer feeds each source index of a declaration.
class _VeskExport VertexBufferBinding : public AllocatedObject
{
public:
    typedef std::map<unsigned short, HardwareVertexBufferSharedPtr> VertexBufferBindingMap;

    VertexBufferBinding();
    virtual ~VertexBufferBinding();

    virtual void setBinding(unsigned short index, const HardwareVertexBufferSharedPtr& buffer);
    virtual void unsetBinding(unsigned short index);
    virtual void unsetAllBindings();

    const VertexBufferBindingMap& getBindings() const { return mBindingMap; }
    /// Raises when nothing is bound at that index.
    const HardwareVertexBufferSharedPtr& getBuffer(unsigned short index) const;
    bool isBufferBound(unsigned short index) const { return mBindingMap.count(index) != 0; }
    /// The buffer bound at that index, or null: one lookup for callers that would ask both.
    HardwareVertexBuffer* findBuffer(unsigned short index) const
    {
        const auto it = mBindingMap.find(index);
        return it == mBindingMap.end() ? 0 : it->second.get();
    }
    size_t getBufferCount() const { return mBindingMap.size(); }
    /// One past the highest index ever bound.
    unsigned short getNextIndex() const { return mHighIndex; }
    /// One past the highest index bound now, or 0.
    unsigned short getLastBoundIndex() const;
    /// True when the bound indexes are not 0..n-1.
    bool hasGaps() const;

protected:
    VertexBufferBindingMap mBindingMap;
    unsigned short mHighIndex;
};

/// Vertices for a draw: declaration, buffer binding and the range of vertices used.
class _VeskExport VertexData : public AllocatedObject
{
public:
    /// Creates its own declaration and binding through the manager (the singleton when null).
    explicit VertexData(HardwareBufferManagerBase* mgr = 0);
    /// Uses the given declaration and binding without taking them over.
    VertexData(VertexDeclaration* dcl, VertexBufferBinding* bind);
    ~VertexData();

    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    VertexDeclaration* vertexDeclaration;
    VertexBufferBinding* vertexBufferBinding;
    size_t vertexStart;
    size_t vertexCount;

    /** A copy with its own declaration and binding. With copyData the buffers are
        duplicated (same size, usage and shadow choice); otherwise they are shared. */
    VertexData* clone(bool copyData = true, HardwareBufferManagerBase* mgr = 0) const;

protected:
    HardwareBufferManagerBase* mMgr;
    bool mDeleteDclBinding;
};

/// Indexes for a draw: the buffer and the range used.
class _VeskExport IndexData : public AllocatedObject
{
public:
    IndexData();
    ~IndexData();

    IndexData(const IndexData&) = delete;
    IndexData& operator=(const IndexData&) = delete;

    HardwareIndexBufferSharedPtr indexBuffer;
    size_t indexStart;
    size_t indexCount;

    /// A copy; with copyData the index buffer is duplicated, otherwise shared.
    IndexData* clone(bool copyData = true, HardwareBufferManagerBase* mgr = 0) const;
};

}

#endif
