/*
 * Reads bytes from a memory block or a binary file through the common DataStream interface, and
 * collects the rest of any stream into a string. The memory stream moves a current pointer between
 * the start and end of its block; the file stream forwards to a standard stream and clears its
 * error state where positions are needed. Both close themselves on destruction.
 */
#include "VeskDataStream.h"

#include "VeskException.h"

#include <cstring>

namespace Vesk {

// Starts at the current position, not at the beginning, and stops at the first read that returns
// nothing. Zero bytes are kept.
String DataStream::getAsString()
{
    String out;
    char buf[4096];
    size_t n;
    while ((n = read(buf, sizeof(buf))) > 0)
        out.append(buf, n);
    return out;
}

// Uses the caller's block without copying it. With freeOnClose the block must come from
// NedPoolingImpl, because close() gives it back there.
MemoryDataStream::MemoryDataStream(void* data, size_t size, bool freeOnClose, const String& name)
    : DataStream(name), mData(static_cast<unsigned char*>(data)), mPos(mData), mEnd(mData + size), mFreeOnClose(freeOnClose)
{
    mSize = size;
}

MemoryDataStream::MemoryDataStream(size_t size) : mFreeOnClose(true)
{
    mSize = size;
    // An empty stream still allocates one byte, so mData is not tied to a zero-sized request.
    mData = static_cast<unsigned char*>(NedPoolingImpl::allocBytes(size ? size : 1));
    std::memset(mData, 0, size);
    mPos = mData;
    mEnd = mData + size;
}

MemoryDataStream::MemoryDataStream(DataStream& source) : DataStream(source.getName()), mFreeOnClose(true)
{
    mSize = source.size() - source.tell();
    mData = static_cast<unsigned char*>(NedPoolingImpl::allocBytes(mSize ? mSize : 1));
    // The size shrinks to what the source really delivered.
    mSize = source.read(mData, mSize);
    mPos = mData;
    mEnd = mData + mSize;
}

MemoryDataStream::~MemoryDataStream() { close(); }

size_t MemoryDataStream::read(void* buf, size_t count)
{
    size_t left = static_cast<size_t>(mEnd - mPos);
    if (count > left)
        count = left;
    if (count)
        std::memcpy(buf, mPos, count);
    mPos += count;
    return count;
}

void MemoryDataStream::skip(long count)
{
    // With 10 bytes and position 4, skip(-6) gives -2 and stops at 0, while skip(20) gives 24,
    // which seek cuts to 10.
    long pos = static_cast<long>(mPos - mData) + count;
    if (pos < 0)
        pos = 0;
    seek(static_cast<size_t>(pos));
}

void MemoryDataStream::seek(size_t pos) { mPos = mData + (pos < mSize ? pos : mSize); }

size_t MemoryDataStream::tell() const { return static_cast<size_t>(mPos - mData); }

bool MemoryDataStream::eof() const { return mPos >= mEnd; }

void MemoryDataStream::close()
{
    if (mFreeOnClose && mData)
        NedPoolingImpl::deallocBytes(mData);
    // Null pointers make a second close harmless and let later reads return 0.
    mData = mPos = mEnd = 0;
    mSize = 0;
}

FileStreamDataStream::FileStreamDataStream(const String& path) : DataStream(path)
{
    mStream.open(path.c_str(), std::ios::in | std::ios::binary);
    if (!mStream)
        VESK_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "Cannot open file: " + path,
                    "FileStreamDataStream::FileStreamDataStream");
    mStream.seekg(0, std::ios::end);
    mSize = static_cast<size_t>(mStream.tellg());
    mStream.seekg(0, std::ios::beg);
}

FileStreamDataStream::~FileStreamDataStream() { close(); }

size_t FileStreamDataStream::read(void* buf, size_t count)
{
    mStream.read(static_cast<char*>(buf), static_cast<std::streamsize>(count));
    return static_cast<size_t>(mStream.gcount());
}

void FileStreamDataStream::skip(long count)
{
    // A read that hit the end leaves failbit set, and seekg would then do nothing.
    mStream.clear();
    mStream.seekg(count, std::ios::cur);
}

void FileStreamDataStream::seek(size_t pos)
{
    mStream.clear();
    mStream.seekg(static_cast<std::streamoff>(pos), std::ios::beg);
}

size_t FileStreamDataStream::tell() const
{
    mStream.clear();
    return static_cast<size_t>(mStream.tellg());
}

// The flag must be tested first, because tell() clears it.
bool FileStreamDataStream::eof() const { return mStream.eof() || tell() >= mSize; }

void FileStreamDataStream::close()
{
    if (mStream.is_open())
        mStream.close();
}

}
