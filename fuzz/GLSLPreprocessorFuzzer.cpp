// Fuzzes the GLSL preprocessor with defines. The input is "DEFINES\0SOURCE" (or just a
// source when there is no zero byte); DEFINES is a list like the "preprocessor_defines"
// parameter: NAME or NAME=VALUE separated by ';' or ','.
//
// Beyond the sanitizers it checks what must hold for every input: the output either lies
// inside the input or is a buffer of its own; both forms of Parse agree; a second run
// gives the same; and when nothing can carry line feeds of its own (no quotes, no CR,
// define values without line feeds) the output has exactly as many lines as the source.

#include "programs/glsl/VeskGLSLPreprocessor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using Vesk::CPreprocessor;

namespace {

// Touches every byte handed to the error callback, so the sanitizer sees a bad view.
volatile unsigned errorSink;
void checkError(void*, int line, const char* error, const char* token, size_t tokenLength)
{
    unsigned sum = unsigned(line) + unsigned(std::strlen(error));
    for (size_t i = 0; token && i < tokenLength; ++i)
        sum += static_cast<unsigned char>(token[i]);
    errorSink = sum;
}

size_t countLF(const char* p, size_t n)
{
    size_t c = 0;
    for (size_t i = 0; i < n; ++i)
        c += p[i] == '\n';
    return c;
}

void define(CPreprocessor& cpp, const std::string& defines)
{
    size_t i = 0;
    while (i < defines.size())
    {
        size_t end = defines.find_first_of(";,", i);
        if (end == std::string::npos)
            end = defines.size();
        size_t eq = defines.find('=', i);
        if (eq < end)
            cpp.Define(defines.data() + i, eq - i, defines.data() + eq + 1, end - eq - 1);
        else if (end > i)
            cpp.Define(defines.data() + i, end - i, 1);
        i = end + 1;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPreprocessor::ErrorHandler = checkError;
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
    std::string defines = zero ? std::string(bytes, zero) : std::string();
    // The source in a buffer of its own size, so reading past it is caught.
    std::string source = zero ? std::string(zero + 1, bytes + size) : std::string(bytes, size);
    char* text = static_cast<char*>(std::malloc(source.size() ? source.size() : 1));
    std::memcpy(text, source.data(), source.size());

    CPreprocessor first;
    define(first, defines);
    size_t outLength = 0;
    const char* out = first.Parse(text, source.size(), outLength);
    bool owned = out && !(out >= text && out < text + source.size());

    CPreprocessor second;
    define(second, defines);
    CPreprocessor::Token token = second.Parse(CPreprocessor::Token(CPreprocessor::Token::TK_TEXT, text, source.size()));
    if (token.kind == CPreprocessor::Token::TK_ERROR)
    {
        if (out)
            std::abort();
    }
    else
    {
        if (token.length != outLength || (outLength && std::memcmp(token.text, out, outLength) != 0))
            std::abort();
        bool plain = source.find_first_of("\"'\r") == std::string::npos && defines.find_first_of("\n\r") == std::string::npos;
        if (plain && countLF(token.text, token.length) != countLF(text, source.size()))
            std::abort();
    }

    if (owned)
        std::free(const_cast<char*>(out));
    std::free(text);
    return 0;
}
