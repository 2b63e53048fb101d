// The nvparse kit's two parsers on arbitrary text. Beyond not crashing, the kit
// must keep its promises: a script with errors makes no GL call, one without
// makes some, every message carries its line, and nvparse() reports exactly what
// parse() does.
//
// A first byte of 1 or 2 puts a register-combiner or texture-shader header in
// front of the rest, so that mutations spend their time past the header.

#include "programs/nvparse/kit/VeskNvparse.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

size_t gCalls;
float gSink;

void GLAPIENTRY f1(GLenum, const GLfloat* v) { ++gCalls; gSink += v[0] + v[1] + v[2] + v[3]; }
void GLAPIENTRY i1(GLenum, GLint) { ++gCalls; }
void GLAPIENTRY input(GLenum, GLenum, GLenum, GLenum, GLenum, GLenum) { ++gCalls; }
void GLAPIENTRY output(GLenum, GLenum, GLenum, GLenum, GLenum, GLenum, GLenum, GLboolean, GLboolean, GLboolean)
{
    ++gCalls;
}
void GLAPIENTRY finalInput(GLenum, GLenum, GLenum, GLenum) { ++gCalls; }
void GLAPIENTRY stageF(GLenum, GLenum, const GLfloat* v) { ++gCalls; gSink += v[0] + v[1] + v[2] + v[3]; }
void GLAPIENTRY active(GLenum) { ++gCalls; }
void GLAPIENTRY envi(GLenum, GLenum, GLint) { ++gCalls; }
void GLAPIENTRY enviv(GLenum, GLenum, const GLint* v) { ++gCalls; gSink += float(v[0] + v[1] + v[2] + v[3]); }
void GLAPIENTRY envf(GLenum, GLenum, GLfloat v) { ++gCalls; gSink += v; }
void GLAPIENTRY envfv(GLenum, GLenum, const GLfloat* v) { ++gCalls; gSink += v[0] + v[1] + v[2] + v[3]; }

// Not counted: a query is no state, and the kit asks before it knows whether the script fits.
void GLAPIENTRY integers(GLenum, GLint* v) { *v = 8; }

const Vesk::Nvparse::CallTable counting = {f1, i1, input, output, finalInput, stageF,
                                           active, envi, enviv, envf, envfv, integers, true};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    if (size > 0 && (data[0] == 1 || data[0] == 2))
    {
        text = data[0] == 1 ? "!!RC1.0\n" : "!!TS1.0\n";
        text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    }
    else
        text.assign(reinterpret_cast<const char*>(data), size);

    gCalls = 0;
    std::vector<std::string> errors = Vesk::Nvparse::parse(text, counting);
    check(errors.empty() == (gCalls > 0));
    check(errors.size() <= 32);
    for (const std::string& e : errors)
        check(e.compare(0, 5, "line ") == 0 && e.size() > 5 && e[5] >= '1' && e[5] <= '9');

    Vesk::Nvparse::callOverrides() = counting;
    size_t before = gCalls;
    nvparse(text);
    check(gCalls - before == before);
    const char* const* reported = nvparse_get_errors();
    for (const std::string& e : errors)
        check(*reported && e == *reported++);
    check(*reported == nullptr);
    return 0;
}
