// Prints a GLSL file the way the render system hands it to the driver: preprocessed with
// the given defines, comments and inactive branches gone, line numbers kept.
//
//   vesk-glslpp FILE [-DNAME[=VALUE]...]
//
// -DNAME defines NAME as 1, -DNAME=VALUE as VALUE (as the "preprocessor_defines"
// parameter does). Errors go to stderr as "FILE: line N: message"; the exit status is
// 0 on success, 1 when preprocessing failed, 2 for a bad command line or unreadable file.

#include "programs/glsl/VeskGLSLPreprocessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

void printError(void* data, int line, const char* error, const char* token, size_t tokenLength)
{
    const char* file = static_cast<const char*>(data);
    if (token)
        std::fprintf(stderr, "%s: line %d: %s: `%.*s'\n", file, line, error, int(tokenLength), token);
    else
        std::fprintf(stderr, "%s: line %d: %s\n", file, line, error);
}

bool readFile(const char* path, std::string& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int usage()
{
    std::fputs("usage: vesk-glslpp FILE [-DNAME[=VALUE]...]\n", stderr);
    return 2;
}

}

int main(int argc, char** argv)
{
    const char* file = 0;
    std::vector<const char*> defines;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "-D", 2) == 0)
        {
            if (argv[i][2] == '\0' || argv[i][2] == '=')
                return usage();
            defines.push_back(argv[i] + 2);
        }
        else if (argv[i][0] == '-' || file)
            return usage();
        else
            file = argv[i];
    }
    if (!file)
        return usage();

    std::string text;
    if (!readFile(file, text))
    {
        std::fprintf(stderr, "vesk-glslpp: cannot read %s\n", file);
        return 2;
    }

    Vesk::CPreprocessor::ErrorHandler = printError;
    Vesk::CPreprocessor cpp;
    cpp.errorData = const_cast<char*>(file);
    // The command line outlives the preprocessor, so names and values can be referenced.
    for (const char* d : defines)
    {
        if (const char* eq = std::strchr(d, '='))
            cpp.Define(d, size_t(eq - d), eq + 1, std::strlen(eq + 1));
        else
            cpp.Define(d, std::strlen(d), 1);
    }

    Vesk::CPreprocessor::Token out = cpp.Parse(Vesk::CPreprocessor::Token(Vesk::CPreprocessor::Token::TK_TEXT,
                                                                          text.data(), text.size()));
    if (out.kind == Vesk::CPreprocessor::Token::TK_ERROR)
        return 1;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (out.length && std::fwrite(out.text, 1, out.length, stdout) != out.length)
        return 2;
    return std::fflush(stdout) == 0 ? 0 : 2;
}
