/*
 * Turns script text into tokens that carry their line numbers, and walks a parser through them.
 * tokenize() records a bad character and scans on, so it yields tokens whatever the input. The
 * TokenStream checks throw ScriptError instead; the statement loop that catches it records the
 * message and calls recover() to move on. Both kinds of error can share one ErrorList, whose
 * take() sorts the messages by line and empties the list for reuse.
 */
#include "programs/nvparse/kit/VeskNvparseLexer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace Vesk {
namespace Nvparse {

void ErrorList::add(int line, const std::string& message)
{
    if (mFull)
        return;
    // The last slot is kept for the closing notice: with a Limit of 32, 31 messages are stored and
    // the 32nd add() stores the notice in place of its message.
    if (mErrors.size() + 1 == Limit)
    {
        mErrors.push_back({line, "line " + std::to_string(line) + ": too many errors, giving up"});
        mFull = true;
        return;
    }
    mErrors.push_back({line, "line " + std::to_string(line) + ": " + message});
}

std::vector<std::string> ErrorList::take()
{
    // Some rules are checked after the statements they concern (a chain left open,
    // a portion's outputs), and the lexer reports before the parser.
    auto end = mFull ? mErrors.end() - 1 : mErrors.end();
    // A stable sort keeps messages of one line in the order found. The notice stays outside the
    // range, since its line number would otherwise move it in among the others.
    std::stable_sort(mErrors.begin(), end, [](const Error& a, const Error& b) { return a.line < b.line; });
    std::vector<std::string> out;
    for (Error& e : mErrors)
        out.push_back(std::move(e.text));
    mErrors.clear();
    mFull = false;
    return out;
}

namespace {

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }

// Longer than any word of the two languages: a token cut to this length still fails
// as it did, and a message naming it stays a line however long the token was.
const size_t MaxTokenText = 64;
const char CutMark[] = "...";

void cutForMessages(std::string& text)
{
    // A 65-character token becomes 64 characters plus the mark. The dots cannot occur in an
    // identifier, so a cut word matches no keyword.
    if (text.size() > MaxTokenText)
    {
        text.resize(MaxTokenText);
        text += CutMark;
    }
}

std::string printable(char c)
{
    // Where char is signed, a byte such as 0xe9 would otherwise be sign-extended and print as a
    // run of f digits.
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f)
        return std::string("'") + c + "'";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", u);
    return buf;
}

}

std::vector<Token> tokenize(const char* text, size_t length, ErrorList& errors)
{
    std::vector<Token> out;
    int line = 1;
    const char* p = text;
    // The script runs to its length, not to a NUL: a NUL is a character no script
    // takes, reported on its line, and what follows it is still read.
    const char* const end = text + length;
    while (p < end)
    {
        char c = *p;
        if (c == '\n')
        {
            ++line;
            ++p;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')
        {
            ++p;
            continue;
        }
        if (c == '#' || (c == '/' && p[1] == '/'))
        {
            while (p < end && *p != '\n')
                ++p;
            continue;
        }
        if (c == '/' && p[1] == '*')
        {
            // An unclosed comment is reported where it opens, not at the end of the script it
            // swallows.
            int startLine = line;
            // Both opening characters are passed first, so the opening star cannot also serve as
            // the closing one.
            p += 2;
            while (p < end && !(p[0] == '*' && p[1] == '/'))
            {
                if (*p == '\n')
                    ++line;
                ++p;
            }
            if (p >= end)
            {
                errors.add(startLine, "comment not closed");
                break;
            }
            p += 2;
            continue;
        }

        Token t;
        t.line = line;
        if (c == '!' && p[1] == '!')
        {
            const char* s = p + 2;
            while (isIdentChar(*s) || *s == '.')
                ++s;
            t.kind = TokenKind::Header;
            t.text.assign(p + 2, s);
            cutForMessages(t.text);
            p = s;
        }
        else if (isIdentStart(c))
        {
            const char* s = p;
            while (isIdentChar(*s))
                ++s;
            t.kind = TokenKind::Ident;
            t.text.assign(p, s);
            cutForMessages(t.text);
            p = s;
        }
        else if (isDigit(c) || (c == '.' && isDigit(p[1])))
        {
            const char* s = p;
            while (isDigit(*s))
                ++s;
            if (*s == '.')
                for (++s; isDigit(*s);)
                    ++s;
            // An exponent counts when a digit follows, directly or after a sign: 1.5e-3 is one
            // number, while 2e gives the number 2 and the identifier e.
            if ((*s == 'e' || *s == 'E') &&
                (isDigit(s[1]) || ((s[1] == '+' || s[1] == '-') && isDigit(s[2]))))
                for (s += 2; isDigit(*s);)
                    ++s;
            t.kind = TokenKind::Number;
            t.text.assign(p, s);
            p = s;
            // Converted before the cut, so all digits count. A value such as 1e999 is reported,
            // but the token is still pushed as 0 and the parser can read on.
            auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), t.value);
            cutForMessages(t.text);
            if (r.ec != std::errc())
            {
                errors.add(line, "number " + t.text + " is out of range");
                t.value = 0;
            }
        }
        else if (c == '(' || c == ')' || c == '{' || c == '}' || c == ';' || c == ',' || c == '=' ||
                 c == '.' || c == '*' || c == '+' || c == '-')
        {
            t.kind = TokenKind::Punct;
            t.text.assign(1, c);
            ++p;
        }
        else
        {
            errors.add(line, "unexpected character " + printable(c));
            ++p;
            continue;
        }
        out.push_back(std::move(t));
    }
    Token last;
    last.line = line;
    out.push_back(last);
    return out;
}

