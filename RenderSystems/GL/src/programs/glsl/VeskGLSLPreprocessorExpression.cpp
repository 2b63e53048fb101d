/*
 * Evaluates an #if expression on 32-bit integers by precedence climbing. GetExpression reads one
 * operand into its result parameter, folds in the operators that bind tighter than the priority it
 * was given, and returns the first token it did not use, so that the level above can go on from
 * there. Between steps a value lives in a token as decimal text, which SetValue writes and
 * GetValue reads back. Errors travel up as TK_ERROR tokens, passed on before the operands are
 * touched.
 */
#include "programs/glsl/VeskGLSLPreprocessorText.h"

#include <climits>
#include <cstdio>

namespace Vesk {

using namespace GLSLPreprocessorText;

// ---- expressions ---------------------------------------------------------------------

namespace {

// A higher number binds tighter, and 0 means the token is no binary operator, which GetExpression
// reports. Priorities start at 2 and end at 11, because GetExpression passes 1 for the inside of a
// parenthesis and 12 for the operand of a unary operator.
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
    // The arithmetic runs on unsigned copies, since signed overflow is undefined in C++ while
    // unsigned arithmetic wraps.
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
        // The count is taken modulo 32, because a shift by 32 or more is undefined: 1 << 33 gives
        // 2.
        if (c1 == '<')
            result = int32_t(ua << (ub & 31));
        else
            result = c1 ? a <= b : a < b;
        return true;
    case '>':
        if (c1 == '>')
        {
            // For -8 >> 1, ~ua is 7, 7 >> 1 is 3, and ~3 is -4.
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
        // The true quotient, 2147483648, does not fit in 32 bits and the division is undefined, so
        // the wrapped quotient and a remainder of 0 are given directly.
        if (a == INT32_MIN && b == -1)
            result = c0 == '/' ? INT32_MIN : 0;
        else
            result = c0 == '/' ? a / b : a % b;
        return true;
    }
    // GetExpression does not get here, as it refuses operators of priority 0 before applying them.
    result = 0;
    return true;
}

// Line ends are skipped like blanks, so a newline does not end an expression.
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
    // Fails without a message of its own; GetExpression then names the operand that is missing, as
    // for "1 +".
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

// For "2 * 3 + 4", the '*' asks for its right operand at priority 11; that call reads 3, meets '+'
// of priority 10 and returns it. This level stores 6, then folds '+' and ends with 10.
Token CPreprocessor::GetExpression(Token& result, int exprLine, int priority)
{
    // Each parenthesis, unary operator and right operand costs one level of recursion, so the
    // limit bounds the stack. ExpandMacro counts on the same nesting member.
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
        // Priority 12 is above any binary operator, so the operand stops at the first one: "-2 +
        // 3" is (-2) + 3. The operator comes back in op, which is why only the other branch reads
        // one.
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
            // The inner value replaces the '(' in result, so from here on the parenthesis is an
            // ordinary operand.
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
        // Equal priority returns too, which makes operators group to the left: "8 - 3 - 2" is (8 -
        // 3) - 2 = 3.
        if (opPriority <= priority)
            return op;

        Token right;
        Token next = GetExpression(right, exprLine, opPriority);
        if (next.kind == Token::TK_ERROR)
            return next;

        // Operators that reach this point have at most two characters, so the longest message is
        // 37 characters and its terminator. op.text has no terminator of its own, hence the
        // explicit length.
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
        // The token that ended the right operand is the next operator to weigh here; reading
        // another would lose it.
        op = std::move(next);
    }
}

}
