/*
 * Executes one directive line at a time for ParseText. HandleDirective gathers the rest of the
 * line into a body and picks the handler by the directive word; handlers that need the body's
 * tokens lex it with a private preprocessor. #define and #undef edit macroList, while the
 * conditionals keep three bit stacks, enableOutput, elseSeen and branchTaken, which must shift
 * together: OpenLevel pushes a bit on each and HandleEndIf pops it. A handler that returns false
 * ends the whole run.
 */
#include "programs/glsl/VeskGLSLPreprocessorText.h"

#include <memory>

namespace Vesk {

using namespace GLSLPreprocessorText;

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
    // A disabled branch skips #define and #undef but still handles conditionals, or the #endif of
    // a nested #if would close the outer level.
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
        // Goes back to just behind the directive word and drops the body gathered above. With
        // atLineStart cleared, the rest of the line is not mistaken for the start of a new one.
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
    // For "#define SQ(x) x*x" the value runs from the first non-blank token after the parameters
    // to the end of the body, "x*x". With nothing left it is an empty text.
    if (t.kind == Token::TK_NEWLINE || t.kind == Token::TK_EOS)
        m->value = Token(Token::TK_TEXT);
    else
        m->value = Token(Token::TK_TEXT, t.text, size_t(cpp.sourceEnd - t.text));

    // The move hands over the buffer without changing its address, so the name and value, which
    // are views into it, stay valid.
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
    // Removes through this object and not through cpp, which holds just a copy of the list head:
    // unlinking the first macro there would leave this list pointing at freed memory.
    Undef(t.text, t.length);
    WarnGarbage(cpp, "Warning: Ignoring garbage after directive");
    return true;
}

bool CPreprocessor::CanOpenLevel(int errLine)
{
    // The sentinel starts in bit 0 and moves up one place per level. With 31 levels open it sits
    // in the sign bit, and one more shift would lose it.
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
    // When the enclosing output is off, active no longer matters: the new enableOutput bit is 0
    // and the new branchTaken bit is 1, so a later #elif or #else on this level stays off too.
    enableOutput = (enableOutput << 1) | uint32_t(active && parentEnabled);
    elseSeen <<= 1;
    branchTaken = (branchTaken << 1) | uint32_t(active || !parentEnabled);
}

bool CPreprocessor::HandleIfDef(const Token& body, int bodyLine, bool ifndef)
{
    if (!CanOpenLevel(bodyLine))
        return false;
    // In a disabled branch the level is opened without looking at the body, so a malformed name
    // there is no error.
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
    // branchTaken is also set when the enclosing branch is off, so this one test covers both
    // reasons to stay off.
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
    // Dropping bit 0 brings back the state of the enclosing level: 0b110, an inner branch that is
    // off within an active one, becomes 0b11 and output is on again.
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
        // The macro must leave the list before it is destroyed, because ~Macro deletes whatever
        // follows it, which here is every real macro.
        ~DefinedInFront()
        {
            list = macro.next;
            macro.next = 0;
        }
    };
    Token expanded;
    {
        DefinedInFront definedMacro(macroList);
        // Must be constructed after definedMacro: it copies the list head as it is at that moment,
        // and would not find `defined` otherwise.
        CPreprocessor cpp(body, bodyLine, *this);
        expanded = cpp.ParseText(body, bodyLine);
    }
    if (expanded.kind == Token::TK_ERROR)
        return false;

    CPreprocessor cpp(expanded, bodyLine, *this);
    Token first;
    // Looks ahead only to catch a condition that is blank after expansion, such as a name defined
    // as nothing; source is then set back to the start for the real evaluation.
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
    // With N defined as 3, "#if N > 2" arrives here as "3 > 2" and gives 1. Evaluation has to
    // reach the end of the text, so a leftover token makes the condition an error.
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

}