std::string describe(const Token& token)
{
    switch (token.kind)
    {
    case TokenKind::End: return "end of script";
    case TokenKind::Header: return "'!!" + token.text + "'";
    default: return "'" + token.text + "'";
    }
}

TokenStream::TokenStream(std::vector<Token> tokens) : mTokens(std::move(tokens)), mPos(0)
{
    // peek() and next() rely on a final End token, so an empty or unended list gets one.
    if (mTokens.empty() || mTokens.back().kind != TokenKind::End)
        mTokens.push_back(Token());
}

const Token& TokenStream::peek(size_t ahead) const
{
    size_t i = mPos + ahead;
    return i < mTokens.size() ? mTokens[i] : mTokens.back();
}

const Token& TokenStream::next()
{
    // Stays on the last token once there. The returned reference remains valid after later calls,
    // because the token list does not change after construction; parsers hold such references for
    // error lines.
    const Token& t = mTokens[mPos];
    if (mPos + 1 < mTokens.size())
        ++mPos;
    return t;
}

bool TokenStream::isPunct(char c, size_t ahead) const
{
    const Token& t = peek(ahead);
    return t.kind == TokenKind::Punct && t.text[0] == c;
}

bool TokenStream::isWord(const char* word, size_t ahead) const
{
    const Token& t = peek(ahead);
    return t.kind == TokenKind::Ident && t.text == word;
}

bool TokenStream::accept(char c)
{
    if (!isPunct(c))
        return false;
    next();
    return true;
}

bool TokenStream::acceptWord(const char* word)
{
    if (!isWord(word))
        return false;
    next();
    return true;
}

void TokenStream::expect(char c, const char* context)
{
    if (accept(c))
        return;
    fail(std::string("expected '") + c + "' " + context + ", found " + describe(peek()));
}

const Token& TokenStream::expectIdent(const char* what)
{
    if (peek().kind != TokenKind::Ident)
        fail(std::string("expected ") + what + ", found " + describe(peek()));
    return next();
}

float TokenStream::expectNumber(const char* what)
{
    bool negative = accept('-');
    if (peek().kind != TokenKind::Number)
        fail(std::string("expected ") + what + ", found " + describe(peek()));
    double v = next().value;
    // The minus was a token of its own, so v is not negative and one bound, just under the largest
    // float, covers both signs.
    if (v > 3.4e38)
        fail("number is out of range");
    return static_cast<float>(negative ? -v : v);
}

void TokenStream::expectEmptyCall(const std::string& word)
{
    std::string context = "after '" + word + "'";
    expect('(', context.c_str());
    expect(')', ("in '" + word + "()'").c_str());
}

void TokenStream::fail(const std::string& message) const
{
    failAt(peek(), message);
}

void TokenStream::failAt(const Token& token, const std::string& message) const
{
    throw ScriptError{token.line, message};
}

void TokenStream::recover(bool insideBlock)
{
    size_t start = mPos;
    int depth = 0;
    while (!atEnd())
    {
        if (isPunct('{'))
            ++depth;
        else if (isPunct('}'))
        {
            if (depth == 0)
            {
                // A stray brace is consumed when the skip starts on it, or the caller would fail
                // on it forever; one met later is left for the next attempt. Inside a block it
                // stays for the block's own closing check.
                if (!insideBlock && mPos == start)
                    next();
                return;
            }
            // Closing a block opened during the skip ends the statement: for a bad word before {
            // x; y; }, the inner semicolons are passed over and reading goes on after the brace.
            if (--depth == 0)
            {
                next();
                accept(';');
                return;
            }
        }
        else if (isPunct(';') && depth == 0)
        {
            next();
            return;
        }
        next();
    }
}

bool checkEntryPoints(ErrorList& errors, std::initializer_list<EntryPointNeed> needs)
{
    bool all = true;
    for (const EntryPointNeed& n : needs)
        if (n.missing)
        {
            errors.add(1, std::string("the driver offers no ") + n.name);
            all = false;
        }
    return all;
}

}
}
