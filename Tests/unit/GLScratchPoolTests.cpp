// The scratch pool that serves short buffer locks, and the buffer enum mappings:
// pure logic, no GL context.

#include <gtest/gtest.h>

#include "buffers/VeskGLHardwareBufferManager.h"
#include "VeskHardwareBuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

using namespace Vesk;

namespace {

// A header is one 32-bit word: the FREE flag ORed with the payload size in bytes. The expected
// headers in the tests below are written in that form.
const uint32 POOL = GLScratchPool::POOL_SIZE;
const uint32 FREE = GLScratchPool::FREE_FLAG;

// Owns one pool for the length of a test. The memory comes from a 32-byte aligned allocation and
// goes back through the matching call with the same alignment. The constructor initialises the
// pool, so a new one starts as a single free block.
struct PoolMemory
{
    void* mem;
    PoolMemory() : mem(NedPoolingImpl::allocBytesAligned(32, POOL)) { GLScratchPool::initialise(mem); }
    ~PoolMemory() { NedPoolingImpl::deallocBytesAligned(32, mem); }
    char* base() const { return static_cast<char*>(mem); }
    void* alloc(size_t size) { return GLScratchPool::allocate(mem, size); }
    void release(void* p) { GLScratchPool::deallocate(mem, p); }

    /// Every header word, walking the blocks; stops (with a failure) on a broken chain.
    std::vector<uint32> headers() const
    {
        std::vector<uint32> out;
        uint32 offset = 0;
        // An empty payload still moves the walk on by its 4-byte header, so the loop ends. A size
        // that is too large carries the offset past POOL, which the check after the loop reports.
        while (offset < POOL)
        {
            uint32 h;
            std::memcpy(&h, base() + offset, 4);
            out.push_back(h);
            offset += 4 + (h & GLScratchPool::SIZE_MASK);
        }
        EXPECT_EQ(offset, POOL) << "blocks must tile the pool exactly";
        return out;
    }
};

// One operation of a scripted case: allocate `size` (remembering the result), or free
// the result of allocation number `ref`, or free an arbitrary address at `rawOffset`.
struct Op
{
    enum Kind { Alloc, Free, FreeRaw } kind;
    size_t arg;
};
Op A(size_t size) { return Op{Op::Alloc, size}; }
Op F(size_t ref) { return Op{Op::Free, ref}; }
Op R(size_t offset) { return Op{Op::FreeRaw, offset}; }

struct Case
{
    const char* name;
    std::vector<Op> ops;
    /// Payload offsets expected from each allocation, -1 for null.
    std::vector<long> results;
    // Lowest address first, read after the last operation. Flags and sizes are both compared, so a
    // missing merge or split shows as a different number of entries.
    std::vector<uint32> headers;
};

}

