/*
 * Manages the text behind a token, which is either a view of characters owned elsewhere, with
 * allocated at 0, or a heap buffer of allocated bytes. Append keeps a view as long as it can and
 * copies only when the pieces do not adjoin. Numbers also pass through tokens as text, by SetValue
 * and GetValue.
 */
#include "programs/glsl/VeskGLSLPreprocessorText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Vesk {

using namespace GLSLPreprocessorText;

// ---- Token ------------------------------------------------------------------------

void Token::Reserve(size_t len)
{
    // Powers of two from 64, so that appending token by token stays linear.
    size_t capacity = 64;
    while (capacity < len)
        capacity *= 2;
    if (capacity == allocated)
        return;
    // text must be null or an owned buffer here, since realloc on a view is undefined. On failure
    // the old buffer stays in place.
    void* buffer = std::realloc(const_cast<char*>(text), capacity);
    if (!buffer)
        throw std::bad_alloc();
    text = static_cast<const char*>(buffer);
    allocated = capacity;
}

// The first piece is only borrowed, so t must outlive the token or be made its own, as SetValue
// does.
void Token::Append(const char* t, size_t len)
{
    if (len == 0)
        return;
    if (!text)
    {
        text = t;
        length = len;
        return;
    }
    if (allocated)
    {
        Reserve(length + len);
        std::memcpy(const_cast<char*>(text) + length, t, len);
        length += len;
        return;
    }
    if (text + length == t)
    {
        // Adjacent source text: the view only grows.
        length += len;
        return;
    }
    const char* old = text;
    size_t oldLength = length;
    // Cleared so that Reserve allocates afresh instead of reallocating characters the token does
    // not own.
    text = 0;
    Reserve(oldLength + len);
    std::memcpy(const_cast<char*>(text), old, oldLength);
    std::memcpy(const_cast<char*>(text) + oldLength, t, len);
    length = oldLength + len;
}

// A count of 20 is appended as 8, 8 and 4.
void Token::AppendNL(int count)
{
    while (count > 0)
    {
        int n = count < kNewlinesLength ? count : kNewlinesLength;
        Append(kNewlines, n);
        count -= n;
    }
}

bool Token::GetValue(long& value) const
{
    const char* p = text;
    const char* end = text + length;
    while (p < end && isSpace(*p))
        ++p;
    // A sign, as SetValue writes negative results: they are read back as operands.
    bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    uint32_t base = 10;
    if (p < end && *p == '0')
    {
        // "0x1F" reads as 31 and "010" as 8, while "09" fails because 9 is no octal digit.
        if (p + 1 < end && p[1] == 'x')
        {
            base = 16;
            p += 2;
        }
        else
            base = 8;
    }
    // Unsigned arithmetic: a long literal wraps to 32 bits instead of overflowing.
    uint32_t v = 0;
    for (; p < end; ++p)
    {
        char c = *p;
        if (isSpace(c))
        {
            for (; p < end; ++p)
                if (!isSpace(*p))
                    return false;
            break;
        }
        if (c < '0')
            return false;
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        uint32_t digit = c <= '9' ? uint32_t(c - '0') : uint32_t(c - 'A') + 10;
        if (digit >= base)
            return false;
        v = v * base + digit;
    }
    // 4294967295 comes back as -1.
    value = long(int32_t(negative ? 0u - v : v));
    return true;
}

void Token::SetValue(long value)
{
    char buffer[24];
    int n = std::snprintf(buffer, sizeof buffer, "%ld", value);
    Token number(TK_NUMBER);
    number.Append(buffer, size_t(n));
    // buffer dies with this call, so the digits must be copied before the token is moved out.
    number.Own();
    *this = std::move(number);
}

// The caller takes over the buffer and has to free it with std::free, as it comes from realloc.
// The token is left empty.
char* Token::Release()
{
    Own();
    char* p = const_cast<char*>(text);
    allocated = 0;
    text = 0;
    length = 0;
    return p;
}

}
