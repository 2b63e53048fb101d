#ifndef VESK_GLSL_PREPROCESSOR_H
#define VESK_GLSL_PREPROCESSOR_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace Vesk {

/** A small C-style preprocessor run over GLSL source before the driver sees it, so that
    defines given by the engine take part in #if and macro expansion. It knows define,
    undef, ifdef, ifndef, if, elif, else and endif; every other directive (version,
    extension, pragma, line, ...) goes through to the driver untouched. Comments and line
    continuations are removed, and every source line stays on its own output line so
    that the driver's error lines still match the file.

    It copies as little as it can: tokens are views into the text, and a text that needs
    no change comes back as a pointer into itself without a single allocation. */
class CPreprocessor
{
public:
    /// A typed piece of text: a view into text it does not own, or a malloc'd buffer.
    class Token
    {
    public:
        enum Kind
        {
            TK_EOS,          ///< end of the text
            TK_ERROR,        ///< returned by operations that failed (the lexer makes none)
            TK_WHITESPACE,   ///< a run of blanks, never a line end
            TK_NEWLINE,      ///< LF or CR LF
            TK_LINECONT,     ///< backslash and line end
            TK_NUMBER,
            TK_KEYWORD,      ///< an identifier
            TK_PUNCTUATION,  ///< one or two characters
            TK_DIRECTIVE,    ///< '#' and the directive word
            TK_STRING,       ///< string or character literal
            TK_COMMENT,      ///< block comment
            TK_LINECOMMENT,
            TK_TEXT          ///< anything accumulated (expansions, bodies, output)
        };

        Kind kind;
        /// Capacity of the buffer this token owns; 0 when text points into foreign text.
        size_t allocated;
        /// First character (not zero-terminated); null for an empty token.
        const char* text;
        size_t length;

        Token() : kind(TK_TEXT), allocated(0), text(0), length(0) {}
        explicit Token(Kind k) : kind(k), allocated(0), text(0), length(0) {}
        Token(Kind k, const char* t, size_t len) : kind(k), allocated(0), text(t), length(len) {}
        Token(const Token& other);
        Token(Token&& other) noexcept;
        Token& operator=(const Token& other);
        Token& operator=(Token&& other) noexcept;
        ~Token();

        /// Appends characters: an empty token becomes a view of them, a view followed by
        /// adjacent text only grows, anything else is copied into an owned buffer.
        void Append(const char* t, size_t len);
        void Append(const Token& other);
        /// As Append, but an empty token takes over the other's buffer instead of copying it.
        void Append(Token&& other);
        /// Appends count line feeds (none for count <= 0); short runs need no allocation.
        void AppendNL(int count);
        /// Number of line feeds in the text; 0 for end-of-text and error tokens.
        int CountNL() const;
        /// The text as a C integer (0x... hexadecimal, 0... octal, else decimal), wrapped to
        /// 32 bits; false when it is not one.
        bool GetValue(long& value) const;
        /// Makes the token the number in decimal.
        void SetValue(long value);
        /// Copies a view into a buffer of the token's own (nothing for owned or empty tokens).
        void Own();
        /// Gives up the owned buffer to the caller (who frees it); the token becomes empty.
        char* Release();

        bool Is(const char* s, size_t len) const;
        bool IsPunct(char c) const { return kind == TK_PUNCTUATION && length == 1 && text[0] == c; }

    private:
        void Reserve(size_t len);
    };

    typedef Token (*ExpandFunc)(CPreprocessor* parent, int numArgs, Token* args);

    /// A macro; macros form a singly linked list, newest first.
    class Macro
    {
    public:
        Token name;
        int argCount;
        /// Parameter names (empty for an object-like macro).
        std::vector<Token> args;
        /// Replacement text.
        Token value;
        /// The directive body the macro was defined from; keeps name, args and value alive.
        Token body;
        /// The rest of the list, owned.
        Macro* next;
        /// Built-in expansion instead of value (used by `defined`).
        ExpandFunc expandFunction;
        /// True while the macro's own expansion is being processed, so it is not expanded again.
        bool expanding;
        /// A parameter during its macro's expansion: it stands for its argument verbatim
        /// (the argument was expanded when it was read).
        bool parameter;

