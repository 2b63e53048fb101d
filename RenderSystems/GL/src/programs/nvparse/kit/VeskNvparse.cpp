/*
 * Runs one script of register-combiner or texture-shader text as GL calls made through a table of
 * function pointers, and gathers the error messages. The global nvparse() builds that table,
 * parses, then stores the messages for nvparse_get_errors(). The store is one static object
 * without a lock, so calls must not overlap, and errors must be read before the next script is
 * parsed.
 */
#include "programs/nvparse/kit/VeskNvparse.h"

#include "programs/nvparse/kit/VeskNvparseLexer.h"

#include <cstring>
#include <utility>

namespace Vesk {
namespace Nvparse {

namespace {

std::vector<std::string> parseText(const char* text, size_t length, const CallTable& calls)
{
    ErrorList errors;
    // What the lexer finds wrong counts only in a script of a type we read.
    ErrorList lexical;
    TokenStream in(tokenize(text, length, lexical));
    const Token& header = in.peek();
    if (header.kind != TokenKind::Header)
    {
        errors.add(header.line, "a script begins with its type, \"!!RC1.0\" or \"!!TS1.0\", found " +
                                    describe(header));
        return errors.take();
    }
    if (header.text != "RC1.0" && header.text != "TS1.0")
    {
        errors.add(header.line, "unsupported script type \"!!" + header.text + "\"");
        return errors.take();
    }
    // The list is still empty here, because both failures above return, so the assignment loses
    // nothing. Lexical errors do not stop the parser; its messages join them.
    errors = lexical;
    in.next();
    if (header.text == "RC1.0")
        parseRegisterCombiners(in, errors, calls);
    else
        parseTextureShader(in, errors, calls);
    return errors.take();
}

}

std::vector<std::string> parse(const char* text, const CallTable& calls)
{
    if (!text)
    {
        ErrorList errors;
        errors.add(1, "no script given");
        return errors.take();
    }
    return parseText(text, std::strlen(text), calls);
}

std::vector<std::string> parse(const std::string& text, const CallTable& calls)
{
    // Passing the size keeps text after an embedded null character, where strlen would stop.
    return parseText(text.c_str(), text.size(), calls);
}

CallTable& callOverrides()
{
    // Starts with null pointers and a false flag, so nothing is overridden until a caller writes
    // through the returned reference.
    static CallTable overrides = {};
    return overrides;
}

namespace {

template <typename F>
F pick(F override, F gl)
{
    return override ? override : gl;
}

}

// Read at every call: a new bring-up, or a test repointing the loader's globals,
// is seen at once.
CallTable currentCalls()
{
    const CallTable& o = callOverrides();
    CallTable t;
    t.combinerParameterfvNV = pick(o.combinerParameterfvNV, __glewCombinerParameterfvNV);
    t.combinerParameteriNV = pick(o.combinerParameteriNV, __glewCombinerParameteriNV);
    t.combinerInputNV = pick(o.combinerInputNV, __glewCombinerInputNV);
    t.combinerOutputNV = pick(o.combinerOutputNV, __glewCombinerOutputNV);
    t.finalCombinerInputNV = pick(o.finalCombinerInputNV, __glewFinalCombinerInputNV);
    t.combinerStageParameterfvNV = pick(o.combinerStageParameterfvNV, __glewCombinerStageParameterfvNV);
    t.activeTextureARB = pick(o.activeTextureARB, __glewActiveTextureARB);
    t.texEnvi = pick(o.texEnvi, &glTexEnvi);
    t.texEnviv = pick(o.texEnviv, &glTexEnviv);
    t.texEnvf = pick(o.texEnvf, &glTexEnvf);
    t.texEnvfv = pick(o.texEnvfv, &glTexEnvfv);
    t.getIntegerv = pick(o.getIntegerv, &glGetIntegerv);
    // An override can switch this on but not off: false falls back to what GLEW detected.
    t.textureShader2 = o.textureShader2 || GLEW_NV_texture_shader2;
    return t;
}

}
}

namespace {

/// The messages of the latest call, kept until the next one replaces them.
struct LastErrors
{
    std::vector<std::string> texts;
    // Holds the terminator from the start, so reading errors before any nvparse() call finds an
    // empty list.
    std::vector<const char*> list{nullptr};
};

LastErrors& lastErrors()
{
    static LastErrors errors;
    return errors;
}

void keepErrors(std::vector<std::string> texts)
{
    LastErrors& last = lastErrors();
    last.texts = std::move(texts);
    last.list.clear();
    // Pointers are taken only after the strings reach their final place, as moving a short string
    // can change its c_str(). Two messages give three entries, the last null.
    for (const std::string& t : last.texts)
        last.list.push_back(t.c_str());
    last.list.push_back(nullptr);
}

}

void nvparse(const char* text, int)
{
    keepErrors(Vesk::Nvparse::parse(text, Vesk::Nvparse::currentCalls()));
}

void nvparse(const std::string& text, int)
{
    keepErrors(Vesk::Nvparse::parse(text, Vesk::Nvparse::currentCalls()));
}

const char* const* nvparse_get_errors()
{
    return lastErrors().list.data();
}
