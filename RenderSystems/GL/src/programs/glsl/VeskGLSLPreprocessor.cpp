#include "programs/glsl/VeskGLSLPreprocessor.h"

#include "VeskLogManager.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace Vesk {

namespace {

// Character classes of the C locale, on bytes (the C library's take int and misbehave
// on negative chars).
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isXDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isIdent(char c) { return isAlpha(c) || isDigit(c) || c == '_'; }

// Runs of line feeds are views of this, so short runs need no buffer.
const char kNewlines[] = "\n\n\n\n\n\n\n\n";
const int kNewlinesLength = 8;

const size_t kMaxArguments = 16;

inline bool inside(const char* p, const char* begin, const char* end) { return p >= begin && p < end; }

typedef CPreprocessor::Token Token;

/// Counts one level of nesting for as long as it lives.
struct NestingGuard
{
    int& depth;
    explicit NestingGuard(int& d) : depth(d) { ++depth; }
    ~NestingGuard() { --depth; }
};

}

// ---- Token ------------------------------------------------------------------------

Token::Token(const Token& other) : kind(other.kind), allocated(0), text(other.text), length(other.length)
{
    if (other.allocated)
        Own();
}

Token::Token(Token&& other) noexcept
    : kind(other.kind), allocated(other.allocated), text(other.text), length(other.length)
{
    other.allocated = 0;
    other.text = 0;
    other.length = 0;
}

