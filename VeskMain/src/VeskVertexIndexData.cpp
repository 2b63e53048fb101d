/*
 * Describes the geometry of a draw: which elements a vertex has, which buffers hold them, and
 * which range of vertices and indexes is used. Each element in a declaration names a source
 * number, and a binding maps that same number to a vertex buffer, so the two must be kept in step.
 * VertexData joins one declaration and one binding and may or may not own them; IndexData holds a
 * shared index buffer. Cloning can copy the buffers' contents or share the buffers.
 */
#include "VeskVertexIndexData.h"

#include "VeskException.h"
#include "VeskHardwareBufferManager.h"

#include <algorithm>

namespace Vesk {

VertexElement::VertexElement(unsigned short source, size_t offset, VertexElementType theType,
                             VertexElementSemantic semantic, unsigned short index)
    : mSource(source), mOffset(offset), mType(theType), mSemantic(semantic), mIndex(index)
{
}

size_t VertexElement::getTypeSize(VertexElementType etype)
{
    switch (etype)
    {
    case VET_FLOAT1: return sizeof(float);
    case VET_FLOAT2: return sizeof(float) * 2;
    case VET_FLOAT3: return sizeof(float) * 3;
    case VET_FLOAT4: return sizeof(float) * 4;
    case VET_SHORT1: return sizeof(short);
    case VET_SHORT2: return sizeof(short) * 2;
    case VET_SHORT3: return sizeof(short) * 3;
    case VET_SHORT4: return sizeof(short) * 4;
    case VET_COLOUR:
    case VET_COLOUR_ARGB:
    case VET_COLOUR_ABGR:
    case VET_UBYTE4: return 4;
    }
    return 0;
}

void VertexElement::invalidType(const char* source)
{
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid type", source);
}

VertexDeclaration::VertexDeclaration() {}
VertexDeclaration::~VertexDeclaration() {}

const VertexElement* VertexDeclaration::getElement(unsigned short index) const
{
    if (index >= mElementList.size())
        return 0;
    auto it = mElementList.begin();
    std::advance(it, index);
    return &*it;
}

const VertexElement& VertexDeclaration::addElement(unsigned short source, size_t offset,
                                                   VertexElementType theType, VertexElementSemantic semantic,
                                                   unsigned short index)
{
    mElementList.push_back(VertexElement(source, offset, theType, semantic, index));
    return mElementList.back();
}

void VertexDeclaration::removeElement(unsigned short elemIndex)
{
    // Throws for an index past the end, where getElement() returns null for the same index.
    if (elemIndex >= mElementList.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Index out of bounds", "VertexDeclaration::removeElement");
    auto it = mElementList.begin();
    std::advance(it, elemIndex);
    mElementList.erase(it);
}

void VertexDeclaration::removeElement(VertexElementSemantic semantic, unsigned short index)
{
    for (auto it = mElementList.begin(); it != mElementList.end(); ++it)
    {
        if (it->getSemantic() == semantic && it->getIndex() == index)
        {
            mElementList.erase(it);
            // Only the first match goes. Leaving at once also matters because erase() has
            // invalidated the iterator that the loop would advance. Without a match nothing
            // happens.
            return;
        }
    }
}

void VertexDeclaration::removeAllElements() { mElementList.clear(); }

const VertexElement* VertexDeclaration::findElementBySemantic(VertexElementSemantic sem,
                                                              unsigned short index) const
{
    for (const VertexElement& e : mElementList)
        if (e.getSemantic() == sem && e.getIndex() == index)
            return &e;
    return 0;
}

// Returns copies in declaration order, so changing them leaves the declaration as it is.
VertexDeclaration::VertexElementList VertexDeclaration::findElementsBySource(unsigned short source) const
{
    VertexElementList out;
    for (const VertexElement& e : mElementList)
        if (e.getSource() == source)
            out.push_back(e);
    return out;
}

// Adds up element sizes and ignores offsets, so padding is not counted: a VET_FLOAT3 at 0 and a
// VET_COLOUR at 16 give 12 + 4 = 16, though the data reaches to byte 20. A source without elements
// gives 0.
size_t VertexDeclaration::getVertexSize(unsigned short source) const
{
    size_t sz = 0;
    for (const VertexElement& e : mElementList)
        if (e.getSource() == source)
            sz += e.getSize();
    return sz;
}

unsigned short VertexDeclaration::getMaxSource() const
{
    unsigned short m = 0;
    for (const VertexElement& e : mElementList)
        m = std::max(m, e.getSource());
    return m;
}

VertexDeclaration* VertexDeclaration::clone(HardwareBufferManagerBase* mgr) const
{
    HardwareBufferManagerBase* m = mgr ? mgr : HardwareBufferManager::getSingletonPtr();
    VertexDeclaration* ret = m->createVertexDeclaration();
    for (const VertexElement& e : mElementList)
        ret->addElement(e.getSource(), e.getOffset(), e.getType(), e.getSemantic(), e.getIndex());
    return ret;
}

VertexBufferBinding::VertexBufferBinding() : mHighIndex(0) {}
VertexBufferBinding::~VertexBufferBinding() { unsetAllBindings(); }

void VertexBufferBinding::setBinding(unsigned short index, const HardwareVertexBufferSharedPtr& buffer)
{
    mBindingMap[index] = buffer;
    // One past the highest index bound since the last unsetAllBindings(). Neither rebinding a
    // lower index nor unsetBinding() reduces it.
    mHighIndex = std::max(mHighIndex, static_cast<unsigned short>(index + 1));
}

void VertexBufferBinding::unsetBinding(unsigned short index)
{
    auto it = mBindingMap.find(index);
    if (it == mBindingMap.end())
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find buffer binding for index " + std::to_string(index),
                    "VertexBufferBinding::unsetBinding");
    mBindingMap.erase(it);
}

void VertexBufferBinding::unsetAllBindings()
{
    mBindingMap.clear();
    mHighIndex = 0;
}

// The reference is to the map's own entry, so it must not be used after that index is unbound;
// copy the pointer to keep the buffer.
const HardwareVertexBufferSharedPtr& VertexBufferBinding::getBuffer(unsigned short index) const
{
    auto it = mBindingMap.find(index);
    if (it == mBindingMap.end())
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No buffer is bound to that index.",
                    "VertexBufferBinding::getBuffer");
    return it->second;
}

