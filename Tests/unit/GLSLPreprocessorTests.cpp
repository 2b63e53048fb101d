// The GLSL preprocessor: tables of inputs and exact outputs, every message with its line,
// line keeping, the no-copy result, and a comparison with glslangValidator -E.

#include <gtest/gtest.h>

#include "programs/glsl/VeskGLSLPreprocessor.h"
#include "VeskLogManager.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#endif

using Vesk::CPreprocessor;
using namespace std::string_literals;
typedef CPreprocessor::Token Token;

namespace {

// The message handler is a static function pointer of CPreprocessor, so the list it fills is
// reached through this global. It is null unless a Messages object is alive, and it holds one list
// at a time, so Messages objects must not be nested.
std::vector<std::string>* gMessages = 0;

void collect(void*, int line, const char* error, const char* token, size_t tokenLength)
{
    char buffer[1000];
    if (token)
        std::snprintf(buffer, sizeof buffer, "line %d: %s: `%.*s'", line, error, int(tokenLength), token);
    else
        std::snprintf(buffer, sizeof buffer, "line %d: %s", line, error);
    // Without a live Messages object the message is dropped instead of written through a null
    // pointer.
    if (gMessages)
        gMessages->push_back(buffer);
}

/// The result of one Parse through the character form, as the GLSL program uses it.
struct Result
{
    // Starts as failure and is settled in run from the returned pointer, the length and the
    // messages together.
    bool ok = false;
    std::string text;
    bool borrowed = false;  ///< the output points into the input
    std::vector<std::string> messages;
};

// Name and value pairs in the order they are given. A name may occur twice, in which case the
// later one wins: N without a value and then N as 3 expands to 3.
typedef std::vector<std::pair<std::string, std::string>> Defines;

/// Routes the messages into a list for its lifetime.
struct Messages
{
    std::vector<std::string> list;
    // The handler found on construction, put back by the destructor.
    CPreprocessor::ErrorHandlerFunc previous;
    Messages() : previous(CPreprocessor::ErrorHandler)
    {
        CPreprocessor::ErrorHandler = collect;
        gMessages = &list;
    }
    // Restoring the handler matters beyond this object: DefaultErrorWritesTheHostLog asserts that
    // the default handler is installed, whichever tests ran before it in the same process.
    ~Messages()
    {
        CPreprocessor::ErrorHandler = previous;
        gMessages = 0;
    }
};

void define(CPreprocessor& cpp, const Defines& defines)
{
    for (const auto& d : defines)
    {
        // An empty value takes the numeric form of Define with 1, so a pair with an empty second
        // string makes the name expand to 1, not to nothing. A test that needs an empty macro
        // writes a #define in its source or, as one expression row does, gives a single blank.
        if (d.second.empty())
            cpp.Define(d.first.data(), d.first.size(), 1);
        else
            cpp.Define(d.first.data(), d.first.size(), d.second.data(), d.second.size());
    }
}

// Parses the source with a fresh preprocessor, so no macro carries over from one case to the next.
// The output is copied into the Result and the buffer released here, which leaves callers with
// nothing to free.
Result run(const std::string& source, const Defines& defines = Defines())
{
    // Declared before the preprocessor, so the handler is in place for the Define calls and stays
    // until after the preprocessor is destroyed.
    Messages messages;
    Result r;
    CPreprocessor cpp;
    define(cpp, defines);
    // The input in a buffer of its own, so a view past its end is caught.
    std::vector<char> input(source.begin(), source.end());
    // The odd start value shows whether Parse writes the length. A null result that left 123 in
    // place would count as failure in the next check but one.
    size_t length = 123;
    const char* out = cpp.Parse(input.data(), input.size(), length);
    // First guess: a pointer, or null with length 0. The loop at the end takes the null case back
    // when a message that is not a warning was reported.
    r.ok = out != 0 || length == 0;
    if (out)
    {
        r.text.assign(out, length);
        // Output that starts inside the input buffer is a view of it and must not be freed.
        // Anything else is a buffer handed over by Parse, which is released with free after the
        // text has been copied.
        r.borrowed = out >= input.data() && out < input.data() + input.size();
        if (!r.borrowed)
            std::free(const_cast<char*>(out));
    }
    r.messages = messages.list;
    // Null also stands for an empty output; an error is known by its message.
    if (!out)
        for (const std::string& m : r.messages)
            if (m.find(": Warning:") == std::string::npos)
                r.ok = false;
    return r;
}

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// ---- Token -------------------------------------------------------------------------

TEST(GLSLPreprocessorToken, AppendGrowsViewsOfAdjacentTextAndCopiesOtherwise)
{
    // An array with a fixed address, so the checks below can tell a view, whose text pointer
    // equals a position in it, from a copy.
    const char source[] = "abcdef";
    Token t;
    t.Append(source, 2);
    EXPECT_EQ(t.text, source);
    EXPECT_EQ(t.allocated, 0u);
    t.Append(source + 2, 2);
    EXPECT_EQ(t.text, source) << "adjacent text only lengthens the view";
    EXPECT_EQ(t.length, 4u);
    // The view ends after "abcd" and this append starts at "f", leaving out "e". One view cannot
    // cover both parts, so the token has to change to a buffer of its own holding "abcdf".
    t.Append(source + 5, 1);
    EXPECT_NE(t.text, source);
    EXPECT_EQ(t.allocated, 64u) << "buffers start at 64 bytes";
    EXPECT_EQ(std::string(t.text, t.length), "abcdf");
    // 5 + 100 = 105 characters no longer fit in 64 bytes, and the next power of two is 128.
    std::string big(100, 'x');
    t.Append(big.data(), big.size());
    EXPECT_EQ(t.allocated, 128u) << "and grow by powers of two";
    EXPECT_EQ(std::string(t.text, t.length), "abcdf" + big);

    // Two owners of one buffer would free it twice, so copying has to duplicate it.
    Token copy(t);
    EXPECT_NE(copy.text, t.text) << "a copy of an owning token owns its own buffer";
    EXPECT_EQ(std::string(copy.text, copy.length), std::string(t.text, t.length));
    Token empty;
    // The empty target takes over the 105 characters and the source token gives up ownership,
    // which leaves the buffer with one owner.
    empty.Append(std::move(copy));
    EXPECT_EQ(copy.allocated, 0u) << "moving into an empty token hands the buffer over";
    EXPECT_EQ(empty.length, 105u);
}

TEST(GLSLPreprocessorToken, LineFeedsAndCounting)
{
    Token t;
    t.AppendNL(3);
    EXPECT_EQ(t.allocated, 0u) << "short runs of line feeds are views of a constant";
    EXPECT_EQ(t.CountNL(), 3);
    // Zero and negative counts add nothing, so callers may pass the result of a subtraction
    // without testing it.
    t.AppendNL(0);
    t.AppendNL(-2);
    EXPECT_EQ(t.CountNL(), 3);
    // 3 + 20 line feeds must read back as one run of 23, however the token stores them.
    t.AppendNL(20);
    EXPECT_EQ(t.CountNL(), 23);
    EXPECT_EQ(std::string(t.text, t.length), std::string(23, '\n'));
    // The kind decides here, not the text: an end-of-source token counts no lines even when its
    // text holds a line feed.
    Token eos(Token::TK_EOS, "\n", 1);
    EXPECT_EQ(eos.CountNL(), 0);
}

TEST(GLSLPreprocessorToken, GetValueParsesCIntegers)
{
    // The rows show the number rules. A leading 0 means octal (017 is 15, 08 fails), 0x is
    // hexadecimal but 0X is refused, and blanks may surround the number but nothing else may
    // follow it. Values wrap to 32 bits: 4294967295 gives -1 and 4294967296 gives 0. The smallest
    // value is written as a subtraction because its positive part does not fit a 32-bit long.
    struct Case
    {
        const char* text;
        bool ok;
        // Compared only when ok is true; the failing rows hold 0 as a filler.
        long value;
    } cases[] = {
        {"42", true, 42},         {"0x1F", true, 31},      {"0xff", true, 255},   {"017", true, 15},
        {"0", true, 0},           {"  12  ", true, 12},    {"12 3", false, 0},    {"12a", false, 0},
        {"08", false, 0},         {"0X10", false, 0},      {"1.5", false, 0},     {"-1", true, -1},
        {"-2147483648", true, -2147483647L - 1}, {"- 1", false, 0}, {"-", true, 0},
        {"2147483647", true, 2147483647L},                 {"4294967295", true, -1},
        {"4294967296", true, 0},  {"2147483648", true, -2147483647L - 1},
    };
    for (const Case& c : cases)
    {
        Token t(Token::TK_NUMBER, c.text, std::strlen(c.text));
        // No row expects -99, so a call that reports success without writing the value is caught.
        long v = -99;
        EXPECT_EQ(t.GetValue(v), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    Token n;
    // SetValue turns an empty token into a number token with decimal text, sign included.
    n.SetValue(-305);
    EXPECT_EQ(n.kind, Token::TK_NUMBER);
    EXPECT_EQ(std::string(n.text, n.length), "-305");
}

// ---- output ------------------------------------------------------------------------

struct Case
{
    const char* name;
    const char* source;
    // The exact output, blanks and line feeds included.
    const char* output;
    Defines defines = {};
};

// Requires success, the exact text and an empty message list, so even a warning fails a row.
void expectOutputs(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        Result r = run(c.source, c.defines);
        EXPECT_TRUE(r.ok) << c.name << ": " << (r.messages.empty() ? "" : r.messages[0]);
        EXPECT_EQ(r.text, c.output) << c.name;
        // Indexing the list is fine here because the streamed part is evaluated only when the
        // check fails, and then the list has an entry. The first check can fail with an empty
        // list, so it tests for that before indexing.
        EXPECT_TRUE(r.messages.empty()) << c.name << ": " << r.messages[0];
    }
}

// A handled directive leaves its line feed behind, which is why the outputs begin with one empty
// line per definition. A macro that is being expanded is not expanded again inside its own value:
// with A as B and B as A, the name A goes to B, then to A, and stops there.
TEST(GLSLPreprocessor, Macros)
{
    // Some rows worth tracing. With A defined as A+1, F(A) gives [A+1]: the argument is expanded
    // once, and the A left over is not picked up again. In the call over two lines, the line feed
    // swallowed by the argument list is put back after the expansion, so the following x stays on
    // its source line. The bare name of a function-like macro is left alone, but a blank before
    // the parenthesis still makes a call.
    expectOutputs({
        {"object-like", "#define A 1\nA A\n", "\n1 1\n"},
        {"empty value", "#define E\n[E]\n", "\n[]\n"},
        {"function-like", "#define F(x) (x*2)\nF(3)\n", "\n(3*2)\n"},
        {"empty argument", "#define F(x) (x*2)\nF()\n", "\n(*2)\n"},
        {"missing arguments are empty", "#define F(a, b) a-b\nF(1)\n", "\n1-\n"},
        {"blanks around arguments", "#define F(a, b) a-b\nF(  1 ,\t2  )\n", "\n1-2\n"},
        {"nested calls", "#define F(x) (x*2)\nF(F(1))\n", "\n((1*2)*2)\n"},
        {"parentheses nest in arguments", "#define F(x) [x]\nF(max(a, b))\n", "\n[max(a, b)]\n"},
        {"three parameters", "#define F(a, b, c) a|b|c\nF((1, 2), f(3, 4), 5)\n", "\n(1, 2)|f(3, 4)|5\n"},
        {"argument uses other macros", "#define N 4\n#define F(x) x+x\nF(N)\n", "\n\n4+4\n"},
        {"arguments are expanded once", "#define A A+1\n#define F(x) [x]\nF(A)\n", "\n\n[A+1]\n"},
        {"a macro used in a value does not see the caller's parameters", "#define B x\n#define F(x) B x\nF(1)\n",
         "\n\nx 1\n"},
        {"a caller's parameters stay its own",
         "#define SQR(x) ((x) * (x))\n#define ATTEN(d) SQR(d)\nATTEN(length(d))\n", "\n\n((length(d)) * (length(d)))\n"},
        {"value uses a later macro", "#define A B\n#define B 7\nA\n", "\n\n7\n"},
        {"recursion guard", "#define A A+1\nA\n", "\nA+1\n"},
        {"mutual recursion", "#define A B\n#define B A\nA B\n", "\n\nA B\n"},
        {"function calling itself", "#define F(x) F(x)\nF(1)\n", "\nF(1)\n"},
        {"redefinition: newest wins", "#define A 1\n#define A 2\nA\n", "\n\n2\n"},
        {"undef", "#define A 1\n#undef A\nA\n", "\n\nA\n"},
        {"undef of the unknown", "#undef NOPE\nx\n", "\nx\n"},
        {"object-like value in parentheses", "#define PI (3.14)\nPI\n", "\n(3.14)\n"},
        {"bare name of a function-like macro", "#define F(x) [x]\nF + F (2) F\n", "\nF + [2] F\n"},
        {"name from a definition line", "#define F(x) x\nuniform sampler2D F;\n", "\nuniform sampler2D F;\n"},
        {"call over two lines", "#define F(a, b) a+b\nF(1,\n2) x\n", "\n1+2\n x\n"},
        {"comment in an argument is a blank", "#define F(x) [x]\nF(a/**/b)\n", "\n[a b]\n"},
        {"line end in an argument is a blank", "#define F(x) [x]\nF(a\nb)\n", "\n[a b]\n\n"},
        {"continued definition", "#define L 1 + \\\n 2\nL\n", "\n\n1 +  2\n"},
        {"comment in a definition", "#define C 1/* c */2\nC\n", "\n1 2\n"},
        {"numbers are not names", "#define e 9\n1e5 e\n", "\n1e5 9\n"},
        {"strings are not expanded", "#define A 1\n\"A\" 'A'\n", "\n\"A\" 'A'\n"},
        {"given number", "N\n", "3\n", {{"N", ""}, {"N", "3"}}},
        {"given text", "X;\n", "foo bar;\n", {{"X", "foo bar"}}},
        {"given then redefined", "#define X 2\nX\n", "\n2\n", {{"X", "1"}}},
    });
}

TEST(GLSLPreprocessor, Conditionals)
{
    const char* ifdef = "#ifdef A\nyes\n#else\nno\n#endif\n";
    const char* chain = "#if X == 1\none\n#elif X == 2\ntwo\n#elif X == 3\nthree\n#else\nother\n#endif\n";
    // Both branches define X, so the last line tells which definition was carried out: 1 with A, 2
    // without. If the disabled branch still defined macros, the case with A would end in 2.
    const char* disabledDefine = "#ifdef A\n#define X 1\n#else\n#define X 2\n#endif\nX\n";
    // A disabled #if still has to be counted, or its #endif would close the outer one, but its
    // expression must not be evaluated: 1/0 there would report a division by zero. The last row
    // nests 31 levels, the deepest that is accepted. Its c_str pointers belong to temporaries that
    // live until the expectOutputs call ends, so the rows must stay inside that call.
    expectOutputs({
        {"ifdef, undefined", ifdef, "\n\n\nno\n\n"},
        {"ifdef, defined", ifdef, "\nyes\n\n\n\n", {{"A", ""}}},
        {"ifndef", "#ifndef A\nyes\n#endif\n", "\nyes\n\n"},
        {"ifndef, defined", "#ifndef A\nyes\n#endif\n", "\n\n\n", {{"A", ""}}},
        {"nesting", "#if 1\n#if 0\na\n#else\nb\n#endif\n#endif\n", "\n\n\n\nb\n\n\n"},
        {"inner else of a disabled branch stays off", "#if 0\n#if 0\n#else\nx\n#endif\n#endif\n", "\n\n\n\n\n\n"},
        {"elif 1", chain, "\none\n\n\n\n\n\n\n\n", {{"X", "1"}}},
        {"elif 2", chain, "\n\n\ntwo\n\n\n\n\n\n", {{"X", "2"}}},
        {"elif 3", chain, "\n\n\n\n\nthree\n\n\n\n", {{"X", "3"}}},
        {"elif none", chain, "\n\n\n\n\n\n\nother\n\n", {{"X", "4"}}},
        {"only the first true elif", "#if 0\n#elif 1\na\n#elif 1\nb\n#endif\n", "\n\na\n\n\n\n"},
        {"elif after a taken branch is not evaluated", "#if 1\na\n#elif 1/0\nb\n#endif\n", "\na\n\n\n\n"},
        {"elif in a disabled branch", "#if 0\n#if 0\n#elif 1\nx\n#endif\n#endif\n", "\n\n\n\n\n\n"},
        {"define in a disabled branch: A defined", disabledDefine, "\n\n\n\n\n1\n", {{"A", ""}}},
        {"define in a disabled branch: A undefined", disabledDefine, "\n\n\n\n\n2\n"},
        {"undef in a disabled branch", "#define X 1\n#if 0\n#undef X\n#endif\nX\n", "\n\n\n\n1\n"},
        {"disabled expressions are not evaluated", "#if 0\n#if 1/0\n#elif 2/0\n#endif\n#endif\nok\n",
         "\n\n\n\n\nok\n"},
        {"disabled macro calls are not read", "#define F(x) x\n#if 0\nF(1, 2, 3)\n#endif\n", "\n\n\n\n"},
        {"disabled directives of any kind", "#if 0\n#ifdef 3\n#undef 4\n#version 1\n#endif\n#endif\n",
         "\n\n\n\n\n\n"},
        {"version, extension, pragma, line pass", "#version 120\n#extension GL_ARB_x : enable\n#pragma a(b)\n#line 4\n",
         "#version 120\n#extension GL_ARB_x : enable\n#pragma a(b)\n#line 4\n"},
        {"the rest of a passed line is expanded", "#define ON enable\n#extension GL_ARB_x : ON\n",
         "\n#extension GL_ARB_x : enable\n"},
        {"directive word without a blank", "#if(1)\nx\n#endif\n", "\nx\n\n"},
        {"blanks around '#'", "#  define A 1\n# if A\nx\n #endif\n", "\n\nx\n \n"},
        {"null directive", "#\n#define X 1\nX\n", "#\n\n1\n"},
        {"'#' inside a line", "a # b\n", "a # b\n"},
        {"31 levels", (repeat("#ifdef A\n", 31) + "x\n" + repeat("#endif\n", 31)).c_str(),
         (repeat("\n", 31) + "x\n" + repeat("\n", 31)).c_str(), {{"A", ""}}},
    });
}

TEST(GLSLPreprocessor, Expressions)
{
    struct Expr
    {
        const char* expr;
        // Whether the expression must select the #if branch; any nonzero result counts as true.
        bool value;
        Defines defines = {};
        // Source placed before the #if, for rows that need a macro with parameters or a computed
        // value; null when there is none.
        const char* prelude = 0;
    } cases[] = {
        {"1 + 2 * 3 == 7", true},
        {"(1 + 2) * 3 == 9", true},
        {"10 - 4 - 3 == 3", true},
        {"100 / 10 / 5 == 2", true},
        {"2 * 3 % 4 == 2", true},
        {"1 << 2 + 1 == 8", true},
        {"(1 | 2 ^ 3 & 1) == 3", true},
        {"1 < 2 == 1", true},
        {"0 || 0 && 1", false},
        {"1 || 0 && 0", true},
        {"-1 < 0", true},
        {"-7 / 2 == -3 && -7 % 2 == -1", true},
        {"!0 && !5 == 0", true},
        {"~0 == -1", true},
        {"- - 1 == 1", true},
        {"+3 == 3", true},
        {"-(2 + 3) == -5", true},
        {"0x10 == 16", true},
        {"010 == 8", true},
        {"1 != 1", false},
        {"3 >= 3 && 3 <= 3 && 4 > 3", true},
        {"0", false},
        {"7", true},
        {"UNDEFINED == 0", true},
        {"UNDEFINED", false},
        {"defined(X) && X > 2", true, {{"X", "3"}}},
        {"defined(X) && X > 2", false},
        {"defined( X ) || !defined(Y)", true, {{"X", ""}}},
        {"defined(X)", true, {{"X", " "}}},
        {"A == 1", true, {{"A", "A+1"}}},
        {"F(2) == 4 && F(F(1)) == 4", true, {}, "#define F(x) (x * 2)\n"},
        {"DEF", true, {{"X", ""}}, "#define DEF defined(X)\n"},
        // 32-bit arithmetic: wrapping, shifts taken modulo 32, the most negative value.
        {"2147483647 + 1 == -2147483647 - 1", true},
        {"65536 * 65536 == 0", true},
        {"(-2147483647 - 1) / -1 == -2147483647 - 1", true},
        {"(-2147483647 - 1) % -1 == 0", true},
        {"1 << 33 == 2", true},
        {"1 << -1 == -2147483647 - 1", true},
        {"-8 >> 1 == -4", true},
        {"-1 >> 40 == -1", true},
        {"1 >> 31 == 0", true},
        {"-(-2147483647 - 1) == -2147483647 - 1", true},
        {"4294967295 == -1", true},
    };
    // The rows pin down precedence as in C. In 1 | 2 ^ 3 & 1 the & gives 1, the ^ gives 3 and the
    // | gives 3; 1 << 2 + 1 shifts by 3. Shift counts are taken modulo 32, so 33 shifts by 1 and
    // -1 by 31. A given as A+1 becomes A+1 with the inner A unknown, thus 0+1.
    for (const Expr& e : cases)
    {
        // The #if prints T and the #else prints N, so the chosen branch can be read from the
        // output.
        std::string source = std::string(e.prelude ? e.prelude : "") + "#if " + e.expr + "\nT\n#else\nN\n#endif\n";
        Result r = run(source, e.defines);
        ASSERT_TRUE(r.ok) << e.expr << ": " << r.messages[0];
        EXPECT_TRUE(r.messages.empty()) << e.expr << ": " << r.messages[0];
        // The line feeds on both sides make this a match of a whole line, so a stray letter
        // elsewhere in the output does not count.
        EXPECT_NE(r.text.find(e.value ? "\nT\n" : "\nN\n"), std::string::npos) << e.expr;
        // The other branch must be absent, which catches a conditional that lets both through.
        EXPECT_EQ(r.text.find(e.value ? "\nN\n" : "\nT\n"), std::string::npos) << e.expr;
    }
}

// ---- lines ---------------------------------------------------------------------------

TEST(GLSLPreprocessor, EverySourceLineStaysOnItsLine)
{
    // Visible lines carry their number; output line N must hold exactly the marks of
    // source line N, through everything that removes or joins text. (A continuation
    // joins L11 to line 10 and leaves line 11 empty, as it should.)
    const char* source = "L1 /* a comment\n"
                         "over three\n"
                         "lines */ L3\n"
                         "#define F(a, b) a b\n"
                         "L5 F(x,\n"
                         "  y) L6\n"
                         "#if 0\n"
                         "L8\n"
                         "#else\n"
                         "L10 \\\n"
                         "L11\n"
                         "#endif\n"
                         "#define LONG 1 \\\n"
                         "   + 2\n"
                         "L15 // comment\n"
                         "#ifdef NOPE\n"
                         "#elif 1 /* a comment in\n"
                         "a directive */\n"
                         "L19\n"
                         "#endif\n"
                         "L21\r\n"
                         "L22 F(/* ... \n"
                         "... */ p, q) L23\n"
                         "L24";
    const std::vector<std::string> expected = {
        "L1", "", "L3", "", "L5 x y", "L6", "", "", "", "L10 L11", "", "", "", "", "L15", "", "", "",
        "L19", "", "L21", "L22 p q", "L23", "L24"};
    Result r = run(source);
    ASSERT_TRUE(r.ok) << r.messages[0];
    std::vector<std::string> lines;
    std::stringstream s(r.text);
    for (std::string l; std::getline(s, l);)
    {
        std::istringstream words(l);
        std::string joined;
        for (std::string w; words >> w;)
            joined += (joined.empty() ? "" : " ") + w;
        lines.push_back(joined);
    }
    EXPECT_EQ(lines, expected) << r.text;
}

TEST(GLSLPreprocessor, LineFeedsOfRemovedText)
{
    expectOutputs({
        {"an if 0 group of five lines", "#if 0\na\nb\nc\n#endif\n", "\n\n\n\n\n"},
        {"a two-line block comment", "a/* x\ny */b\n", "a \nb\n"},
        {"a directive over two lines", "#define A 1 \\\n 2\nA\n", "\n\n1  2\n"},
        {"a continuation on the last line", "a\\\n", "a\n"},
        {"a continued line before a directive", "a\\\n#if 0\n#endif\nb\n", "a\n\n\nb\n"},
        {"CR LF line ends", "#if 0\r\nx\r\n#endif\r\ny\r\n", "\n\n\r\ny\r\n"},
        {"a directive continued over CR LF", "#define A 1 \\\r\n 2\r\nA\r\n", "\n\r\n1  2\r\n"},
        {"a lone CR is a blank, not a line end", "#define A x\nA\r#undef A\nA\n", "\nx\r#undef x\nx\n"},
    });
}

// ---- no copies -------------------------------------------------------------------------

TEST(GLSLPreprocessor, UnchangedTextComesBackAsTheInputItself)
{
    // Nothing here needs a change: there are no macros, comments or conditionals, and #version
    // passes through.
    const std::string plain = "#version 120\nuniform vec4 c;\nvoid main() { gl_FragColor = c * 2.0; }\n";
    CPreprocessor cpp;
    size_t length = 0;
    const char* out = cpp.Parse(plain.data(), plain.size(), length);
    // Compares addresses, not text, so an identical copy would fail. The result belongs to the
    // string above and is not freed.
    EXPECT_EQ(out, plain.data());
    EXPECT_EQ(length, plain.size());

    Result changed = run("a /* b */ c\n");
    EXPECT_FALSE(changed.borrowed);
    // Three blanks: the one before the comment, the one that replaces it and the one after it.
    EXPECT_EQ(changed.text, "a   c\n");

    // Output made only of a value given to Define is copied: it is freed as the
    // preprocessor's own buffer, never as a pointer into the caller's strings.
    Result given = run("X", {{"X", "from the caller"}});
    EXPECT_FALSE(given.borrowed);
    EXPECT_EQ(given.text, "from the caller");
    // Tokens may hold short runs of line feeds as a view of a constant. Since run frees what does
    // not point into its input, such output has to arrive in a buffer of its own.
    Result newlines = run("#if 0\n#endif\n");
    EXPECT_EQ(newlines.text, "\n\n");

    // A nonzero start value shows that the length is written for empty input too. Null with length
    // 0 is an empty result, not an error.
    size_t emptyLength = 7;
    EXPECT_EQ(cpp.Parse("", 0, emptyLength), nullptr);
    EXPECT_EQ(emptyLength, 0u);
}

TEST(GLSLPreprocessor, MacrosOutliveTheTextThatDefinedThem)
{
    // One preprocessor serves both Parse calls, since the macros of the first text have to be
    // there for the second.
    CPreprocessor cpp;
    size_t length;
    {
        std::string first = "#define F(x) (x + 1)\n#define G F(2)\n";
        const char* out = cpp.Parse(first.data(), first.size(), length);
        ASSERT_NE(out, nullptr);
        // The same ownership test as in run: a pointer into the input is a view, anything else has
        // to be freed.
        if (out < first.data() || out >= first.data() + first.size())
            std::free(const_cast<char*>(out));
        // Overwrites the source before it goes out of scope. A macro that still viewed this text
        // would expand to # signs even if the freed memory happened to keep its contents.
        first.assign(first.size(), '#');
    }
    std::string second = "G\n";
    const char* out = cpp.Parse(second.data(), second.size(), length);
    ASSERT_NE(out, nullptr);
    // G expands to F(2) and that to (2 + 1), so both the name with parameters and the plain one
    // are read back from the first text.
    EXPECT_EQ(std::string(out, length), "(2 + 1)\n");
    // No ownership test is needed, because the expansion differs from the input and cannot be a
    // view of it.
    std::free(const_cast<char*>(out));
    // The first call removes the macro and says so; the second finds nothing left.
    EXPECT_TRUE(cpp.Undef("G", 1));
    EXPECT_FALSE(cpp.Undef("G", 1));
}

// ---- messages ----------------------------------------------------------------------------

struct ErrorCase
{
    // A std::string because some rows contain a null character. Those use the s suffix, which
    // takes the length from the literal instead of stopping at the first null.
    std::string source;
    // The complete list in order, so an extra follow-up message fails the row as much as a missing
    // one.
    std::vector<std::string> messages;
    bool ok;  ///< warnings only
};

TEST(GLSLPreprocessor, EveryMessageWithItsLine)
{
    // Seventeen arguments for a macro with one parameter. Two or three arguments give the message
    // with both counts, but this many are refused while the list is still being read.
    const std::string seventeen = "#define F(x) x\nF(" + repeat("1,", 16) + "1)\n";
    const std::string tooDeep = repeat("#if 1\n", 31) + "#ifdef A\n";
    // Details that are easy to break: an unclosed #if is reported at the end of the source, after
    // the last line feed, not where it was opened. #ifndef shares its message with #ifdef. A bad
    // operand can give two messages, one for itself and one from the operator that needed it. The
    // cut message keeps 59 characters because the sixtieth place holds the terminator. A null
    // character is found inside comments and disabled branches as well.
    const std::vector<ErrorCase> cases = {
        {"#if 1\nx\n", {"line 3: Unclosed #if at end of source"}, false},
        {"a\n#else\n", {"line 2: #else without #if"}, false},
        {"a\n\n#endif\n", {"line 3: #endif without #if"}, false},
        {"#if 1\n#else junk\n#endif\n", {"line 2: Warning: Ignoring garbage after #else: `junk'"}, true},
        {"#if 1\n#endif junk 2\n", {"line 2: Warning: Ignoring garbage after #endif: `junk 2'"}, true},
        {"\n#define 1\n", {"line 2: Macro name expected after #define"}, false},
        {"#define\n", {"line 1: Macro name expected after #define"}, false},
        {"#undef 1\n", {"line 1: Expecting a macro name after #undef, got: `1'"}, false},
        {"#undef\n", {"line 1: Expecting a macro name after #undef, got"}, false},
        {"#ifdef (\n#endif\n", {"line 1: Expecting a macro name after #ifdef, got: `('"}, false},
        {"#ifndef 2\n#endif\n", {"line 1: Expecting a macro name after #ifdef, got: `2'"}, false},
        {"#undef A B\n", {"line 1: Warning: Ignoring garbage after directive: `B'"}, true},
        {"#ifdef A junk\n#endif\n", {"line 1: Warning: Ignoring garbage after directive: `junk'"}, true},
        {"#ifndef A /* fine */ // fine\n#endif\n", {}, true},
        {tooDeep.c_str(), {"line 32: Too many embedded #if directives"}, false},
        {"#define E\n#if E\n#endif\n", {"line 2: Trying to evaluate an empty expression"}, false},
        {"#if\n#endif\n", {"line 1: Trying to evaluate an empty expression"}, false},
        {"#if 1 2\n#endif\n", {"line 1: Garbage after expression: `2'"}, false},
        {"#if 08\n#endif\n", {"line 1: Not a numeric expression: `08'"}, false},
        {"#if 08 + 1\n#endif\n", {"line 1: Not a numeric expression: `08'",
                                  "line 1: Left operand of '+' is not a number: `08'"}, false},
        {"#if \"s\"\n#endif\n", {"line 1: Unexpected token: `\"s\"'"}, false},
        {"#if !\n#endif\n", {"line 1: Unary '!' not applicable"}, false},
        {"#if -\"s\"\n#endif\n", {"line 1: Unexpected token: `\"s\"'", "line 1: Unary '-' not applicable: `\"s\"'"}, false},
        {"#if (1\n#endif\n", {"line 1: Unclosed parenthesis in #if expression"}, false},
        {"#if 1 ^^ 1\n#endif\n", {"line 1: Expecting operator, got: `^^'"}, false},
        {"#if 1 ] 1\n#endif\n", {"line 1: Expecting operator, got: `]'"}, false},
        {"#if 'a' + 1\n#endif\n", {"line 1: Unexpected token: `'a''", "line 1: Left operand of '+' is not a number: `'a''"}, false},
        {"\n#if 1 *\n#endif\n", {"line 2: Right operand of '*' is not a number"}, false},
        {"#if 1 / 0\n#endif\n", {"line 1: Division by zero"}, false},
        {"#if 1 % (2 - 2)\n#endif\n", {"line 1: Division by zero"}, false},
        {"#if defined X\n#endif\n", {"line 1: The defined() function takes exactly one argument"}, false},
        {"#if defined\n#endif\n", {"line 1: The defined() function takes exactly one argument"}, false},
        {"#if defined(1)\n#endif\n", {"line 1: Unexpected token: `1'"}, false},
        {"#define F(x) x\n\nF(1, 2)\n", {"line 3: Macro `F' passed 2 arguments, but takes just 1"}, false},
        {"#define A_RATHER_LONG_MACRO_NAME(x) x\nA_RATHER_LONG_MACRO_NAME(1, 2, 3)\n",
         // formatted into 60 characters
         {"line 2: " + std::string("Macro `A_RATHER_LONG_MACRO_NAME' passed 3 arguments, but takes just 1").substr(0, 59)},
         false},
        {"#define F(x) x\nF(1\n\n", {"line 4: Unfinished list of arguments"}, false},
        {"#define F(x\n", {"line 1: Unfinished list of arguments"}, false},
        {"#define F(x y) x\n", {"line 1: Unexpected token: `x'"}, false},
        {"#define F(x,\n", {"line 1: Unfinished list of arguments"}, false},
        {"#define F(1) x\n", {"line 1: Unexpected token: `1'"}, false},
        {seventeen.c_str(), {"line 2: Too many arguments to macro"}, false},
        // An error inside a macro's value counts lines within the value.
        {"#define F(x) x\n#define G F(1, 2)\n\nG\n", {"line 1: Macro `F' passed 2 arguments, but takes just 1"}, false},
        // Conditionals that the directives above cannot express.
        {"#if 1\n#else\n#else\n#endif\n", {"line 3: #else after #else"}, false},
        {"#if 0\n#else\n#elif 1\n#endif\n", {"line 3: #elif after #else"}, false},
        {"x\n#elif 1\n", {"line 2: #elif without #if"}, false},
        // The driver would stop reading at a NUL, wherever it stands.
        {"a\n\0b\n"s, {"line 2: Null character in source"}, false},
        {"a\r\n/* \0 */\n"s, {"line 2: Null character in source"}, false},
        {"#if 0\n\0\n#endif\n"s, {"line 2: Null character in source"}, false},
    };
    for (const ErrorCase& c : cases)
    {
        Result r = run(c.source);
        EXPECT_EQ(r.ok, c.ok) << c.source;
        EXPECT_EQ(r.messages, c.messages) << c.source;
        // An error discards the whole output, including good lines before it, while a warning
        // leaves it in place.
        if (!c.ok)
        {
            EXPECT_TRUE(r.text.empty()) << c.source;
        }
    }
}

TEST(GLSLPreprocessor, BoundsAreErrorsNotCrashes)
{
    // A chain of macros deeper than the bound.
    std::string chain;
    // M0 names M1, M1 names M2 and so on up to M400. No macro repeats, so the recursion guard does
    // not stop the chain and the depth bound has to.
    for (int i = 0; i < 400; ++i)
        chain += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
    Result deep = run(chain + "M0\n");
    EXPECT_FALSE(deep.ok);
    // A single message shows that the error ends the parse and is not repeated by the levels above
    // it.
    ASSERT_EQ(deep.messages.size(), 1u);
    // Searching backwards from position 0 tests the beginning of the message alone. The macro at
    // which the bound is met is left open, so the bound can be tuned without touching this test.
    EXPECT_EQ(deep.messages[0].rfind("line 1: Macro expansion nested too deeply: `M", 0), 0u) << deep.messages[0];
    // Cuts the chain just before M100 is defined. M0 to M99 remain, and the expansion ends at
    // M100, which is unknown by then and stays as text.
    Result fine = run(chain.substr(0, chain.find("#define M100 ")) + "M0\n");
    EXPECT_TRUE(fine.ok) << "a hundred levels are fine";
    EXPECT_NE(fine.text.find("M100"), std::string::npos);

    // Here the depth comes from calls within arguments instead of macros within values, a second
    // way into the same recursion.
    Result nestedCalls = run("#define F(x) x\n" + repeat("F(", 1000) + "1" + repeat(")", 1000) + "\n");
    EXPECT_FALSE(nestedCalls.ok);
    ASSERT_FALSE(nestedCalls.messages.empty());
    EXPECT_NE(nestedCalls.messages[0].find("Macro expansion nested too deeply"), std::string::npos);

    // Parentheses and unary operators each nest without the help of the other, so both need a
    // bound. The exact comparison also rules out follow-up messages from the levels above.
    Result parens = run("#if " + repeat("(", 5000) + "1" + repeat(")", 5000) + "\n#endif\n");
    EXPECT_EQ(parens.messages, std::vector<std::string>{"line 1: #if expression nested too deeply"});
    Result unary = run("#if " + repeat("-", 5000) + "1\n#endif\n");
    EXPECT_EQ(unary.messages, std::vector<std::string>{"line 1: #if expression nested too deeply"});
    // The bound must leave room for real use: a hundred parentheses still evaluate.
    EXPECT_TRUE(run("#if " + repeat("(", 100) + "1" + repeat(")", 100) + "\n#endif\n").ok);

    // Each level doubles the text: 2^40 copies are refused, not attempted.
    std::string doubling = "#define D0 xy\n";
    // D1 is D0 D0, D2 is D1 D1 and so on, so Dn holds 2^n copies of xy. Forty levels are not deep
    // enough for the nesting bound; it is the size of the output that has to be limited.
    for (int i = 1; i <= 40; ++i)
        doubling += "#define D" + std::to_string(i) + " D" + std::to_string(i - 1) + " D" + std::to_string(i - 1) + "\n";
    Result huge = run(doubling + "D40\n");
    EXPECT_FALSE(huge.ok);
    ASSERT_EQ(huge.messages.size(), 1u);
    EXPECT_NE(huge.messages[0].find("Macro expansion output too large"), std::string::npos) << huge.messages[0];
    Result big = run(doubling + "D10\n");
    EXPECT_TRUE(big.ok);
    // 41 line feeds from the definitions D0 to D40, then 2^10 = 1024 copies of xy at three
    // characters with their blank, minus the blank after the last copy, plus the final line feed:
    // 3113 in all.
    EXPECT_EQ(big.text.size(), 41 + 1024 * 3 - 1 + 1);
}

TEST(GLSLPreprocessor, DefaultErrorWritesTheHostLog)
{
    struct Capture : Vesk::LogListener
    {
        std::vector<std::string> lines;
        // Keeps the text of each logged message and checks its level on arrival, since the list
        // holds no levels.
        void messageLogged(const Vesk::String& m, Vesk::LogMessageLevel level, bool, const Vesk::String&, bool&) override
        {
            EXPECT_EQ(level, Vesk::LML_NORMAL);
            lines.push_back(m);
        }
    } capture;
    std::unique_ptr<Vesk::LogManager> owned;
    // The log manager is a singleton, so one is created only if the process has none yet; the
    // pointer then destroys it at the end of the test.
    if (!Vesk::LogManager::getSingletonPtr())
        owned.reset(new Vesk::LogManager());
    Vesk::Log* log = Vesk::LogManager::getSingleton().createLog("GLSLPreprocessorTests.log", true, false, true);
    log->addListener(&capture);
    // The test is about the default handler, so it cannot go through run, which installs its own.
    // This also checks that earlier tests have put the default back.
    ASSERT_EQ(CPreprocessor::ErrorHandler, &CPreprocessor::DefaultError);
    CPreprocessor cpp;
    size_t length;
    std::string source = "\n#undef 7\n";
    // An error gives null, while the warning below still gives output; both must reach the log.
    EXPECT_EQ(cpp.Parse(source.data(), source.size(), length), nullptr);
    std::string warning = "#undef A junk\n";
    EXPECT_NE(cpp.Parse(warning.data(), warning.size(), length), nullptr);
    // The listener lives on this function's stack, but the log may belong to a manager that
    // outlives the test, so it has to be taken off before the function returns.
    log->removeListener(&capture);
    // DefaultError ends its messages with a line feed, unlike collect; otherwise the wording is
    // the same.
    EXPECT_EQ(capture.lines, (std::vector<std::string>{"line 2: Expecting a macro name after #undef, got: `7'\n",
                                                         "line 1: Warning: Ignoring garbage after directive: `junk'\n"}));
}

// ---- against glslangValidator -E -------------------------------------------------------------

namespace fs = std::filesystem;

/// The tokens of a text line by line, ignoring blanks (glslang re-spaces its output).
std::vector<std::vector<std::string>> tokensPerLine(const std::string& text)
{
    // Starts with one empty line, so tokens before the first line feed have a place to go and
    // index i stands for source line i + 1.
    std::vector<std::vector<std::string>> lines(1);
    for (size_t i = 0; i < text.size();)
    {
        char c = text[i];
        if (c == '\n')
        {
            lines.emplace_back();
            ++i;
        }
        else if (c == ' ' || c == '\t' || c == '\r')
            ++i;
        else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))))
        {
            // Names, and numbers with their fraction, exponent and suffix.
            bool number = !std::isalpha(static_cast<unsigned char>(c)) && c != '_';
            size_t j = i;
            // A dot continues a number but ends a name: 1.5 is one token, while a.x becomes three.
            // Operators are split into single characters further down, so >= is two tokens in both
            // texts and still compares equal.
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' ||
                                       (number && text[j] == '.')))
                ++j;
            lines.back().push_back(text.substr(i, j - i));
            i = j;
        }
        else
            lines.back().push_back(std::string(1, text[i++]));
    }
    // Empty lines at the end are dropped, because the number of closing line feeds is not part of
    // the comparison.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Puts one blank between tokens, which gives a form that can be compared and also printed in a
