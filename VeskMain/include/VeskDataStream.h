#ifndef VESK_DATA_STREAM_H
#define VESK_DATA_STREAM_H

#include "VeskMemoryAllocator.h"

#include <fstream>
#include <memory>

namespace Vesk {

/// A readable stream of bytes with a known size: a resource file or a block of memory.
class _VeskExport DataStream : public AllocatedObject
{
public:
    explicit DataStream(const String& name = "") : mName(name), mSize(0) {}
    virtual ~DataStream() {}

    const String& getName() const { return mName; }
    size_t size() const { return mSize; }

    /// Reads up to count bytes; returns how many were read (fewer only at the end).
    virtual size_t read(void* buf, size_t count) = 0;
    virtual void skip(long count) = 0;
    virtual void seek(size_t pos) = 0;
    virtual size_t tell() const = 0;
    virtual bool eof() const = 0;
    virtual void close() = 0;

    /// The rest of the stream as text.
    String getAsString();

protected:
    String mName;
    size_t mSize;
};

typedef std::shared_ptr<DataStream> DataStreamPtr;

/// A stream over memory, owned (freed with the stream) or borrowed.
class _VeskExport MemoryDataStream : public DataStream
{
public:
    /// Borrows (or, with freeOnClose, takes) size bytes at data; the name is what errors quote.
    MemoryDataStream(void* data, size_t size, bool freeOnClose = false, const String& name = String());
    /// Allocates size bytes of its own, zero-filled.
    explicit MemoryDataStream(size_t size);
    /// Reads the whole of another stream into memory of its own.
    explicit MemoryDataStream(DataStream& source);
    ~MemoryDataStream() override;

    unsigned char* getPtr() { return mData; }
    unsigned char* getCurrentPtr() { return mPos; }

    size_t read(void* buf, size_t count) override;
    void skip(long count) override;
    void seek(size_t pos) override;
    size_t tell() const override;
    bool eof() const override;
    void close() override;

private:
    unsigned char* mData;
    unsigned char* mPos;
    unsigned char* mEnd;
    bool mFreeOnClose;
};

/// A stream over a file opened for binary reading.
class _VeskExport FileStreamDataStream : public DataStream
{
public:
    /// Opens the file; raises a FileNotFoundException when it cannot be opened.
    explicit FileStreamDataStream(const String& path);
    ~FileStreamDataStream() override;

    size_t read(void* buf, size_t count) override;
    void skip(long count) override;
    void seek(size_t pos) override;
    size_t tell() const override;
    bool eof() const override;
    void close() override;

private:
    mutable std::ifstream mStream;
};

}

#endif