        Macro() : argCount(0), next(0), expandFunction(0), expanding(false), parameter(false) {}
        explicit Macro(const Token& n)
            : name(n), argCount(0), next(0), expandFunction(0), expanding(false), parameter(false)
        {
        }
        /// Deletes the rest of the list too.
        ~Macro();

        /// The value with the parameters replaced by the arguments (missing ones empty),
        /// expanded further with the macros of the caller.
        Token Expand(int numArgs, const Token* arguments, CPreprocessor& caller);

    private:
        Macro(const Macro&);
        Macro& operator=(const Macro&);
    };

    /// (opaque data, line, message, token text or null, token length)
    typedef void (*ErrorHandlerFunc)(void* data, int line, const char* error, const char* token, size_t tokenLength);

    CPreprocessor();
    /// Positioned at the start of text with the given line number; no macros.
    CPreprocessor(const Token& text, int line);
    virtual ~CPreprocessor();

    /// Adds a macro with a text value. Name and value are referenced, not copied: they
    /// must outlive the preprocessor. The newest definition of a name wins.
    void Define(const char* macroName, size_t macroNameLength, const char* macroValue, size_t macroValueLength);
    /// Adds a macro whose value is the number in decimal.
    void Define(const char* macroName, size_t macroNameLength, long macroValue);
    /// Removes the newest definition of the name; false when there is none.
    bool Undef(const char* macroName, size_t macroNameLength);

    /** Preprocesses the text. Null on error (the reason went to ErrorHandler). Otherwise
        the output, which either points into the input (when the output is one unchanged
        stretch of it) or is a malloc'd buffer the caller releases with free(). An empty
        input or output gives null with length 0. Macros defined by the text stay defined
        for the next call. */
    const char* Parse(const char* text, size_t length, size_t& outLength);
    /// The same on a token: an error token or a text token.
    Token Parse(const Token& text);

    /// Logs "line N: message: `token'" to the host log (stderr when there is none).
    static void DefaultError(void* data, int line, const char* error, const char* token, size_t tokenLength);

    /// Every error and warning of every preprocessor goes here; starts as DefaultError.
    static ErrorHandlerFunc ErrorHandler;

    /// Deepest nesting of macro expansions and of #if sub-expressions: far beyond real
    /// shaders, and within 128 KiB of stack in an optimised build (a thread's stack may be small).
    static const int MAX_NESTING = 128;
    /// Most text that macro expansions may produce in one Parse (against inputs that
    /// expand exponentially).
    static const size_t MAX_EXPANSION_BYTES = 16u << 20;

    // ---- state (the private preprocessors of directives and expansions reach into it) ----
    const char* source;
    const char* sourceEnd;
    int line;
    bool atLineStart;
    /// One bit per open conditional (bit 0 the innermost: its branch is active) below a
    /// sentinel 1 bit. Output is on when every bit below the sentinel is 1.
    uint32_t enableOutput;
    Macro* macroList;
    void* errorData;

private:
    struct Budget
    {
        size_t bytesLeft;
    };

    /// A private preprocessor over text for a directive, expression or expansion of parent:
    /// it borrows parent's macros, nesting depth, budget and error data.
    CPreprocessor(const Token& text, int line, CPreprocessor& parent);
    CPreprocessor(const CPreprocessor&);
    CPreprocessor& operator=(const CPreprocessor&);

    void Error(int errLine, const char* error, const Token* token = 0);
    Token ErrorToken(int errLine, const char* error, const Token* token = 0);