TEST(ScratchPool, ScriptedSequencesLeaveTheExpectedHeaders)
{
    const uint32 whole = POOL - 4; // 1,048,572
    // Payload offsets follow from the 4-byte headers. In the "first fit" case A(16) has its header
    // at 0 and payload at 4, A(32) its header at 20 and payload at 24, and the next A(16) its
    // payload at 60. Freeing the middle block leaves a hole of 32; A(8) lands there at 24 again
    // and splits it, leaving 32 - 8 - 4 = 20 bytes free. The tail is `whole` less the three
    // payload spans (16, 32, 16) and the three extra headers (12).
    const Case cases[] = {
        {"fresh pool", {}, {}, {FREE | whole}},
        {"1 byte rounds to 4", {A(1)}, {4}, {4, FREE | (whole - 8)}},
        {"5 bytes round to 8", {A(5)}, {4}, {8, FREE | (whole - 12)}},
        {"exact multiple of 4 is kept", {A(12)}, {4}, {12, FREE | (whole - 16)}},
        {"whole pool, then nothing fits", {A(whole), A(1), A(0)}, {4, -1, -1}, {whole}},
        {"remainder of exactly a header does not split", {A(whole - 4)}, {4}, {whole}},
        {"remainder of a header plus 4 splits", {A(whole - 8)}, {4}, {whole - 8, FREE | 4}},
        {"larger than the pool", {A(whole + 1), A(0xFFFFFFFFu), A(size_t(1) << 40)}, {-1, -1, -1}, {FREE | whole}},
        {"size 0 takes an empty payload", {A(0), A(4)}, {4, 8}, {0, 4, FREE | (whole - 12)}},
        {"size 0 freed restores the pool", {A(0), F(0)}, {4}, {FREE | whole}},
        {"first fit takes the lowest hole and splits it",
         {A(16), A(32), A(16), F(1), A(8)},
         {4, 24, 60, 24},
         {16, 8, FREE | 20, 16, FREE | (whole - 16 - 32 - 16 - 12)}},
        {"a hole too small is skipped", {A(16), A(8), A(16), F(1), A(12)}, {4, 24, 36, 56},
         {16, FREE | 8, 16, 12, FREE | (whole - 16 - 8 - 16 - 12 - 16)}},
        {"hole of size+4 is handed out whole", {A(16), A(32), A(16), F(1), A(28)}, {4, 24, 60, 24},
         {16, 32, 16, FREE | (whole - 16 - 32 - 16 - 12)}},
        {"three-way merge", {A(16), A(16), A(16), A(16), F(0), F(2), F(1)}, {4, 24, 44, 64},
         {FREE | 56, 16, FREE | (whole - 80)}},
        {"merge with the free tail", {A(16), A(16), F(1)}, {4, 24}, {16, FREE | (whole - 20)}},
        {"merge with the free head", {A(16), A(16), F(0)}, {4, 24}, {FREE | 16, 16, FREE | (whole - 40)}},
        {"double free changes nothing", {A(16), A(16), F(0), F(0)}, {4, 24}, {FREE | 16, 16, FREE | (whole - 40)}},
        {"unknown addresses are ignored",
         {A(16), A(16), R(0), R(2), R(8), R(POOL), R(POOL + 4)},
         {4, 24},
         {16, 16, FREE | (whole - 40)}},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolMemory pool;
        std::vector<void*> got;
        for (const Op& op : c.ops)
        {
            if (op.kind == Op::Alloc)
                got.push_back(pool.alloc(op.arg));
            else if (op.kind == Op::Free)
                pool.release(got.at(op.arg));
            else
                pool.release(pool.base() + op.arg);
        }
        // The loop below indexes `results` by allocation number, so a case that lists the wrong
        // number of results must stop here.
        ASSERT_EQ(got.size(), c.results.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            if (c.results[i] < 0)
                EXPECT_EQ(got[i], nullptr) << "allocation " << i;
            else
                EXPECT_EQ(got[i], pool.base() + c.results[i]) << "allocation " << i;
        }
        EXPECT_EQ(pool.headers(), c.headers);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.base()) % 32, 0u);
    }
    // A null pointer is just another unknown address.
    PoolMemory pool;
    pool.release(nullptr);
    EXPECT_EQ(pool.headers(), std::vector<uint32>{FREE | whole});
}