// failure.
std::string join(const std::vector<std::string>& tokens)
{
    std::string s;
    for (const std::string& t : tokens)
        s += (s.empty() ? "" : " ") + t;
    return s;
}

/// Shaders in the style of an engine's material library: feature switches, quality
/// levels, helper macros with nested calls. The generator only writes what both
/// preprocessors must agree on (no macro calls spread over lines: glslang moves their
/// expansion to the line where they end).
struct ShaderGenerator
{
    // The same seed repeats the same numbers, so with the same build a failing shader can be made
    // again from its seed. The language leaves open in which order the operands of a + are
    // evaluated, so other compilers may produce other text from the same seed.
    std::mt19937 rng;
    explicit ShaderGenerator(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1; n must be positive, since the remainder by zero is undefined.
    int pick(int n) { return int(rng() % unsigned(n)); }
    // These names also appear in the define sets of the test, so the generated conditionals are
    // taken in some runs and skipped in others.
    const char* feature() { static const char* f[] = {"FOG", "SHADOWS", "SKINNING", "NORMAL_MAP", "SPECULAR"}; return f[pick(5)]; }

    std::string condition(int depth)
    {
        // Cases 4 and 5 call this method again one level deeper. Beyond depth 2 the choice is
        // limited to the first four cases, which do not, so the recursion ends.
        switch (depth > 2 ? pick(4) : pick(9))
        {
        case 0: return std::string("defined(") + feature() + ")";
        case 1: return std::string("!defined ( ") + feature() + " )";
        case 2: return "QUALITY " + std::string(pick(2) ? ">=" : "==") + " " + std::to_string(pick(4));
        case 3: return std::to_string(pick(3)) + (pick(2) ? " * " : " + ") + "LIGHTS > " + std::to_string(pick(6));
        case 4: return "(" + condition(depth + 1) + ") && " + condition(depth + 1);
        case 5: return condition(depth + 1) + " || !(" + condition(depth + 1) + ")";
        // Mixes a macro call, a shift, a hexadecimal and an octal number. With LIGHTS as 3 and the
        // digit 5 it reads (6 << 1) != 5 - 8, thus 12 against -3.
        case 6: return "(SCALE(LIGHTS, 2) << 1) != 0x" + std::to_string(pick(9)) + " - 010";
        // Tests precedence without parentheses: it groups as ((-QUALITY < ~p) ^ 3) | 1. With
        // QUALITY 2 and p 0 that is -2 < -1, so 1 ^ 3 gives 2 and | 1 gives 3.
        case 7: return "-QUALITY < ~" + std::to_string(pick(5)) + " ^ 3 | 1";
        default: return std::string(feature()) + " + 0";  // undefined names count as 0
        }
    }

    // Returns one line that uses the macros defined by shader; n makes the declared names
    // distinct.
    std::string code(int n)
    {
        switch (pick(6))
        {
        case 0: return "vec4 c" + std::to_string(n) + " = MIX3(a, b, vec4(SCALE(1.5, 2.0)), 0.5);";
        // The comma inside max must not split the argument of SQR, and the nested SQR must be
        // expanded although it stands inside a call of the same macro.
        case 1: return "float f" + std::to_string(n) + " = SQR(max(x, SCALE(y, LIGHTS))) * SQR(SQR(2.0));";
        case 2: return "c += LIGHT(lightPos[" + std::to_string(pick(4)) + "], colour) /* lit */ ;";
        case 3: return "uniform float u" + std::to_string(n) + "[LIGHTS + 1]; // per light";
        // EMPTY has no value, so TWICE receives an argument that expands to nothing.
        case 4: return "x = EMPTY() + TWICE(EMPTY()) + QUALITY;";
        default: return "gl_FragColor = vec4(SCALE(x, QUALITY), 0.0, 1e5, 1.0);";
        }
    }

    // The counter is passed by reference and runs on through the nested blocks, so later lines get
    // higher numbers than the ones already written.
    std::string block(int depth, int& n)
    {
        std::string s;
        int items = 1 + pick(4);
        for (int i = 0; i < items; ++i)
        {
            // Beyond depth 2 only 0 and 1 can come up, which both write a plain code line, so the
            // nesting ends there.
            int what = depth > 2 ? pick(2) : pick(6);
            if (what < 2)
                s += code(n++) + "\n";
            else if (what == 2)
                s += "#ifdef " + std::string(feature()) + "\n" + block(depth + 1, n) + "#else\n" + block(depth + 1, n) + "#endif\n";
            else if (what == 3)
                s += "#if " + condition(0) + "\n" + block(depth + 1, n) + "#elif " + condition(0) + "\n" +
                     block(depth + 1, n) + (pick(2) ? "#else\n" + block(depth + 1, n) : "") + "#endif\n";
            else if (what == 4)
                s += "#ifndef " + std::string(feature()) + "\n#define LOCAL_" + std::to_string(n) + " (" +
                     std::to_string(pick(9)) + ")\n#else\n" + block(depth + 1, n) + "#endif\n";
            else
                s += "/* a comment\n   over lines */ " + code(n++) + "\n";
        }
        return s;
    }

    // The macros must be defined before the block that uses them.
    std::string shader()
    {
        int n = 0;
        std::string s = "#version 120\n#extension GL_ARB_texture_rectangle : enable\n";
        // The guard lets a define set choose QUALITY from outside; without one it is 1.
        s += "#ifndef QUALITY\n#define QUALITY 1\n#endif\n";
        s += "#define LIGHTS " + std::to_string(1 + pick(4)) + "\n";
        s += "#define SQR(x) ((x) * (x))\n#define SCALE(v, k) ((v) * (k))\n";
        s += "#define MIX3(a, b, c, t) mix(mix(a, b, t), c, t)\n#define EMPTY()\n#define TWICE(x) x x\n";
        // The value continues on a second source line, so the line numbers of everything after it
        // depend on how continuations are counted.
        s += "#define LIGHT(p, c) (c) * SQR(1.0 / \\\n   length(p))\n";
        s += block(0, n);
        s += "void main() { gl_FragColor = vec4(QUALITY); }\n";
        return s;
    }
};

TEST(GLSLPreprocessorDifferential, AgreesWithGlslangValidator)
{
#ifdef _WIN32
    GTEST_SKIP() << "the comparison with glslangValidator runs in the native build";
#endif
    // The tool is optional, so its absence skips the test instead of failing it.
    if (std::system("glslangValidator --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator not installed (Debian package glslang-tools)";

    fs::path dir = fs::current_path() / "glslpp-differential";
    // Clears what an earlier failed run may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Up to three macros per run, with empty strings as unused places. QUALITY is given as 0, 2 or
    // 3, or left to the default in the shader.
    const char* defineSets[][3] = {
        {"", "", ""}, {"FOG", "QUALITY=2", ""}, {"SHADOWS", "SKINNING", "QUALITY=3"},
        {"NORMAL_MAP", "SPECULAR", "FOG"}, {"QUALITY=0", "SPECULAR", ""},
    };
    // Generated shaders, and the hand-written ones the fuzzer starts from.
    std::vector<std::pair<std::string, std::string>> shaders;
    for (unsigned seed = 1; seed <= 24; ++seed)
        shaders.emplace_back("shader" + std::to_string(seed) + ".frag", ShaderGenerator(seed).shader());
    for (const char* name : {"lighting.vert", "conditionals.frag"})
    {
        std::ifstream in(fs::path(VESK_SOURCE_DIR) / "fuzz/corpus/glslpp" / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        shaders.emplace_back(name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    int compared = 0, lines = 0, movedCalls = 0;
    for (const auto& named : shaders)
    {
        const std::string& shader = named.second;
        fs::path file = dir / named.first;
        // The temporary stream closes the file at the end of this statement, so the text is
        // complete on disk before the tool reads it. The extension in the name tells glslang the
        // shader stage.
        std::ofstream(file, std::ios::binary) << shader;
        for (const auto& set : defineSets)
        {
            Defines defines;
            std::string args;
            for (const char* d : set)
            {
                if (!*d)
                    continue;
                std::string s = d;
                size_t eq = s.find('=');
                // QUALITY=2 is split into name and value. A name alone gets an empty value, which
                // define turns into 1.
                defines.push_back(eq == std::string::npos ? std::make_pair(s, std::string())
                                                          : std::make_pair(s.substr(0, eq), s.substr(eq + 1)));
                // glslang defines a bare -DNAME as empty; the engine's defines make it 1.
                args += " -D" + s + (eq == std::string::npos ? "=1" : "");
            }
            fs::path out = dir / "glslang.out";
            // Error output goes into the same file, so a failing run shows the tool's own words in
            // the assertion below.
            std::string command = "glslangValidator -E" + args + " " + file.string() + " >" + out.string() + " 2>&1";
            int status = std::system(command.c_str());
            std::ifstream in(out, std::ios::binary);
            std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_EQ(status, 0) << command << "\n" << reference;

            Result ours = run(shader, defines);
            ASSERT_TRUE(ours.ok) << file << args << ": " << ours.messages[0];
            auto expected = tokensPerLine(reference);
            auto actual = tokensPerLine(ours.text);
            // Stops here on a mismatch, because the loop indexes both lists with the same i.
            ASSERT_EQ(actual.size(), expected.size()) << file << args;
            for (size_t i = 0; i < expected.size(); ++i)
            {
                if (join(actual[i]) == join(expected[i]))
                    continue;
                // A call spread over lines: glslang puts its expansion on the last of
                // them, we on the first. Accept the same tokens within the same lines.
                std::string a = join(actual[i]), e = join(expected[i]);
                size_t k = i;
                // Joins up to four more lines on both sides and stops as soon as the token runs
                // agree.
                while (a != e && k + 1 < expected.size() && k < i + 4)
                {
                    ++k;
                    a += " " + join(actual[k]);
                    e += " " + join(expected[k]);
                }
                if (a == e)
                {
                    ++movedCalls;
                    // Continues after the joined lines, which have been compared already.
                    i = k;
                }
                else
                    EXPECT_EQ(join(actual[i]), join(expected[i])) << file << args << " line " << i + 1;
            }
            ++compared;
            lines += int(expected.size());
        }
    }
    std::printf("compared %d preprocessed shaders (%d lines) with glslangValidator; %d calls over several lines\n",
                compared, lines, movedCalls);
    // After a failure the shaders stay on disk, so the failing command can be run again by hand.
    if (!HasFailure())
        fs::remove_all(dir);
}

}

namespace {

#ifndef _WIN32
// Binary mode keeps carriage returns visible to the comparison. A file that cannot be opened reads
// as empty.
std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Runs the tool from the build's bin directory (the tests' working directory).
int runTool(const std::string& args, const fs::path& dir, std::string& out, std::string& err)
{
    // The arguments pass through a shell, so callers must quote values with blanks themselves. The
    // two output streams go to separate files and can be checked one by one.
    std::string command = "./vesk-glslpp " + args + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
    int status = std::system(command.c_str());
    out = readAll(dir / "out");
    err = readAll(dir / "err");
    // A tool that was ended by a signal gives -1, which matches none of the expected exit codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

TEST(GLSLPreprocessorTool, PrintsWhatTheDriverGets)
{
#ifdef _WIN32
    GTEST_SKIP() << "the tool's command line is tested in the native build";
#else
    fs::path dir = fs::current_path() / "glslpp-tool";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "a.frag", std::ios::binary) << "#ifdef A\nint a = B; // b\n#endif\n";
    std::ofstream(dir / "bad.frag", std::ios::binary) << "x\n#endif\n";
    std::string out, err;

    // The value of B contains blanks and is therefore quoted for the shell. In the output the line
    // comment is gone, while the blank before it remains.
    EXPECT_EQ(runTool((dir / "a.frag").string() + " -DA '-DB=7 + 1'", dir, out, err), 0) << err;
    EXPECT_EQ(out, "\nint a = 7 + 1; \n\n");
    EXPECT_EQ(runTool((dir / "a.frag").string(), dir, out, err), 0);
    // Without A the line with the declaration is empty, but the three source lines are still
    // there.
    EXPECT_EQ(out, "\n\n\n");
    // A preprocessing error gives exit code 1, prints the message after the file name and leaves
    // standard output empty, so no partial shader is passed on.
    EXPECT_EQ(runTool((dir / "bad.frag").string(), dir, out, err), 1);
    EXPECT_EQ(err, (dir / "bad.frag").string() + ": line 2: #endif without #if\n");
    EXPECT_EQ(out, "");
    // Exit code 2 stands for a bad call, as opposed to a bad shader: no file, a file that does not
    // exist, or -D without a name.
    EXPECT_EQ(runTool("", dir, out, err), 2);
    EXPECT_EQ(err, "usage: vesk-glslpp FILE [-DNAME[=VALUE]...]\n");
    EXPECT_EQ(runTool((dir / "missing.frag").string(), dir, out, err), 2);
    EXPECT_EQ(runTool((dir / "a.frag").string() + " -D", dir, out, err), 2);
    if (!HasFailure())
        fs::remove_all(dir);
#endif
}

}
