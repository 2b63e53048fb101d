#ifndef VESK_GL_COMPILER_HINTS_H
#define VESK_GL_COMPILER_HINTS_H

// The one home of compiler-specific spellings. Everything else in the plug-in names
// these, never __attribute__ or __builtin directly, and says in its own comments why a
// path is rare or hot in terms of GL, not of the compiler.

#include "VeskPrerequisites.h"

#include <cstring>

#if defined(__GNUC__)
/// A path most calls never take (a first bind, a shared parameter set, an error):
/// kept out of line so that the path every draw takes stays short.
#   define VESK_GL_RARE __attribute__((noinline, cold))
/// Kept out of line although small: its callers are on the per-draw path.
#   define VESK_GL_NOINLINE __attribute__((noinline))
#   define VESK_GL_HAS_VECTORS 1
#elif defined(_MSC_VER)
#   define VESK_GL_RARE __declspec(noinline)
#   define VESK_GL_NOINLINE __declspec(noinline)
#   define VESK_GL_HAS_VECTORS 0
#else
#   define VESK_GL_RARE
#   define VESK_GL_NOINLINE
#   define VESK_GL_HAS_VECTORS 0
#endif

namespace Vesk {

#if VESK_GL_HAS_VECTORS
/// Four floats in one register: a column of a GL matrix.
typedef float GLFloat4 __attribute__((vector_size(16)));
/// Sixteen bytes at any alignment, for comparing matrices as raw bits.
typedef long long GLBits128 __attribute__((vector_size(16), aligned(1), may_alias));
#endif

/// How many bits of a mask are set.
inline unsigned bitCount(uint64 bits)
{
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_popcountll(bits));
#else
    unsigned n = 0;
    for (; bits; bits &= bits - 1)
        ++n;
    return n;
#endif
}

/// The index of the lowest set bit of a mask that is not zero.
inline unsigned lowestBit(uint64 bits)
{
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    unsigned n = 0;
    for (; !(bits & 1); bits >>= 1)
        ++n;
    return n;
#endif
}

/// Whether two 4x4 float matrices hold the same bits (no call, no branch per element).
inline bool sameMatrixBits(const float* a, const float* b)
{
#if VESK_GL_HAS_VECTORS
    const GLBits128* x = reinterpret_cast<const GLBits128*>(a);
    const GLBits128* y = reinterpret_cast<const GLBits128*>(b);
    const GLBits128 d = (x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3]);
    return (d[0] | d[1]) == 0;
#else
    return std::memcmp(a, b, 16 * sizeof(float)) == 0;
#endif
}

}

#endif
