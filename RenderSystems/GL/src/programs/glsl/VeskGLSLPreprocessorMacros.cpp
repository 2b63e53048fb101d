#include "programs/glsl/VeskGLSLPreprocessorText.h"

#include <cstdio>
#include <memory>

namespace Vesk {

using namespace GLSLPreprocessorText;

namespace {

const size_t kMaxArguments = 16;

}

// ---- Macro ------------------------------------------------------------------------

CPreprocessor::Macro::~Macro()
{
    // Iteratively: a list of many thousand macros must not recurse that deep.
    Macro* m = next;
    next = 0;
    while (m)
    {
        Macro* after = m->next;
        m->next = 0;
        delete m;
        m = after;
    }
}

Token CPreprocessor::Macro::Expand(int numArgs, const Token* arguments, CPreprocessor& caller)
{
    // The parameters become text macros in front of the caller's list, for the length
    // of this expansion; they borrow the arguments' text.
    struct Parameters
    {
        std::unique_ptr<Macro[]> macros;
        int count;
        // The macros are linked into a list they do not own.
        ~Parameters()
        {
            for (int i = 0; i < count; ++i)
                macros[i].next = 0;
        }
    } p{std::unique_ptr<Macro[]>(argCount > 0 ? new Macro[argCount] : 0), argCount};
    Macro* params = p.macros.get();
    for (int i = 0; i < argCount; ++i)
    {
        params[i].name = Token(Token::TK_KEYWORD, args[i].text, args[i].length);
        if (i < numArgs)
            params[i].value = Token(Token::TK_TEXT, arguments[i].text, arguments[i].length);
        params[i].parameter = true;
        params[i].next = i + 1 < argCount ? &params[i + 1] : caller.GlobalMacros();
    }

    CPreprocessor cpp(value, 1, caller);
    cpp.macroList = argCount > 0 ? &params[0] : caller.GlobalMacros();

    struct Marked
    {
        bool& flag;
        explicit Marked(bool& f) : flag(f) { flag = true; }
        ~Marked() { flag = false; }
    } marked(expanding);
    return cpp.ParseText(value, 1);
}

// ---- macro expansion ----------------------------------------------------------------

CPreprocessor::Macro* CPreprocessor::FindMacro(const Token& name) const
{
    for (Macro* m = macroList; m; m = m->next)
        if (m->name.length == name.length && name.length && m->name.text[0] == name.text[0] &&
            std::memcmp(m->name.text, name.text, name.length) == 0)
            return m;
    return 0;
}

Token CPreprocessor::ExpandMacro(const Token& name)
{
    Macro* m = FindMacro(name);
    if (!m || m->expanding)
        return name;

    if (m->parameter)
        return Token(Token::TK_TEXT, m->value.text, m->value.length);
    if (nesting >= MAX_NESTING)
        return ErrorToken(line, "Macro expansion nested too deeply", &name);
    NestingGuard guard(nesting);

    int oldLine = line;
    std::vector<Token> arguments;
    if (m->argCount > 0)
    {
        // `defined` reads its argument unexpanded.
        ++argumentDepth;
        Token t = GetArguments(arguments, m->expandFunction == 0);
        --argumentDepth;
        if (t.kind == Token::TK_ERROR)
            return t;
        // A function-like macro's name without an argument list is an ordinary name
        // ("uniform sampler2D texture;" next to "#define texture(s, c) ..."); only the
        // built-in `defined` insists, so that "defined X" is reported.
        if (t.kind != Token::TK_PUNCTUATION && !m->expandFunction)
            return name;
    }

    if (int(arguments.size()) > m->argCount)
    {
        // The message is cut at 59 characters, however long the name.
        char message[160];
        std::snprintf(message, sizeof message, "Macro `%.*s' passed %d arguments, but takes just %d",
                      int(m->name.length < 100 ? m->name.length : 100), m->name.text, int(arguments.size()),
                      m->argCount);
        message[59] = '\0';
        Error(oldLine, message);
        return Token(Token::TK_ERROR);
    }

    Token result = m->expandFunction ? m->expandFunction(this, int(arguments.size()), arguments.data())
                                     : m->Expand(int(arguments.size()), arguments.data(), *this);
    if (result.kind == Token::TK_ERROR)
        return result;
    // A call spread over several lines keeps them; inside another call's arguments the
    // outer call accounts for them.
    if (argumentDepth == 0)
        result.AppendNL(line - oldLine);

    size_t cost = result.length + 1;
    if (budget->bytesLeft < cost)
    {
        budget->bytesLeft = 0;
        return ErrorToken(oldLine, "Macro expansion output too large", &name);
    }
    budget->bytesLeft -= cost;
    return result;
}

Token CPreprocessor::GetArguments(std::vector<Token>& args, bool expand)
{
    // Look ahead without expanding; without '(' nothing is consumed, not even the blanks
    // and comments before what stands there (they still part the name from it).
    const char* markSource = source;
    int markLine = line;
    bool markAtLineStart = atLineStart;
    Token t;
    do
        t = GetToken(false);
    while (t.kind == Token::TK_WHITESPACE || t.kind == Token::TK_COMMENT || t.kind == Token::TK_LINECOMMENT);
    if (!t.IsPunct('('))
    {
        source = markSource;
        line = markLine;
        atLineStart = markAtLineStart;
        return Token(Token::TK_TEXT);
    }

    for (;;)
    {
        Token arg(Token::TK_TEXT);
        Token end = GetArgument(arg, expand);
        if (end.kind == Token::TK_EOS)
            return ErrorToken(line, "Unfinished list of arguments");
        if (end.kind == Token::TK_ERROR)
            return end;
        args.push_back(std::move(arg));
        if (end.IsPunct(')'))
            return end;
        if (args.size() >= kMaxArguments)
            return ErrorToken(line, "Too many arguments to macro");
    }
}

Token CPreprocessor::GetArgument(Token& arg, bool expand)
{
    Token t;
    do
        t = GetToken(expand);
    while (t.kind == Token::TK_WHITESPACE || t.kind == Token::TK_NEWLINE || t.kind == Token::TK_COMMENT ||
           t.kind == Token::TK_LINECOMMENT || t.kind == Token::TK_LINECONT);

    if (t.IsPunct(',') || t.IsPunct(')'))
        return t;
    if (t.kind == Token::TK_ERROR)
        return t;
    if (!expand)
    {
        if (t.kind == Token::TK_EOS)
            return t;
        if (t.kind != Token::TK_KEYWORD)
            return ErrorToken(line, "Unexpected token", &t);
    }

    // Parentheses nest: "F(max(a, b))" has one argument. A line end or comment between
    // tokens is a blank (so tokens on both sides stay apart); a continuation is nothing.
    int depth = 0;
    size_t trimmedLength = 0;
    bool blank = false;
    bool first = true;
    for (;;)
    {
        if (t.kind == Token::TK_EOS)
            return ErrorToken(line, "Unfinished list of arguments");
        if (t.kind == Token::TK_ERROR)
            return t;
        if (depth == 0 && (t.IsPunct(',') || t.IsPunct(')')))
            break;
        if (t.kind == Token::TK_NEWLINE || t.kind == Token::TK_COMMENT || t.kind == Token::TK_LINECOMMENT)
            blank = true;
        else if (t.kind == Token::TK_WHITESPACE)
        {
            blank = false;
            arg.Append(std::move(t));
        }
        else if (t.kind != Token::TK_LINECONT)
        {
            if (!expand && !first)
            {
                arg.length = trimmedLength;
                return ErrorToken(line, "Unexpected token", &arg);
            }
            if (t.IsPunct('('))
                ++depth;
            else if (t.IsPunct(')'))
                --depth;
            if (blank)
                arg.Append(" ", 1);
            blank = false;
            arg.Append(std::move(t));
            trimmedLength = arg.length;
        }
        first = false;
        t = GetToken(expand);
    }
    arg.length = trimmedLength;
    if (trimmedLength == 0 && !arg.allocated)
        arg.text = 0;
    return t;
}

Token CPreprocessor::ExpandDefined(CPreprocessor* parent, int numArgs, Token* args)
{
    if (numArgs != 1)
        return parent->ErrorToken(parent->line, "The defined() function takes exactly one argument");
    Token result;
    result.SetValue(parent->IsDefined(args[0]) ? 1 : 0);
    return result;
}

}