Token& Token::operator=(const Token& other)
{
    if (this != &other)
    {
        Token copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Token& Token::operator=(Token&& other) noexcept
{
    if (this != &other)
    {
        if (allocated)
            std::free(const_cast<char*>(text));
        kind = other.kind;
        allocated = other.allocated;
        text = other.text;
        length = other.length;
        other.allocated = 0;
        other.text = 0;
        other.length = 0;
    }
    return *this;
}

Token::~Token()
{
    if (allocated)
        std::free(const_cast<char*>(text));
}

void Token::Reserve(size_t len)
{
    // Powers of two from 64, so that appending token by token stays linear.
    size_t capacity = 64;
    while (capacity < len)
        capacity *= 2;
    if (capacity == allocated)
        return;
    void* buffer = std::realloc(const_cast<char*>(text), capacity);
    if (!buffer)
        throw std::bad_alloc();
    text = static_cast<const char*>(buffer);
    allocated = capacity;
}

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
    text = 0;
    Reserve(oldLength + len);
    std::memcpy(const_cast<char*>(text), old, oldLength);
    std::memcpy(const_cast<char*>(text) + oldLength, t, len);
    length = oldLength + len;
}

void Token::Append(const Token& other)
{
    if (!text && other.allocated)
    {
        // A copy, never a view: the other token may free its buffer before this one dies.
        Append(other.text, other.length);
        Own();
        return;
    }
    Append(other.text, other.length);
}

void Token::Append(Token&& other)
{
    if (!text && other.allocated)
    {
        text = other.text;
        length = other.length;
        allocated = other.allocated;
        other.text = 0;
        other.length = 0;
        other.allocated = 0;
        return;
    }
    Append(static_cast<const Token&>(other));
}

void Token::AppendNL(int count)
{
    while (count > 0)
    {
        int n = count < kNewlinesLength ? count : kNewlinesLength;
        Append(kNewlines, n);
        count -= n;
    }
}

int Token::CountNL() const
{
    if (kind == TK_EOS || kind == TK_ERROR || !text)
        return 0;
    int n = 0;
    for (const char* p = text, *end = text + length; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
        ++n;
    return n;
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
    value = long(int32_t(negative ? 0u - v : v));
    return true;
}

void Token::SetValue(long value)
{
    char buffer[24];
    int n = std::snprintf(buffer, sizeof buffer, "%ld", value);
    Token number(TK_NUMBER);
    number.Append(buffer, size_t(n));
    number.Own();
    *this = std::move(number);
}

void Token::Own()
{
    if (allocated || !text)
        return;
    const char* old = text;
    text = 0;
    Reserve(length);
    std::memcpy(const_cast<char*>(text), old, length);
}

char* Token::Release()
{
    Own();
    char* p = const_cast<char*>(text);
    allocated = 0;
    text = 0;
    length = 0;
    return p;
}

bool Token::Is(const char* s, size_t len) const
{
    return length == len && (len == 0 || std::memcmp(text, s, len) == 0);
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

// ---- CPreprocessor -----------------------------------------------------------------

CPreprocessor::ErrorHandlerFunc CPreprocessor::ErrorHandler = CPreprocessor::DefaultError;

CPreprocessor::CPreprocessor()
    : source(0), sourceEnd(0), line(1), atLineStart(true), enableOutput(1), macroList(0), errorData(0),
      elseSeen(0), branchTaken(0), directives(true), ownsMacros(true), outerMacros(0), nesting(0),
      argumentDepth(0),
      budget(&ownBudget)
{
    ownBudget.bytesLeft = MAX_EXPANSION_BYTES;
}

CPreprocessor::CPreprocessor(const Token& text, int lineNumber)
    : source(text.text), sourceEnd(text.text + text.length), line(lineNumber), atLineStart(true), enableOutput(1),
      macroList(0), errorData(0), elseSeen(0), branchTaken(0), directives(true), ownsMacros(true), outerMacros(0),
      nesting(0), argumentDepth(0), budget(&ownBudget)
{
    ownBudget.bytesLeft = MAX_EXPANSION_BYTES;
}

CPreprocessor::CPreprocessor(const Token& text, int lineNumber, CPreprocessor& parent)
    : source(text.text), sourceEnd(text.text + text.length), line(lineNumber), atLineStart(false), enableOutput(1),
      macroList(parent.macroList), errorData(parent.errorData), elseSeen(0), branchTaken(0), directives(false),
      ownsMacros(false), outerMacros(parent.GlobalMacros()), nesting(parent.nesting), argumentDepth(0),
      budget(parent.budget)
{
    ownBudget.bytesLeft = 0;
}

CPreprocessor::~CPreprocessor()
{
    if (ownsMacros)
        delete macroList;
}

void CPreprocessor::Define(const char* macroName, size_t macroNameLength, const char* macroValue,
                           size_t macroValueLength)
{
    Macro* m = new Macro(Token(Token::TK_KEYWORD, macroName, macroNameLength));
    m->value = Token(Token::TK_TEXT, macroValue, macroValueLength);
    m->next = macroList;
    macroList = m;
}

void CPreprocessor::Define(const char* macroName, size_t macroNameLength, long macroValue)
{
    Macro* m = new Macro(Token(Token::TK_KEYWORD, macroName, macroNameLength));
    m->value.SetValue(macroValue);
    m->next = macroList;
    macroList = m;
}

bool CPreprocessor::Undef(const char* macroName, size_t macroNameLength)
{
    for (Macro** link = &macroList; *link; link = &(*link)->next)
    {
        if ((*link)->name.Is(macroName, macroNameLength))
        {
            Macro* m = *link;
            *link = m->next;
            m->next = 0;
            delete m;
            return true;
        }
    }
    return false;
}

void CPreprocessor::DefaultError(void*, int errLine, const char* error, const char* token, size_t tokenLength)
{
    char buffer[1000];
    if (token)
        std::snprintf(buffer, sizeof buffer, "line %d: %s: `%.*s'\n", errLine, error, int(tokenLength), token);
    else
        std::snprintf(buffer, sizeof buffer, "line %d: %s\n", errLine, error);
    if (LogManager* log = LogManager::getSingletonPtr())
        log->logMessage(buffer);
    else
        std::fputs(buffer, stderr);
}

void CPreprocessor::Error(int errLine, const char* error, const Token* token)
{
    if (!ErrorHandler)
        return;
    if (token && token->text)
        ErrorHandler(errorData, errLine, error, token->text, token->length);
    else
        ErrorHandler(errorData, errLine, error, 0, 0);
}

Token CPreprocessor::ErrorToken(int errLine, const char* error, const Token* token)
{
    Error(errLine, error, token);
    return Token(Token::TK_ERROR);
}

CPreprocessor::Macro* CPreprocessor::FindMacro(const Token& name) const
{
    for (Macro* m = macroList; m; m = m->next)
        if (m->name.length == name.length && name.length && m->name.text[0] == name.text[0] &&
            std::memcmp(m->name.text, name.text, name.length) == 0)
            return m;
    return 0;
}

// ---- lexer --------------------------------------------------------------------------

Token CPreprocessor::GetToken(bool expand)
{
    if (source >= sourceEnd)
        return Token(Token::TK_EOS);

    const char* begin = source;
    char c = *source++;

    if (c == '\n' || (c == '\r' && source < sourceEnd && *source == '\n'))
    {
        if (c == '\r')
            ++source;
        ++line;
        atLineStart = true;
        return Token(Token::TK_NEWLINE, begin, size_t(source - begin));
    }

    if (isSpace(c))
    {
        // A lone CR is a blank; the run stops before any line end.
        while (source < sourceEnd && *source != '\r' && *source != '\n' && isSpace(*source))
            ++source;
        return Token(Token::TK_WHITESPACE, begin, size_t(source - begin));
    }

    if (isDigit(c))
    {
        atLineStart = false;
        if (c == '0' && source < sourceEnd && *source == 'x')
        {
            ++source;
            while (source < sourceEnd && isXDigit(*source))
                ++source;
        }
        else
            while (source < sourceEnd && isDigit(*source))
                ++source;
        return Token(Token::TK_NUMBER, begin, size_t(source - begin));
    }

    if (isAlpha(c) || c == '_')
    {
        atLineStart = false;
        while (source < sourceEnd && isIdent(*source))
            ++source;
        Token keyword(Token::TK_KEYWORD, begin, size_t(source - begin));
        return expand ? ExpandMacro(keyword) : keyword;
    }

    if (c == '"' || c == '\'')
    {
        atLineStart = false;
        while (source < sourceEnd)
        {
            char d = *source++;
            if (d == c)
                break;
            if (d == '\\' && source < sourceEnd)
                d = *source++;
            if (d == '\n')
                ++line;
        }
        return Token(Token::TK_STRING, begin, size_t(source - begin));
    }

    if (c == '#' && atLineStart && directives)
    {
        // The blanks after '#' stay on its line (a '#' alone is a null directive), and the
        // directive word is an identifier, so that "#if(X)" is an #if.
        atLineStart = false;
        while (source < sourceEnd && isSpace(*source) && *source != '\n' && *source != '\r')
            ++source;
        while (source < sourceEnd && isIdent(*source))
            ++source;
        return Token(Token::TK_DIRECTIVE, begin, size_t(source - begin));
    }

    if (c == '/' && source < sourceEnd)
    {
        if (*source == '/')
        {
            atLineStart = false;
            while (source < sourceEnd && *source != '\r' && *source != '\n')
                ++source;
            return Token(Token::TK_LINECOMMENT, begin, size_t(source - begin));
        }
        if (*source == '*')
        {
            atLineStart = false;
            ++source;
            for (;;)
            {
                if (source >= sourceEnd)
                    break;
                char d = *source++;
                if (d == '\n')
                    ++line;
                else if (d == '*' && source < sourceEnd && *source == '/')
                {
                    ++source;
                    break;
                }
            }
            return Token(Token::TK_COMMENT, begin, size_t(source - begin));
        }
    }

    if (c == '\\' && source < sourceEnd && (*source == '\n' || *source == '\r'))
    {
        if (*source == '\r' && source + 1 < sourceEnd && source[1] == '\n')
            ++source;
        ++source;
        ++line;
        atLineStart = true;
        return Token(Token::TK_LINECONT, begin, size_t(source - begin));
    }

    atLineStart = false;
    if (source < sourceEnd)
    {
        char d = *source;
        if (((c == '>' || c == '<') && (d == '=' || d == c)) || ((c == '!' || c == '=') && d == '=') ||
            ((c == '&' || c == '|' || c == '^') && d == c))
            ++source;
    }
    return Token(Token::TK_PUNCTUATION, begin, size_t(source - begin));
}

// ---- the main loop ------------------------------------------------------------------

bool CPreprocessor::OutputEnabled() const
{
    return (enableOutput & (enableOutput + 1)) == 0;
}

bool CPreprocessor::LevelParentEnabled() const
{
    uint32_t parent = enableOutput >> 1;
    return (parent & (parent + 1)) == 0;
}

const char* CPreprocessor::Parse(const char* text, size_t length, size_t& outLength)
{
    outLength = 0;
    if (!text || length == 0)
        return 0;
    Token out = Parse(Token(Token::TK_TEXT, text, length));
    if (out.kind == Token::TK_ERROR || out.length == 0)
        return 0;
    outLength = out.length;
    if (!out.allocated && inside(out.text, text, text + length))
        return out.text;
    return out.Release();
}

Token CPreprocessor::Parse(const Token& text)
{
    if (budget == &ownBudget)
    {
        ownBudget.bytesLeft = MAX_EXPANSION_BYTES;
        nesting = 0;
        argumentDepth = 0;
    }
    atLineStart = true;
    directives = true;
    return ParseText(text, 1);
}

Token CPreprocessor::ParseText(const Token& text, int firstLine)
{
    source = text.text;
    sourceEnd = text.text + text.length;
    line = firstLine;
    enableOutput = 1;
    elseSeen = 0;
    branchTaken = 0;

    Token output(Token::TK_TEXT);
    bool outputEnabled = true;
    int offLine = 0;
    int pendingContinuations = 0;

    for (;;)
    {
        int tokenLine = line;
        // Disabled branches are only scanned: their macros are not expanded.
        Token t = GetToken(outputEnabled);
    dispatch:
        switch (t.kind)
        {
        case Token::TK_EOS:
            if (enableOutput != 1)
                return ErrorToken(line, "Unclosed #if at end of source");
            // A continuation on the last line still ends a line.
            if (outputEnabled)
                output.AppendNL(pendingContinuations);
            // The output may borrow only the text it was made from; anything else (a
            // value given to Define, a run of line feeds, an argument) is copied.
            if (!output.allocated && output.text && !inside(output.text, text.text, text.text + text.length) &&
                !inside(output.text, kNewlines, kNewlines + kNewlinesLength))
                output.Own();
            return output;
        case Token::TK_ERROR:
            return t;
        case Token::TK_COMMENT:
            if (outputEnabled)
            {
                output.Append(" ", 1);
                output.AppendNL(t.CountNL());
            }
            break;
        case Token::TK_LINECOMMENT:
            break;
        case Token::TK_LINECONT:
            ++pendingContinuations;
            break;
        case Token::TK_NEWLINE:
            if (pendingContinuations > 0)
            {
                if (outputEnabled)
                    output.AppendNL(pendingContinuations);
                pendingContinuations = 0;
            }
            if (outputEnabled)
                output.Append(t);
            break;
        case Token::TK_DIRECTIVE:
        {
            // A continuation just before (which makes this line a directive) ended a line
            // of its own.
            if (outputEnabled)
                output.AppendNL(pendingContinuations);
            pendingContinuations = 0;
            Token next = HandleDirective(t, tokenLine);
            if (next.kind == Token::TK_ERROR)
                return next;
            bool enabled = OutputEnabled();
            if (enabled != outputEnabled)
            {
                outputEnabled = enabled;
                if (enabled)
                    output.AppendNL(tokenLine - offLine);
                else
                    offLine = tokenLine;
            }
            if (outputEnabled)
                output.AppendNL(line - tokenLine - next.CountNL());
            t = std::move(next);
            goto dispatch;
        }
        default:
            if (outputEnabled)
                output.Append(std::move(t));
            break;
        }
    }
}

// ---- directives --------------------------------------------------------------------

Token CPreprocessor::HandleDirective(Token& directive, int directiveLine)
{
    const char* word = directive.text + 1;
    const char* directiveEnd = directive.text + directive.length;
    while (word < directiveEnd && !isIdent(*word))
        ++word;
    Token name(Token::TK_KEYWORD, word, size_t(directiveEnd - word));

    // The rest of the line is the body. A block comment between its tokens counts as a
    // blank, as in the output; a continuation counts as nothing.
    Token body(Token::TK_TEXT);
    Token t;
    do
        t = GetToken(false);
    while (t.kind == Token::TK_WHITESPACE || t.kind == Token::TK_LINECONT || t.kind == Token::TK_COMMENT ||
           t.kind == Token::TK_LINECOMMENT);
    bool blank = false;
    while (t.kind != Token::TK_NEWLINE && t.kind != Token::TK_EOS)
    {
        if (t.kind == Token::TK_ERROR)
            return t;
        if (t.kind == Token::TK_COMMENT)
            blank = true;
        else if (t.kind != Token::TK_LINECONT && t.kind != Token::TK_LINECOMMENT)
        {
            if (blank && t.kind != Token::TK_WHITESPACE)
                body.Append(" ", 1);
            blank = false;
            body.Append(t);
        }
        t = GetToken(false);
    }

    bool ok;
    bool enabled = OutputEnabled();
    if (name.Is("define", 6))
        ok = !enabled || HandleDefine(body, directiveLine);
    else if (name.Is("undef", 5))
        ok = !enabled || HandleUnDef(body, directiveLine);
    else if (name.Is("ifdef", 5))
        ok = HandleIfDef(body, directiveLine, false);
    else if (name.Is("ifndef", 6))
        ok = HandleIfDef(body, directiveLine, true);
    else if (name.Is("if", 2))
        ok = HandleIf(body, directiveLine);
    else if (name.Is("elif", 4))
        ok = HandleElif(body, directiveLine);
    else if (name.Is("else", 4))
        ok = HandleElse(body, directiveLine);
    else if (name.Is("endif", 5))
        ok = HandleEndIf(body, directiveLine);
    else
    {
        if (!enabled)
            return t;
        // Not ours (version, extension, pragma, line, ...): the driver gets the line as it
        // is, with the rest of it lexed (and expanded) as ordinary text.
        line = directiveLine;
        source = directiveEnd;
        atLineStart = false;
        return Token(Token::TK_TEXT, directive.text, directive.length);
    }
    if (!ok)
        return Token(Token::TK_ERROR);
    return t;
}

void CPreprocessor::WarnGarbage(CPreprocessor& cpp, const char* warning)
{
    Token t;
    do
        t = cpp.GetToken(false);
    while (t.kind == Token::TK_WHITESPACE || t.kind == Token::TK_COMMENT || t.kind == Token::TK_LINECOMMENT ||
           t.kind == Token::TK_LINECONT);
    if (t.kind != Token::TK_EOS)
        Error(cpp.line, warning, &t);
}

bool CPreprocessor::HandleDefine(const Token& bodyText, int bodyLine)
{
    // A macro owns its text: it may outlive the source it was defined in.
    Token body(bodyText);
    body.Own();
    CPreprocessor cpp(body, bodyLine, *this);

    Token t = cpp.GetToken(false);
    if (t.kind != Token::TK_KEYWORD)
    {
        Error(bodyLine, "Macro name expected after #define");
        return false;
    }
    std::unique_ptr<Macro> m(new Macro(t));

    // Only a '(' right after the name starts a parameter list: "#define PI (3.14)" is an
    // object-like macro.
    if (cpp.source < cpp.sourceEnd && *cpp.source == '(')
    {
        t = cpp.GetArguments(m->args, false);
        if (t.kind == Token::TK_ERROR)
            return false;
        m->argCount = int(m->args.size());
    }

    do
        t = cpp.GetToken(false);
    while (t.kind == Token::TK_WHITESPACE);
    if (t.kind == Token::TK_ERROR)
        return false;
    if (t.kind == Token::TK_NEWLINE || t.kind == Token::TK_EOS)
        m->value = Token(Token::TK_TEXT);
    else
        m->value = Token(Token::TK_TEXT, t.text, size_t(cpp.sourceEnd - t.text));

    m->body = std::move(body);
    m->next = macroList;
    macroList = m.release();
    return true;
}

bool CPreprocessor::HandleUnDef(const Token& body, int bodyLine)
{
    CPreprocessor cpp(body, bodyLine, *this);
    Token t = cpp.GetToken(false);
    if (t.kind != Token::TK_KEYWORD)
    {
        Error(bodyLine, "Expecting a macro name after #undef, got", &t);
        return false;
    }
    Undef(t.text, t.length);
    WarnGarbage(cpp, "Warning: Ignoring garbage after directive");
    return true;
}

bool CPreprocessor::CanOpenLevel(int errLine)
{
    if (int32_t(enableOutput) < 0)
    {
        Error(errLine, "Too many embedded #if directives");
        return false;
    }
    return true;
}

void CPreprocessor::OpenLevel(bool active)
{
    // Inside a disabled branch no branch of the new level may become active.
    bool parentEnabled = OutputEnabled();
    enableOutput = (enableOutput << 1) | uint32_t(active && parentEnabled);
    elseSeen <<= 1;
    branchTaken = (branchTaken << 1) | uint32_t(active || !parentEnabled);
}

bool CPreprocessor::HandleIfDef(const Token& body, int bodyLine, bool ifndef)
{
    if (!CanOpenLevel(bodyLine))
        return false;
    if (!OutputEnabled())
    {
        OpenLevel(false);
        return true;
    }
    CPreprocessor cpp(body, bodyLine, *this);
    Token t = cpp.GetToken(false);
    if (t.kind != Token::TK_KEYWORD)
    {
        Error(bodyLine, "Expecting a macro name after #ifdef, got", &t);
        return false;
    }
    OpenLevel(IsDefined(t) != ifndef);
    WarnGarbage(cpp, "Warning: Ignoring garbage after directive");
    return true;
}

bool CPreprocessor::HandleIf(const Token& body, int bodyLine)
{
    if (!CanOpenLevel(bodyLine))
        return false;
    if (!OutputEnabled())
    {
        OpenLevel(false);
        return true;
    }
    long value;
    if (!EvaluateCondition(body, bodyLine, value))
        return false;
    OpenLevel(value != 0);
    return true;
}

bool CPreprocessor::HandleElif(const Token& body, int bodyLine)
{
    if (enableOutput == 1)
    {
        Error(bodyLine, "#elif without #if");
        return false;
    }
    if (elseSeen & 1)
    {
        Error(bodyLine, "#elif after #else");
        return false;
    }
    if (branchTaken & 1)
    {
        enableOutput &= ~1u;
        return true;
    }
    // No branch taken yet and the enclosing branch is on: this condition decides.
    enableOutput &= ~1u;
    long value;
    if (!EvaluateCondition(body, bodyLine, value))
        return false;
    if (value != 0)
    {
        enableOutput |= 1;
        branchTaken |= 1;
    }
    return true;
}

bool CPreprocessor::HandleElse(const Token& body, int bodyLine)
{
    if (enableOutput == 1)
    {
        Error(bodyLine, "#else without #if");
        return false;
    }
    if (elseSeen & 1)
    {
        Error(bodyLine, "#else after #else");
        return false;
    }
    elseSeen |= 1;
    if (branchTaken & 1)
        enableOutput &= ~1u;
    else
        enableOutput |= 1;
    branchTaken |= 1;
    if (body.length)
        Error(bodyLine, "Warning: Ignoring garbage after #else", &body);
    return true;
}

bool CPreprocessor::HandleEndIf(const Token& body, int bodyLine)
{
    if (enableOutput == 1)
    {
        Error(bodyLine, "#endif without #if");
        return false;
    }
    enableOutput >>= 1;
    elseSeen >>= 1;
    branchTaken >>= 1;
    if (body.length)
        Error(bodyLine, "Warning: Ignoring garbage after #endif", &body);
    return true;
}

bool CPreprocessor::EvaluateCondition(const Token& body, int bodyLine, long& value)
{
    // The line is macro-expanded first, with `defined` as a built-in for the time being;
    // what is left is evaluated without expansion, so that a name a macro leaves behind
    // (A in "#define A A+1") counts as 0 instead of being expanded again.
    struct DefinedInFront
    {
        Macro macro;
        Macro*& list;
        explicit DefinedInFront(Macro*& l) : macro(Token(Token::TK_KEYWORD, "defined", 7)), list(l)
        {
            macro.argCount = 1;
            macro.args.push_back(Token(Token::TK_KEYWORD, "x", 1));
            macro.expandFunction = ExpandDefined;
            macro.next = list;
            list = &macro;
        }
        ~DefinedInFront()
        {
            list = macro.next;
            macro.next = 0;
        }
    };
    Token expanded;
    {
        DefinedInFront definedMacro(macroList);
        CPreprocessor cpp(body, bodyLine, *this);
        expanded = cpp.ParseText(body, bodyLine);
    }
    if (expanded.kind == Token::TK_ERROR)
        return false;

    CPreprocessor cpp(expanded, bodyLine, *this);
    Token first;
    do
        first = cpp.GetToken(false);
    while (first.kind == Token::TK_WHITESPACE || first.kind == Token::TK_NEWLINE || first.kind == Token::TK_COMMENT);
    if (first.kind == Token::TK_EOS)
    {
        Error(bodyLine, "Trying to evaluate an empty expression");
        return false;
    }
    cpp.source = expanded.text;
    cpp.line = bodyLine;

    Token result;
    Token end = cpp.GetExpression(result, bodyLine, 0);
    if (end.kind == Token::TK_ERROR)
        return false;
    if (end.kind != Token::TK_EOS)
    {
        Error(bodyLine, "Garbage after expression", &end);
        return false;
    }
    return cpp.GetValue(result, value, bodyLine);
}

// ---- macro expansion ----------------------------------------------------------------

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

// ---- expressions ---------------------------------------------------------------------

namespace {

int operatorPriority(const Token& op)
{
    if (op.length == 1)
    {
        switch (op.text[0])
        {
        case '|': return 4;
        case '^': return 5;
        case '&': return 6;
        case '<': case '>': return 8;
        case '+': case '-': return 10;
        case '*': case '/': case '%': return 11;
        }
        return 0;
    }
    if (op.length == 2)
    {
        char a = op.text[0], b = op.text[1];
        if (a == '|' && b == '|') return 2;
        if (a == '&' && b == '&') return 3;
        if ((a == '=' || a == '!') && b == '=') return 7;
        if ((a == '<' || a == '>') && b == '=') return 8;
        if ((a == '<' || a == '>') && b == a) return 9;
    }
    return 0;
}

/// a op b on 32-bit values, wrapping; false for division by zero.
bool applyOperator(const Token& op, int32_t a, int32_t b, int32_t& result)
{
    uint32_t ua = uint32_t(a), ub = uint32_t(b);
    char c0 = op.text[0];
    char c1 = op.length > 1 ? op.text[1] : 0;
    switch (c0)
    {
    case '|': result = c1 ? (a || b) : int32_t(ua | ub); return true;
    case '&': result = c1 ? (a && b) : int32_t(ua & ub); return true;
    case '^': result = int32_t(ua ^ ub); return true;
    case '=': result = a == b; return true;
    case '!': result = a != b; return true;
    case '<':
        if (c1 == '<')
            result = int32_t(ua << (ub & 31));
        else
            result = c1 ? a <= b : a < b;
        return true;
    case '>':
        if (c1 == '>')
        {
            unsigned n = ub & 31;
            // A negative value keeps its sign, as in C's preprocessor; unsigned shifts give
            // that on every host.
            result = a >= 0 ? int32_t(ua >> n) : int32_t(~(~ua >> n));
        }
        else
            result = c1 ? a >= b : a > b;
        return true;
    case '+': result = int32_t(ua + ub); return true;
    case '-': result = int32_t(ua - ub); return true;
    case '*': result = int32_t(ua * ub); return true;
    case '/':
    case '%':
        if (b == 0)
            return false;
        if (a == INT32_MIN && b == -1)
            result = c0 == '/' ? INT32_MIN : 0;
        else
            result = c0 == '/' ? a / b : a % b;
        return true;
    }
    result = 0;
    return true;
}

bool skippedInExpression(const Token& t)
{
    return t.kind == Token::TK_WHITESPACE || t.kind == Token::TK_NEWLINE || t.kind == Token::TK_COMMENT ||
           t.kind == Token::TK_LINECOMMENT || t.kind == Token::TK_LINECONT;
}

}

bool CPreprocessor::GetValue(const Token& token, long& value, int valueLine)
{
    switch (token.kind)
    {
    case Token::TK_EOS:
    case Token::TK_ERROR:
        return false;
    case Token::TK_KEYWORD:
    case Token::TK_NUMBER:
    case Token::TK_TEXT:
        if (token.length == 0)
        {
            Error(valueLine, "Trying to evaluate an empty expression");
            return false;
        }
        if (token.kind == Token::TK_KEYWORD)
        {
            // Macros were expanded before evaluation; a name left is not a macro here.
            value = 0;
            return true;
        }
        if (!token.GetValue(value))
        {
            Error(valueLine, "Not a numeric expression", &token);
            return false;
        }
        return true;
    default:
        Error(valueLine, "Unexpected token", &token);
        return false;
    }
}

Token CPreprocessor::GetExpression(Token& result, int exprLine, int priority)
{
    if (nesting >= MAX_NESTING)
        return ErrorToken(exprLine, "#if expression nested too deeply");
    NestingGuard guard(nesting);

    do
        result = GetToken(false);
    while (skippedInExpression(result));

    Token op;
    if (result.kind == Token::TK_PUNCTUATION && result.length == 1 &&
        (result.text[0] == '+' || result.text[0] == '-' || result.text[0] == '!' || result.text[0] == '~'))
    {
        char unary = result.text[0];
        op = GetExpression(result, exprLine, 12);
        if (op.kind == Token::TK_ERROR)
            return op;
        long v;
        if (!GetValue(result, v, exprLine))
        {
            char message[40];
            std::snprintf(message, sizeof message, "Unary '%c' not applicable", unary);
            return ErrorToken(exprLine, message, &result);
        }
        uint32_t u = uint32_t(int32_t(v));
        switch (unary)
        {
        case '-': u = 0u - u; break;
        case '!': u = u == 0; break;
        case '~': u = ~u; break;
        }
        result.SetValue(long(int32_t(u)));
    }
    else
    {
        if (result.IsPunct('('))
        {
            Token close = GetExpression(result, exprLine, 1);
            if (close.kind == Token::TK_ERROR)
                return close;
            if (close.kind == Token::TK_EOS)
                return ErrorToken(exprLine, "Unclosed parenthesis in #if expression");
        }
        do
            op = GetToken(false);
        while (skippedInExpression(op));
    }

    for (;;)
    {
        if (op.kind != Token::TK_PUNCTUATION || op.IsPunct(')'))
            return op;
        int opPriority = operatorPriority(op);
        if (opPriority == 0)
            return ErrorToken(exprLine, "Expecting operator, got", &op);
        if (opPriority <= priority)
            return op;

        Token right;
        Token next = GetExpression(right, exprLine, opPriority);
        if (next.kind == Token::TK_ERROR)
            return next;

        char message[40];
        long lv, rv;
        if (!GetValue(result, lv, exprLine))
        {
            std::snprintf(message, sizeof message, "Left operand of '%.*s' is not a number", int(op.length), op.text);
            return ErrorToken(exprLine, message, &result);
        }
        if (!GetValue(right, rv, exprLine))
        {
            std::snprintf(message, sizeof message, "Right operand of '%.*s' is not a number", int(op.length), op.text);
            return ErrorToken(exprLine, message, &right);
        }
        int32_t v;
        if (!applyOperator(op, int32_t(lv), int32_t(rv), v))
            return ErrorToken(exprLine, "Division by zero");
        result.SetValue(v);
        op = std::move(next);
    }
}

}