TEST(ScratchPool, FreeingInEveryOrderRestoresOneBlock)
{
    const size_t sizes[] = {3, 0, 100, 4096, 7};
    // next_permutation reaches all orders only when it starts from the ascending one; five blocks
    // give 5! = 120. The sizes include an empty payload and two that need rounding up.
    std::vector<int> order = {0, 1, 2, 3, 4};
    int permutations = 0;
    do
    {
        PoolMemory pool;
        void* p[5];
        for (int i = 0; i < 5; ++i)
            ASSERT_NE(p[i] = pool.alloc(sizes[i]), nullptr);
        for (int i : order)
            pool.release(p[i]);
        ASSERT_EQ(pool.headers(), std::vector<uint32>{FREE | (POOL - 4)}) << "permutation " << permutations;
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(permutations, 120);
}

namespace {

// The pool as a list of blocks, kept by the textbook rules, to compare against the headers.
struct ModelBlock
{
    // `offset` is that of the header; the payload begins 4 bytes later.
    uint32 offset, size;
    bool free;
};

struct Model
{
    // Sorted by offset and covering the pool without gaps, so neighbours in the vector are
    // neighbours in memory.
    std::vector<ModelBlock> blocks{{0, POOL - 4, true}};

    long alloc(size_t request)
    {
        // Tested on the full size_t before narrowing: a request of 1 << 40 would become 0 as a
        // uint32 and seem to fit.
        if (request > POOL - 4)
            return -1;
        // Rounds up to a multiple of 4: 5 becomes (5 + 3) & ~3 = 8, while 12 and 0 stay as they
        // are.
        uint32 size = (static_cast<uint32>(request) + 3) & ~3u;
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            ModelBlock& b = blocks[i];
            if (!b.free || b.size < size)
                continue;
            // A split needs room for a new header and a payload that is not empty. A request of 28
            // in a hole of 32 gives 32 < 32, so the hole is handed out whole; a request of 8 gives
            // 12 < 32 and leaves a free block of 20.
            if (size + 4 < b.size)
            {
                ModelBlock rest{b.offset + 4 + size, b.size - size - 4, true};
                b.size = size;
                blocks.insert(blocks.begin() + i + 1, rest);
            }
            // The insert may move the vector's storage, which would leave `b` dangling, so from
            // here the block is reached by index.
            blocks[i].free = false;
            return blocks[i].offset + 4;
        }
        return -1;
    }

    void release(uint32 payloadOffset)
    {
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            if (blocks[i].offset + 4 != payloadOffset)
                continue;
            blocks[i].free = true;
            // The following block is merged first, since erasing it leaves index i valid for the
            // merge with the preceding one, which then takes in the combined size.
            if (i + 1 < blocks.size() && blocks[i + 1].free)
            {
                blocks[i].size += 4 + blocks[i + 1].size;
                blocks.erase(blocks.begin() + i + 1);
            }
            if (i > 0 && blocks[i - 1].free)
            {
                blocks[i - 1].size += 4 + blocks[i].size;
                blocks.erase(blocks.begin() + i);
            }
            return;
        }
    }

    std::vector<uint32> headers() const
    {
        std::vector<uint32> out;
        for (const ModelBlock& b : blocks)
            out.push_back((b.free ? FREE : 0) | b.size);
        return out;
    }
};

}

TEST(ScratchPool, RandomSequencesMatchTheReferenceModel)
{
    std::mt19937 rng(20240611);
    PoolMemory pool;
    Model model;
    struct Live
    {
        char* ptr;
        size_t size;
    };
    std::vector<Live> live;

    for (int step = 0; step < 6000; ++step)
    {
        bool doAlloc = live.empty() || rng() % 100 < 55;
        if (doAlloc)
        {
            size_t size;
            uint32 pick = rng() % 100;
            // Of the allocations about 70% are at most 2048 bytes, 25% at most 65536 and 4% below
            // 400000. The last 1% run from POOL - 8 to POOL + 7; those above POOL - 4 can never
            // fit, and the others fit only an empty pool.
            if (pick < 70)
                size = rng() % 2049;
            else if (pick < 95)
                size = rng() % 65537;
            else if (pick < 99)
                size = rng() % 400000;
            else
                size = POOL - 8 + rng() % 16; // around the whole-pool boundary
            char* p = static_cast<char*>(pool.alloc(size));
            long expected = model.alloc(size);
            // The model answers in payload offsets, so the pointer is turned into one, with -1
            // standing for null on both sides.
            ASSERT_EQ(p ? long(p - pool.base()) : -1L, expected) << "step " << step << " size " << size;
            if (p)
            {
                // Fill the payload: overlapping blocks would corrupt each other's headers or data.
                std::memset(p, static_cast<int>(step & 0xFF), size);
                live.push_back(Live{p, size});
            }
        }
        else
        {
            size_t i = rng() % live.size();
            pool.release(live[i].ptr);
            model.release(static_cast<uint32>(live[i].ptr - pool.base()));
            live.erase(live.begin() + i);
        }

        std::vector<uint32> h = pool.headers();
        ASSERT_EQ(h, model.headers()) << "step " << step;
        // Freeing merges at once with free neighbours, so two free blocks side by side would mean
        // a missed merge.
        for (size_t i = 1; i < h.size(); ++i)
            ASSERT_FALSE((h[i - 1] & FREE) && (h[i] & FREE)) << "adjacent free blocks at step " << step;
    }

    // Every live block is still marked in use and still large enough.
    for (const Live& l : live)
    {
        uint32 header;
        // The header sits in the 4 bytes before the payload. Its size may exceed the request,
        // through rounding or because the hole was too small to split.
        std::memcpy(&header, l.ptr - 4, 4);
        EXPECT_FALSE(header & FREE);
        EXPECT_GE(header & GLScratchPool::SIZE_MASK, l.size);
    }
    std::shuffle(live.begin(), live.end(), rng);
    for (const Live& l : live)
        pool.release(l.ptr);
    EXPECT_EQ(pool.headers(), std::vector<uint32>{FREE | (POOL - 4)});
}