// One past the highest index in use, not the index itself: buffers at 0 and 2 give 3. With no
// buffers the result is 0.
unsigned short VertexBufferBinding::getLastBoundIndex() const
{
    return mBindingMap.empty() ? 0 : static_cast<unsigned short>(mBindingMap.rbegin()->first + 1);
}

bool VertexBufferBinding::hasGaps() const
{
    // Indexes are unique and start at 0, so they are contiguous exactly when the highest plus one
    // equals their count: {0, 1} gives 2 and 2, {0, 2} gives 3 and 2, and {1} alone counts as a
    // gap with 2 and 1.
    return !mBindingMap.empty() && mBindingMap.rbegin()->first + 1u != mBindingMap.size();
}

namespace {
// Runs in the constructor's initialiser list, so a missing manager raises an exception before a
// declaration or binding has been created.
HardwareBufferManagerBase* managerOr(HardwareBufferManagerBase* mgr)
{
    if (mgr)
        return mgr;
    HardwareBufferManagerBase* m = HardwareBufferManager::getSingletonPtr();
    if (!m)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "No hardware buffer manager has been created.",
                    "VertexData::VertexData");
    return m;
}
}

VertexData::VertexData(HardwareBufferManagerBase* mgr)
    : vertexDeclaration(0), vertexBufferBinding(0), vertexStart(0), vertexCount(0), mMgr(managerOr(mgr)),
      mDeleteDclBinding(true)
{
    vertexDeclaration = mMgr->createVertexDeclaration();
    vertexBufferBinding = mMgr->createVertexBufferBinding();
}

// Borrows the declaration and the binding: the caller keeps ownership and must keep both alive as
// long as this object uses them.
VertexData::VertexData(VertexDeclaration* dcl, VertexBufferBinding* bind)
    : vertexDeclaration(dcl), vertexBufferBinding(bind), vertexStart(0), vertexCount(0),
      mMgr(HardwareBufferManager::getSingletonPtr()), mDeleteDclBinding(false)
{
}

VertexData::~VertexData()
{
    if (mDeleteDclBinding && mMgr)
    {
        // Both go back to the manager that made them, which may not be the singleton.
        mMgr->destroyVertexBufferBinding(vertexBufferBinding);
        mMgr->destroyVertexDeclaration(vertexDeclaration);
    }
}

// Returns a new object that the caller must delete. It has a declaration and a binding of its own,
// even if this one borrows them; with copyData false only the vertex buffers are shared, so a
// write through one object shows in the other.
VertexData* VertexData::clone(bool copyData, HardwareBufferManagerBase* mgr) const
{
    HardwareBufferManagerBase* m = mgr ? mgr : mMgr;
    VertexData* dest = new VertexData(m);
    for (const auto& kv : vertexBufferBinding->getBindings())
    {
        HardwareVertexBufferSharedPtr dstBuf;
        const HardwareVertexBufferSharedPtr& srcBuf = kv.second;
        if (copyData)
        {
            dstBuf = m->createVertexBuffer(srcBuf->getVertexSize(), srcBuf->getNumVertices(), srcBuf->getUsage(),
                                           srcBuf->hasShadowBuffer());
            dstBuf->copyData(*srcBuf, 0, 0, srcBuf->getSizeInBytes(), true);
        }
        else
        {
            dstBuf = srcBuf;
        }
        // The same index is kept because the copied elements refer to their buffers by it.
        dest->vertexBufferBinding->setBinding(kv.first, dstBuf);
    }
    dest->vertexStart = vertexStart;
    dest->vertexCount = vertexCount;
    for (const VertexElement& e : vertexDeclaration->getElements())
        dest->vertexDeclaration->addElement(e.getSource(), e.getOffset(), e.getType(), e.getSemantic(),
                                            e.getIndex());
    return dest;
}

IndexData::IndexData() : indexStart(0), indexCount(0) {}
IndexData::~IndexData() {}

IndexData* IndexData::clone(bool copyData, HardwareBufferManagerBase* mgr) const
{
    IndexData* dest = new IndexData();
    // Without an index buffer the clone has none either, but start and count are still copied.
    if (indexBuffer)
    {
        if (copyData)
        {
            HardwareBufferManagerBase* m = mgr ? mgr : HardwareBufferManager::getSingletonPtr();
            dest->indexBuffer = m->createIndexBuffer(indexBuffer->getType(), indexBuffer->getNumIndexes(),
                                                     indexBuffer->getUsage(), indexBuffer->hasShadowBuffer());
            dest->indexBuffer->copyData(*indexBuffer, 0, 0, indexBuffer->getSizeInBytes(), true);
        }
        else
        {
            dest->indexBuffer = indexBuffer;
        }
    }
    dest->indexStart = indexStart;
    dest->indexCount = indexCount;
    return dest;
}

}
