#ifndef VESK_NVPARSE_LEXER_H
#define VESK_NVPARSE_LEXER_H

// Tokens and the statement-level machinery both script languages share: a token
// stream with line numbers, an error list, and recovery that skips the rest of a
// bad statement so that one script reports all its errors in one pass.

#include "programs/nvparse/kit/VeskNvparse.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace Vesk {
namespace Nvparse {

enum class TokenKind
{
    End,
    Header, ///< "!!" and the script type after it, e.g. text "RC1.0"
    Ident,
    Number,
    Punct ///< one of ( ) { } ; , = . * + -
};

struct Token
{
    TokenKind kind = TokenKind::End;
    std::string text;
    double value = 0; ///< Number only
    int line = 1;
};

/// Errors of one script, each "line N: message"; stops taking more after a limit.
class ErrorList
{
public:
    static const size_t Limit = 32;

    void add(int line, const std::string& message);
    bool full() const { return mFull; }
    bool empty() const { return mErrors.empty(); }
    /// The messages in line order (found in order within a line), the limit's last.
    std::vector<std::string> take();

private:
    struct Error
    {
        int line;
        std::string text;
    };
    std::vector<Error> mErrors;
    bool mFull = false;
};

/// Thrown inside a statement; the statement loop records it and resynchronises.
struct ScriptError
{
    int line;
    std::string message;
};

/** Splits a script into tokens. Comments are "#" or "//" to the end of the line and
    "/" "*" ... "*" "/"; characters outside the languages are errors (reported, then
    skipped). The last token is always End. `text` holds `length` characters, NUL
    bytes included, and a NUL after them (the scan looks one or two ahead). */
std::vector<Token> tokenize(const char* text, size_t length, ErrorList& errors);

/// How a token reads in an error message: 'spare0', '}', end of script.
std::string describe(const Token& token);

class TokenStream
{
public:
    explicit TokenStream(std::vector<Token> tokens);

    const Token& peek(size_t ahead = 0) const;
    const Token& next();
    bool atEnd() const { return peek().kind == TokenKind::End; }
    size_t position() const { return mPos; }

    bool isPunct(char c, size_t ahead = 0) const;
    bool isWord(const char* word, size_t ahead = 0) const;
    bool accept(char c);
    bool acceptWord(const char* word);

    /// Consumes `c` or throws "expected 'c' <context>, found ...".
    void expect(char c, const char* context);
    /// Consumes an identifier and returns it, or throws.
    const Token& expectIdent(const char* what);
    /// Consumes a number, with an optional leading minus, or throws.
    float expectNumber(const char* what);
    /// Consumes "( )" after a function-like word.
    void expectEmptyCall(const std::string& word);

    [[noreturn]] void fail(const std::string& message) const;
    [[noreturn]] void failAt(const Token& token, const std::string& message) const;

    /** After an error: skips to just past the next ';' of this nesting level, or to
        (not past) a '}' that closes it; a block opened on the way is skipped whole.
        Moves on at least one token unless at the end, or at a closing '}' when
        `insideBlock` (outside any block a stray '}' is skipped). */
    void recover(bool insideBlock);

private:
    std::vector<Token> mTokens;
    size_t mPos;
};

/// An entry point a script needs, and whether the call table lacks it.
struct EntryPointNeed
{
    bool missing;
    const char* name;
};

/// Reports "the driver offers no <name>" for each missing one; true when none is missing.
bool checkEntryPoints(ErrorList& errors, std::initializer_list<EntryPointNeed> needs);

/** The two languages: each reads the tokens after the header and, only when the
    error list is still empty at the end, issues the script's calls. */
void parseRegisterCombiners(TokenStream& in, ErrorList& errors, const CallTable& calls);
void parseTextureShader(TokenStream& in, ErrorList& errors, const CallTable& calls);

}
}

#endif