    Token GetToken(bool expand);
    Token ParseText(const Token& text, int firstLine);
    Token HandleDirective(Token& directive, int directiveLine);
    bool HandleDefine(const Token& body, int bodyLine);
    bool HandleUnDef(const Token& body, int bodyLine);
    bool HandleIfDef(const Token& body, int bodyLine, bool ifndef);
    bool HandleIf(const Token& body, int bodyLine);
    bool HandleElif(const Token& body, int bodyLine);
    bool HandleElse(const Token& body, int bodyLine);
    bool HandleEndIf(const Token& body, int bodyLine);
    bool CanOpenLevel(int errLine);
    void OpenLevel(bool active);
    bool OutputEnabled() const;
    bool LevelParentEnabled() const;
    void WarnGarbage(CPreprocessor& body, const char* warning);
    bool EvaluateCondition(const Token& body, int bodyLine, long& value);

    Macro* FindMacro(const Token& name) const;
    bool IsDefined(const Token& name) const { return FindMacro(name) != 0; }
    Token ExpandMacro(const Token& name);
    /// Reads "(arg, ...)" if it follows and returns its ')'; without it nothing is consumed,
    /// args stays empty and an empty text token is returned.
    Token GetArguments(std::vector<Token>& args, bool expand);
    Token GetArgument(Token& arg, bool expand);

    Token GetExpression(Token& result, int exprLine, int priority);
    bool GetValue(const Token& token, long& value, int valueLine);
    static Token ExpandDefined(CPreprocessor* parent, int numArgs, Token* args);

    /// Bits per open conditional: its #else was seen; one of its branches was taken (or
    /// its enclosing branch is off, so none may be).
    uint32_t elseSeen;
    uint32_t branchTaken;
    /// Whether '#' at a line start begins a directive (not inside macro values).
    bool directives;
    bool ownsMacros;
    /// The macros outside any expansion's parameters (null: macroList itself); a macro's
    /// value sees its own parameters and these, never the parameters of a caller.
    Macro* outerMacros;
    Macro* GlobalMacros() const { return outerMacros ? outerMacros : macroList; }
    int nesting;
    /// Argument lists being read by this preprocessor (expansions inside them leave the
    /// line feeds to the outer call).
    int argumentDepth;
    Budget* budget;
    Budget ownBudget;
};

// ---- Token: the small operations every token goes through on its way from the lexer to
// the output (copies, moves, appends of whole tokens), inline for the preprocessor's files.

inline CPreprocessor::Token::Token(const Token& other)
    : kind(other.kind), allocated(0), text(other.text), length(other.length)
{
    if (other.allocated)
        Own();
}

inline CPreprocessor::Token::Token(Token&& other) noexcept
    : kind(other.kind), allocated(other.allocated), text(other.text), length(other.length)
{
    other.allocated = 0;
    other.text = 0;
    other.length = 0;
}

inline CPreprocessor::Token& CPreprocessor::Token::operator=(const Token& other)
{
    if (this != &other)
    {
        Token copy(other);
        *this = std::move(copy);
    }
    return *this;
}

inline CPreprocessor::Token& CPreprocessor::Token::operator=(Token&& other) noexcept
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

inline CPreprocessor::Token::~Token()
{
    if (allocated)
        std::free(const_cast<char*>(text));
}

inline void CPreprocessor::Token::Append(const Token& other)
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

inline void CPreprocessor::Token::Append(Token&& other)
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

inline int CPreprocessor::Token::CountNL() const
{
    if (kind == TK_EOS || kind == TK_ERROR || !text)
        return 0;
    int n = 0;
    for (const char* p = text, *end = text + length; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
        ++n;
    return n;
}

inline void CPreprocessor::Token::Own()
{
    if (allocated || !text)
        return;
    const char* old = text;
    text = 0;
    Reserve(length);
    std::memcpy(const_cast<char*>(text), old, length);
}

inline bool CPreprocessor::Token::Is(const char* s, size_t len) const
{
    return length == len && (len == 0 || std::memcmp(text, s, len) == 0);
}

}

#endif