TEST(GLBufferManager, ThresholdAndScratchWithoutARenderSystem)
{
    // No root: the vendor cannot be ATI, so the default threshold holds.
    std::unique_ptr<GLHardwareBufferManagerBase> mgr(new GLHardwareBufferManagerBase(nullptr));
    EXPECT_EQ(mgr->getGLMapBufferThreshold(), 32768u);
    mgr->setGLMapBufferThreshold(100);
    EXPECT_EQ(mgr->getGLMapBufferThreshold(), 100u);

    // Ten bytes round up to 12, and with the 4-byte header the next payload starts 16 bytes
    // further on. The freed 12-byte block then fits the later request for 12 exactly.
    void* a = mgr->allocateScratch(10);
    void* b = mgr->allocateScratch(10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 4, 0u);
    mgr->deallocateScratch(a);
    EXPECT_EQ(mgr->allocateScratch(12), a) << "the freed block is the first fit again";
    // 0x100000 is the pool's full size, 4 bytes more than the largest payload.
    EXPECT_EQ(mgr->allocateScratch(0x100000), nullptr);
}

TEST(GLBufferManager, UsageAndElementTypeMappings)
{
    // The range takes in values without a mapping of their own; these fall back to dynamic draw.
    for (unsigned int usage = 0; usage <= 20; ++usage)
    {
        GLenum expected = GL_DYNAMIC_DRAW_ARB;
        if (usage == 1 || usage == 5)
            expected = GL_STATIC_DRAW_ARB;
        else if (usage == 14)
            expected = GL_STREAM_DRAW_ARB;
        EXPECT_EQ(GLHardwareBufferManagerBase::getGLUsage(usage), expected) << "usage " << usage;
    }
    EXPECT_EQ(GLHardwareBufferManagerBase::getGLUsage(HardwareBuffer::HBU_STATIC_WRITE_ONLY), 0x88E4u);
    EXPECT_EQ(GLHardwareBufferManagerBase::getGLUsage(HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE), 0x88E0u);

    // Indexed by the numeric element type. The last two entries and the out-of-range 1000 expect
    // 0, the answer for a type without a GL equivalent.
    const GLenum types[] = {GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_SHORT, GL_SHORT,
                            GL_SHORT, GL_SHORT, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 0, 0};
    for (unsigned int t = 0; t < sizeof(types) / sizeof(types[0]); ++t)
        EXPECT_EQ(GLHardwareBufferManagerBase::getGLType(t), types[t]) << "type " << t;
    EXPECT_EQ(GLHardwareBufferManagerBase::getGLType(1000), 0u);
}
