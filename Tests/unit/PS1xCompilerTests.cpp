// The PS 1.x translator without GL: the two-pass compiler framework on a small
// grammar of its own, the PS 1.1-1.4 grammar on a corpus of programs, and the ATI
// fragment shader instructions that the translation produces.

#include "PS1xCorpus.h"
#include "programs/atifs/ps_1_4.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// ---- the framework on a grammar of its own -------------------------------------

/// Program = Item+; Item = "a" Number "b" | "a" Number "c" | "r10" | "r1" | "on" | "off" | "x"
/// "on" switches context 0x2 on, "off" off; "x" needs it.
class TinyLang : public Compiler2Pass
{
public:
    // The ids double as row numbers: symbols holds COUNT rows in exactly this order, and symbol()
    // indexes it by id. A new id needs its row at the same place in the table.
    enum { A, B, C, NUM, R1, R10, ON, OFF, X, PROGRAM, ITEM, NUMBER, COUNT };

    // Points the base class at the static tables. The pointers and counts are set before
    // InitSymbolTypeLib(), which takes no arguments and so can reach the tables only through these
    // members.
    TinyLang()
    {
        mSymbolTypeLib = symbols;
        mSymbolTypeLibCnt = COUNT;
        mRulePath = rules;
        mRulePathLibCnt = RuleCount;
        mValueID = NUM;
        static bool initialised = false;
        // The symbol table is static and shared by the instances, so it is filled by the first one
        // only; later ones find the rule indexes and default texts already in place.
        if (!initialised)
        {
            InitSymbolTypeLib();
            initialised = true;
        }
        // Bit 0x1 is the context that the symbols other than X ask for. None of them clears it, so
        // those symbols stay available for the whole text.
        setStartContexts(0x1);
    }
    // Drops the rules for this one object. The static rule table itself is left alone, so other
    // instances keep working.
    void withoutRules() { mRulePath = 0; }
    std::vector<uint32_t> tokenIds() const
    {
        std::vector<uint32_t> ids;
        for (const TokenInst& t : getTokenInstructions())
            ids.push_back(t.tokenId);
        return ids;
    }
    static const SymbolDef& symbol(int id) { return symbols[id]; }

private:
    // There is nothing to translate in this grammar, so the second pass cannot fail and the result
    // of compile() is decided by the first pass.
    bool doPass2() override { return true; }
    static SymbolDef symbols[COUNT];
    // Must equal the number of entries in the initialiser: 3 for Program, 13 for Item and 3 for
    // Number make 19. A larger value would append zeroed entries, a smaller one would not build.
    static constexpr int RuleCount = 19;
    static const RuleEntry rules[RuleCount];
};

// The third value of a row is the context a symbol needs, the fourth the bits it switches on, the
// fifth the bits it switches off. X needs 0x2, which ON sets and OFF clears; the others need only
// the start context 0x1.
Compiler2Pass::SymbolDef TinyLang::symbols[COUNT] = {
    {A, 0, 1, 0, 0, -1, 0}, {B, 0, 1, 0, 0, -1, 0}, {C, 0, 1, 0, 0, -1, 0}, {NUM, 0, 1, 0, 0, -1, 0},
    {R1, 0, 1, 0, 0, -1, 0}, {R10, 0, 1, 0, 0, -1, 0}, {ON, 0, 1, 0x2, 0, -1, 0}, {OFF, 0, 1, 0, 0x2, -1, 0},
    {X, 0, 0x2, 0, 0, -1, 0}, {PROGRAM, 0, 1, 0, 0, -1, 0}, {ITEM, 0, 1, 0, 0, -1, 0}, {NUMBER, 0, 1, 0, 0, -1, 0},
};

// Each rule runs from its otRULE entry to its otEND, and an otOR entry opens a new alternative.
// The first two alternatives of Item share "a" and a number on purpose, so that choosing the
// second forces the parser to step back. The text "Number" is only a name for the literal; what is
// matched there is a numeric value, since mValueID is NUM.
const Compiler2Pass::RuleEntry TinyLang::rules[TinyLang::RuleCount] = {
    {otRULE, PROGRAM, "Program", 0}, {otREPEAT, ITEM, 0, 0}, {otEND, 0, 0, 0},
    {otRULE, ITEM, "<Item>", 0},
    {otAND, A, "a", 0}, {otAND, NUMBER, 0, 0}, {otAND, B, "b", 0},
    {otOR, A, "a", 0}, {otAND, NUMBER, 0, 0}, {otAND, C, "c", 0},
    {otOR, R10, "r10", 0}, {otOR, R1, "r1", 0}, {otOR, ON, "on", 0}, {otOR, OFF, "off", 0}, {otOR, X, "x", 0},
    {otEND, 0, 0, 0},
    {otRULE, NUMBER, "<Number>", 0}, {otAND, NUM, "Number", 0}, {otEND, 0, 0, 0},
};

TEST(Compiler2Pass, StartUpFillsRuleIndexesAndDefaultTexts)
{
    TinyLang lang;
    // Program takes entries 0 to 2, so Item begins at 3; Item takes the 13 entries 3 to 15, so
    // Number begins at 16. Adding or removing an entry in the table shifts these values.
    EXPECT_EQ(TinyLang::symbol(TinyLang::ITEM).ruleIndex, 3u);
    EXPECT_EQ(TinyLang::symbol(TinyLang::NUMBER).ruleIndex, 16u);
    EXPECT_EQ(TinyLang::symbol(TinyLang::A).ruleIndex, 0u) << "a terminal has no rule";
    EXPECT_STREQ(lang.getTypeDefText(TinyLang::ITEM), "<Item>");
    EXPECT_STREQ(lang.getTypeDefText(TinyLang::A), "a");
    EXPECT_STREQ(lang.getTypeDefText(TinyLang::NUM), "Number");
    EXPECT_STREQ(lang.getTypeDefText(TinyLang::X), "x");
}

TEST(Compiler2Pass, AFailedAlternativeGivesBackWhatItRead)
{
    TinyLang lang;
    // The first alternative reads "a" and a number before failing on "c".
    ASSERT_TRUE(lang.compile("a 1 c"));
    // One A and one NUM only: the tokens queued by the failed first alternative must be gone, or
    // both would appear twice.
    EXPECT_EQ(lang.tokenIds(), (std::vector<uint32_t>{TinyLang::A, TinyLang::NUM, TinyLang::C}));
    // The constants are rolled back as well as the tokens. Otherwise the list would be {1, 1}, and
    // later constants would sit at wrong indexes.
    EXPECT_EQ(lang.getConstants(), std::vector<float>{1.0f});
    // A token carries the rule that matched it directly: the literal belongs to NUMBER, although
    // Item is the rule that called for it.
    for (const Compiler2Pass::TokenInst& t : lang.getTokenInstructions())
        EXPECT_EQ(t.ruleId, t.tokenId == TinyLang::NUM ? uint32_t(TinyLang::NUMBER) : uint32_t(TinyLang::ITEM));

    ASSERT_TRUE(lang.compile("a 1 b\na 2 c\na 3 c"));
    EXPECT_EQ(lang.getConstants(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(lang.getTokenInstructions().size(), 9u);
    EXPECT_EQ(lang.getTokenInstructions()[8].line, 3);
    EXPECT_EQ(lang.getTokenInstructions()[8].position, 16);
}

TEST(Compiler2Pass, PrefixMatchingAndTheTableOrder)
{
    TinyLang lang;
    // "r10" is listed before "r1", which would also match its beginning.
    ASSERT_TRUE(lang.compile("r10 r1"));
    EXPECT_EQ(lang.tokenIds(), (std::vector<uint32_t>{TinyLang::R10, TinyLang::R1}));
    // What follows a symbol is not examined: "r1x" is "r1" then "x".
    EXPECT_FALSE(lang.compile("r1x")) << "x needs its context";
    // Here "on" has set bit 0x2, so the same text that failed above now passes, which shows that
    // the context and not the missing space was the obstacle.
    EXPECT_TRUE(lang.compile("on r1x"));
    EXPECT_FALSE(lang.compile("R1")) << "case-sensitive";
}

TEST(Compiler2Pass, ContextBitsAreSetClearedAndRestoredPerCompile)
{
    TinyLang lang;
    EXPECT_FALSE(lang.compile("x"));
    EXPECT_TRUE(lang.compile("on x x"));
    // The start context 0x1 together with the 0x2 that "on" added. Reading "x" twice does not use
    // the bit up.
    EXPECT_EQ(lang.getActiveContexts(), 0x3u);
    EXPECT_FALSE(lang.compile("on off x"));
    // A second compile starts from the start contexts, not from what the last one set.
    ASSERT_TRUE(lang.compile("on"));
    EXPECT_FALSE(lang.compile("x"));
}

TEST(Compiler2Pass, CompleteProgramsOnly)
{
    TinyLang lang;
    // The text begins with a complete program, yet compile() fails: the rules must account for the
    // whole text, not just a prefix of it.
    EXPECT_FALSE(lang.compile("a 1 c zzz"));
    EXPECT_EQ(lang.getCurrentLine(), 1);
    EXPECT_FALSE(lang.compile("")) << "the program rule needs one item";
    // Comments start with "//", ";" or "#" and produce no token, so this text is as empty as "" to
    // the program rule.
    EXPECT_FALSE(lang.compile("// only\n; comments\n\n# here\n"));
    EXPECT_FALSE(lang.compile(nullptr));
    // A separate object is used because withoutRules() is not undone; compile() then has to return
    // false instead of following the null table.
    TinyLang noRules;
    noRules.withoutRules();
    EXPECT_FALSE(noRules.compile("a 1 c"));
}

TEST(Compiler2Pass, NumbersInEveryFormStrtodReads)
{
    struct Case { const char* text; float value; };
    // The last ones cover the range limits. 1e400 is too large even for a double and becomes
    // infinity; 1e39 fits a double but exceeds the largest float, about 3.4e38, and becomes
    // infinity on narrowing; 1e-400 underflows to 0. The hexadecimal form -0x1.8p1 is -1.5 times
    // 2, so -3.
    const Case cases[] = {
        {"7", 7.0f}, {"-0.25", -0.25f}, {"1e-3", 0.001f}, {"+2.5E2", 250.0f}, {".5", 0.5f}, {"3.", 3.0f},
        {"0x10", 16.0f}, {"-0x1.8p1", -3.0f}, {"1e400", HUGE_VALF}, {"-1e400", -HUGE_VALF}, {"1e-400", 0.0f},
        {"1e39", HUGE_VALF},
    };
    for (const Case& c : cases)
    {
        TinyLang lang;
        std::string text = std::string("a ") + c.text + " c";
        ASSERT_TRUE(lang.compile(text.c_str())) << c.text;
        ASSERT_EQ(lang.getConstants().size(), 1u) << c.text;
        EXPECT_FLOAT_EQ(lang.getConstants()[0], c.value) << c.text;
    }
    // At most one sign is allowed, and at least one digit is required: "-" and "." alone are not
    // numbers.
    for (const char* notNumbers : {"x1", "--1", "+-1", "-", "."})
    {
        TinyLang lang;
        std::string text = std::string("a ") + notNumbers + " c";
        EXPECT_FALSE(lang.compile(text.c_str())) << notNumbers;
    }
    // strtod reads "0" of "0x" and "1" of "1e": what is left is not a "c".
    TinyLang lang;
    EXPECT_FALSE(lang.compile("a 0xg c"));
    EXPECT_FALSE(lang.compile("a 1e c"));
}

TEST(Compiler2Pass, NumbersAreReadAsStrtodReadsThemInTheCLocale)
{
    // Random texts over the characters numbers are made of: the same length consumed
    // and the same value as the C library's strtod (this process runs in the "C" locale).
#if defined(_WIN32)
    const char alphabet[] = "0123456789.eE+-";  // the Windows C library reads no hex, inf or nan
#else
    // The letters allow hexadecimal digits and exponents as well as inf, infinity and nan in mixed
    // case; the parentheses allow the nan(...) form.
    const char alphabet[] = "0123456789.eE+-xXpPabcdfinINAFty()";
#endif
    // The seed is fixed and the standard defines the output of mt19937, so a text that fails once
    // is generated again on the next run.
    std::mt19937 random(20);
    int compared = 0;
    for (int i = 0; i < 100000; ++i)
    {
        std::string text;
        const size_t length = 1 + random() % 16;
        // One is subtracted from sizeof to leave out the terminating NUL, which would otherwise
        // cut some texts short.
        for (size_t k = 0; k < length; ++k)
            text += alphabet[random() % (sizeof(alphabet) - 1)];
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        double value = 0;
        const int consumed = Compiler2Pass::readNumber(text.c_str(), value);
        // The length is compared before anything else, and a length of 0 means that no number
        // starts here. Both readers have to agree on that too, before the loop skips the text.
        ASSERT_EQ(consumed, end - text.c_str()) << text;
        if (consumed == 0)
            continue;
        ++compared;
        // NaN compares unequal even to itself, so it needs its own branch. Other values are
        // compared exactly as doubles, with no tolerance for rounding.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value)) << text;
        else
            EXPECT_EQ(value, expected) << text;
    }
    // Keeps the test from passing on nothing: if few of the random texts began with a number, the
    // value comparison above would hardly run.
    EXPECT_GT(compared, 10000);
}

/// Switches LC_NUMERIC to a locale whose decimal separator is a comma, for one scope.
class CommaLocale
{
public:
    // Tries the names in turn because platforms spell locales differently; setlocale returns null
    // for a name it does not know. The first one that works stays in force until the destructor
    // runs. The setting is global to the process, so code that depends on the "C" locale must not
    // run meanwhile.
    CommaLocale()
    {
        // A null second argument only queries. The returned text belongs to the C library and may
        // be overwritten by the next setlocale call, hence the copy in mOld.
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        mOld = old ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE", "German"})
        {
            // The name alone proves nothing, so the separator actually in force is looked at as
            // well.
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',')
            {
                mActive = true;
                return;
            }
        }
        // A candidate may have been installed without having a comma, so the old locale is put
        // back when none fits.
        std::setlocale(LC_NUMERIC, mOld.c_str());
    }
    // Runs on an early return as well, such as a skipped test or a failed ASSERT, so the comma
    // does not leak into later tests.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, mOld.c_str()); }
    bool active() const { return mActive; }

private:
    std::string mOld;
    bool mActive = false;
};

TEST(Compiler2Pass, NumbersDoNotDependOnTheLocale)
{
    CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    TinyLang lang;
    // The C library's strtod follows LC_NUMERIC: with a comma as separator it would read only the
    // "0" of "0.5" and leave ".5" behind.
    ASSERT_TRUE(lang.compile("a 0.5 c a -1.25e1 c"));
    EXPECT_EQ(lang.getConstants(), (std::vector<float>{0.5f, -12.5f}));
    EXPECT_FALSE(lang.compile("a 0,5 c")) << "a comma is not part of a number";

    PS_1_4 ps;
    ASSERT_TRUE(ps.compile("ps.1.4\ndef c0, 0.5, 0.25, 1.5, -0.75\nmov r0, c0\n"));
    EXPECT_EQ(ps.getConstants(), (std::vector<float>{0.5f, 0.25f, 1.5f, -0.75f}));
    // The listing prints the constants again, so the output side has to keep the decimal point
    // too, not only the reader.
    EXPECT_EQ(ps.getMachineInstListing()[0], "phase 1 texture SetConstant     c0, {0.5, 0.25, 1.5, -0.75}");
}

TEST(Compiler2Pass, LineCounting)
{
    struct Case { const char* text; int line; };
    const Case cases[] = {
        {"a 1 c\nzzz", 2},
        {"a 1 c\n\n\nzzz", 4},          // every blank line counts
        {"a 1 c\r\n\r\nzzz", 3},        // CR LF is one break
        {"a 1 c\r\rzzz", 3},
        {"a 1 c\n\rzzz", 2},            // so is LF CR
        {"a 1 c\n\r\n\rzzz", 3},
        {"a 1 c // note\n; more\n# and more\nzzz", 4},
        {"a 1\n\n c\n\n\nzzz", 6},
        {"\n\n\n\n", 5},
    };
    for (const Case& c : cases)
    {
        TinyLang lang;
        EXPECT_FALSE(lang.compile(c.text)) << c.text;
        EXPECT_EQ(lang.getCurrentLine(), c.line) << c.text;
    }
    TinyLang lang;
    ASSERT_TRUE(lang.compile("a\n1\n\nc"));
    // Token 2 is the "c". Tokens record the line they stand on themselves, not the one where their
    // item began.
    EXPECT_EQ(lang.getTokenInstructions()[2].line, 4);
}

TEST(Compiler2Pass, ACommentOnTheLastLineRunsToTheEnd)
{
    // None of these has a line feed after the comment, so the end of the text must close it; the
    // last one ends in a lone CR.
    for (const char* text : {"a 1 c // done", "a 1 c ;done", "a 1 c #", "a 1 c\n//", "a 1 c //\r"})
    {
        TinyLang lang;
        EXPECT_TRUE(lang.compile(text)) << text;
    }
    TinyLang lang;
    EXPECT_FALSE(lang.compile("a 1 c / not a comment"));
}

TEST(Compiler2Pass, EveryByteEitherCompilesOrFailsOnALine)
{
    // A byte the scanner cannot read must end the scan with a line, never stall it.
    for (int byte = 1; byte < 256; ++byte)
    {
        // The byte is placed after a complete item, alone, directly behind a number, and in front
        // of an operand of a real PS program.
        for (const char* format : {"a 1 c\n%c\n", "%c", "a 1%c c", "ps.1.4\nmov r0, %cc0\n"})
        {
            // The longest format expands to 19 characters and the terminator, so 32 is enough;
            // snprintf would cut off anything longer.
            char text[32];
            std::snprintf(text, sizeof text, format, byte);
            TinyLang lang;
            const bool ok = lang.compile(text);
            PS_1_4 ps;
            const bool psOk = ps.compile(text);
            if (!ok)
            {
                EXPECT_GE(lang.getCurrentLine(), 1) << byte;
                EXPECT_LE(lang.getCurrentLine(), 4) << byte;
            }
            if (!psOk)
            {
                EXPECT_GE(ps.getCurrentLine(), 1) << byte;
                EXPECT_LE(ps.getCurrentLine(), 4) << byte;
            }
        }
    }
    TinyLang lang;
    EXPECT_FALSE(lang.compile("a 1 c\n\x7f"));
    EXPECT_EQ(lang.getCurrentLine(), 2);
    // 0xff is a negative value where char is signed, so it must not be mistaken for an index or an
    // end mark.
    EXPECT_FALSE(lang.compile("a 1 c\n\n\xff"));
    EXPECT_EQ(lang.getCurrentLine(), 3);
    EXPECT_FALSE(lang.compile("\x01 a 1 c"));
    EXPECT_EQ(lang.getCurrentLine(), 1);
}

TEST(Compiler2Pass, ANulIsACharacterOfItsLineNotTheEndOfTheText)
{
    struct Case { std::string text; int line; };
    // The s suffix keeps the characters behind the NUL, and compile() receives a std::string,
    // which knows its length. In the first and third case the text before the NUL is a complete
    // program, so stopping at the NUL would wrongly report success.
    const Case cases[] = {
        {"a 1 c\n\0a 2 c"s, 2},
        {"a 1\0 c"s, 1},
        {"a 1 c\n\n\0"s, 3},
    };
    for (const Case& c : cases)
    {
        TinyLang lang;
        EXPECT_FALSE(lang.compile(c.text)) << c.line;
        EXPECT_EQ(lang.getCurrentLine(), c.line);
    }
    // Inside a comment it is comment text.
    TinyLang lang;
    EXPECT_TRUE(lang.compile("a 1 c // \0 note\na 2 c"s));
    EXPECT_EQ(lang.getTokenInstructions().back().line, 2);

    PS_1_4 ps;
    EXPECT_FALSE(ps.compile("ps.1.4\nmov r0, c0\n\0mov r0, c1\n"s));
    EXPECT_EQ(ps.getCurrentLine(), 3);
}

// ---- the PS 1.x grammar on the corpus ---------------------------------------------

TEST(PS1xGrammar, TheCorpusIsAcceptedAndRejectedAsTheGrammarSays)
{
    for (const VeskTest::PS1xProgram& p : VeskTest::ps1xCorpus)
    {
        // A new translator for each program, so that neither contexts nor instructions of one
        // entry can influence the next. errorLine is consulted only for programs that were
        // rejected.
        PS_1_4 ps;
        const bool ok = ps.compile(p.source);
        EXPECT_EQ(ok, p.accepted) << p.name;
        if (ok)
            EXPECT_GT(ps.getMachineInstCount(), 0u) << p.name;
        else
            EXPECT_EQ(ps.getCurrentLine(), p.errorLine) << p.name;
    }
}

TEST(PS1xGrammar, TheTablesHaveTheirSizes)
{
    // These counts are tied to the grammar tables: whoever adds a symbol or a rule entry has to
    // adjust them here.
    EXPECT_EQ(PS_1_4::SymbolTypeCount, 142);
    EXPECT_EQ(PS_1_4::RulePathCount, 293);
    PS_1_4 ps;
    EXPECT_STREQ(ps.getTypeDefText(PS_1_4::sid_PROGRAM), "Program");
    EXPECT_STREQ(ps.getTypeDefText(PS_1_4::sid_VALUE), "Float Value");
    EXPECT_STREQ(ps.getTypeDefText(PS_1_4::sid_TEXCISCOP_PS1_1_3), "<TexCISCOp_PS1_1_3>");
    EXPECT_STREQ(ps.getTypeDefText(PS_1_4::sid_PS_1_3), "ps.1.3");
}

TEST(PS1xGrammar, HeadersSwitchOnTheirVersionsTokens)
{
    struct Case { const char* header; uint32_t contexts; };
    // Versions 1.1 to 1.3 build on each other, each adding one bit: 0x3, 0x7, 0xf. Version 1.4
    // shares only 0x1 with them and adds 0x10, so tokens of one family can be kept out of the
    // other.
    for (const Case& c : {Case{"ps.1.4", 0x11}, Case{"ps.1.1", 0x3}, Case{"ps.1.2", 0x7}, Case{"ps.1.3", 0xf}})
    {
        PS_1_4 ps;
        std::string text = std::string(c.header) + "\nmov r0, v0\n";
        ASSERT_TRUE(ps.compile(text.c_str())) << c.header;
        EXPECT_EQ(ps.getActiveContexts(), c.contexts) << c.header;
    }
}

TEST(PS1xGrammar, OneTranslatorCompilesProgramsOfDifferentVersionsInTurn)
{
    PS_1_4 ps;
    ASSERT_TRUE(ps.compile("ps.1.4\nmov r2.rg, c0\n"));
    // The 1.4 tokens of the first program stay out of the second.
    EXPECT_FALSE(ps.compile("ps.1.1\nmov r2.rg, c0\n"));
    EXPECT_EQ(ps.getCurrentLine(), 2);
    ASSERT_TRUE(ps.compile("ps.1.1\ntex t0\nmov r0, t0\n"));
    // One SampleMap for t0 and a colour and an alpha MOV for r0. Anything more would be left over
    // from the two compiles before.
    EXPECT_EQ(ps.getMachineInstListing().size(), 3u);
}

// ---- machine instructions --------------------------------------------------------

std::vector<std::string> listing(const char* source)
{
    // A failed compile is recorded as a failure, but the listing is still returned. It is a copy,
    // so it outlives the local translator.
    PS_1_4 ps;
    EXPECT_TRUE(ps.compile(source)) << source << "\nstopped on line " << ps.getCurrentLine();
    return ps.getMachineInstListing();
}

std::vector<uint32_t> words(const PS_1_4& ps, PS_1_4::PhaseType phase) { return ps.getSection(phase); }

TEST(PS1xTranslation, ConstantsDefinedInTheFirstSection)
{
    PS_1_4 ps;
    ASSERT_TRUE(ps.compile("ps.1.4\ndef c0, 1, 2, 3, 4\ndef c5, 5, 6, 7, 8\nmov r0, c0\n"));
    // A constant takes three words: the instruction, the register, and the index of its first
    // float in getConstants(). The floats of c5 follow the four of c0, hence index 4.
    EXPECT_EQ(words(ps, PS_1_4::ptPHASE1TEX),
              (std::vector<uint32_t>{6, GL_CON_0_ATI, 0, 6, GL_CON_5_ATI, 4}));
    EXPECT_EQ(ps.getConstants(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The sections read back as one run of words.
    ASSERT_EQ(ps.getMachineInstCount(), 6u + 8u + 7u);
    EXPECT_EQ(ps.getMachineInst(0), 6u);
    EXPECT_EQ(ps.getMachineInst(3), 6u);
    EXPECT_EQ(ps.getMachineInst(6), uint32_t(PS_1_4::mi_COLOROP1));
    EXPECT_EQ(ps.getMachineInst(14), uint32_t(PS_1_4::mi_ALPHAOP1));
    EXPECT_EQ(ps.getMachineInst(21), 0u) << "past the end";
}

TEST(PS1xTranslation, WriteMasksSplitIntoColourAndAlphaOperations)
{
    struct Case { const char* mask; std::vector<std::string> ops; };
    // No mask means all four channels. Red, green and blue go into one colour operation with the
    // mask that remains, alpha into an operation of its own, and a half with no channels is left
    // out. The letters xyzw are another spelling of rgba, so ".xw" becomes ".r" and alpha.
    const Case cases[] = {
        {"", {"ColorOp1 MOV    r0.rgb, c0", "AlphaOp1 MOV    r0.a, c0"}},
        {".rgba", {"ColorOp1 MOV    r0.rgb, c0", "AlphaOp1 MOV    r0.a, c0"}},
        {".a", {"AlphaOp1 MOV    r0.a, c0"}},
        {".rgb", {"ColorOp1 MOV    r0.rgb, c0"}},
        {".xw", {"ColorOp1 MOV    r0.r, c0", "AlphaOp1 MOV    r0.a, c0"}},
        {".gb", {"ColorOp1 MOV    r0.gb, c0"}},
        {".rba", {"ColorOp1 MOV    r0.rb, c0", "AlphaOp1 MOV    r0.a, c0"}},
    };
    for (const Case& c : cases)
    {
        std::string source = std::string("ps.1.4\nmov r0") + c.mask + ", c0\n";
        std::vector<std::string> expected;
        for (const std::string& op : c.ops)
            expected.push_back("phase 1 alu     " + op);
        EXPECT_EQ(listing(source.c_str()), expected) << c.mask;
    }
}

TEST(PS1xTranslation, ModifiersAndReplicates)
{
    struct Case { const char* instruction; const char* colour; };
    // The destinations are limited to .rgb so that each instruction yields a single colour
    // operation. Replicates written as x, y, z or w are listed as r, g, b or a, and "1 - r1.z"
    // with spaces means the same as "1-r1.z".
    const Case cases[] = {
        {"add_x2_sat r0.rgb, -r1, 1-r2", "ColorOp2 ADD    r0.rgb_x2_sat, -r1, 1-r2"},
        {"mul_d8 r0.rgb, r1_bx2.a, r2_bias.b", "ColorOp2 MUL    r0.rgb_d8, r1_bx2.a, r2_bias.b"},
        {"mad_x4 r0.rgb, r1_x2.r, c3.g, v1", "ColorOp3 MAD    r0.rgb_x4, r1_x2.r, c3.g, v1"},
        {"lrp_d2 r0.rgb, v0.w, r1.x, r2.y", "ColorOp3 LERP   r0.rgb_d2, v0.a, r1.r, r2.g"},
        {"sub_x8 r0.rgb, 1 - r1.z, c7", "ColorOp2 SUB    r0.rgb_x8, 1-r1.b, c7"},
        {"dp3_d4 r0.rgb, -r1_bx2, r2", "ColorOp2 DOT3   r0.rgb_d4, -r1_bx2, r2"},
        {"dp4 r0.rgb, r1, r2", "ColorOp2 DOT4   r0.rgb, r1, r2"},
    };
    for (const Case& c : cases)
    {
        std::string source = std::string("ps.1.4\n") + c.instruction + "\n";
        EXPECT_EQ(listing(source.c_str()), std::vector<std::string>{std::string("phase 1 alu     ") + c.colour})
            << c.instruction;
    }
    // The words behind one of them.
    PS_1_4 ps;
    ASSERT_TRUE(ps.compile("ps.1.4\nadd_x2_sat r3.rg, -r1_bx2.a, 1-c2\n"));
    // Five words describe the operation and its destination, then each argument adds its register,
    // replicate and modifier. The _bx2 suffix is bias plus doubling, and the minus sign is applied
    // last: an alpha of 0.75 becomes -(2 * (0.75 - 0.5)) = -0.5. "1-c2" is the complement bit.
    EXPECT_EQ(words(ps, PS_1_4::ptPHASE1ALU),
              (std::vector<uint32_t>{1, GL_ADD_ATI, GL_REG_3_ATI, GL_RED_BIT_ATI | GL_GREEN_BIT_ATI,
                                     GL_2X_BIT_ATI | GL_SATURATE_BIT_ATI, GL_REG_1_ATI, GL_ALPHA,
                                     GL_NEGATE_BIT_ATI | GL_BIAS_BIT_ATI | GL_2X_BIT_ATI, GL_CON_2_ATI, GL_NONE,
                                     GL_COMP_BIT_ATI}));
}

TEST(PS1xTranslation, CmpAndCndTestTheirFirstSourceAsThePixelShaderLanguageDefines)
{
    // cmp d, s0, s1, s2 = s0 >= 0 ? s1 : s2 and cnd = s0 > 0.5 ? s1 : s2, while
    // GL_CND0_ATI and GL_CND_ATI test their third argument.
    EXPECT_EQ(listing("ps.1.4\ncmp r0, r1, r2, -r3\ncnd r4.a, r1.b, r2, r3_bx2\n"),
              (std::vector<std::string>{"phase 1 alu     ColorOp3 CND0   r0.rgb, r2, -r3, r1",
                                        "phase 1 alu     AlphaOp3 CND0   r0.a, r2, -r3, r1",
                                        "phase 1 alu     AlphaOp3 CND    r4.a, r2, r3_bx2, r1.b"}));
    // In a 1.1 program r0 is held in register 4 until its final write. The cnd is that write, so
    // it tests r4.a but puts its result into register 0.
    EXPECT_EQ(listing("ps.1.1\ntex t0\ntex t1\nmov r0, t0\ncnd r0, r0.a, t0, t1\n"),
              (std::vector<std::string>{"phase 1 texture SampleMap       r0, t0.str",
                                        "phase 1 texture SampleMap       r1, t1.str",
                                        "phase 2 alu     ColorOp1 MOV    r4.rgb, r0",
                                        "phase 2 alu     AlphaOp1 MOV    r4.a, r0",
                                        "phase 2 alu     ColorOp3 CND    r0.rgb, r0, r1, r4.a",
                                        "phase 2 alu     AlphaOp3 CND    r0.a, r0, r1, r4.a"}));
}

TEST(PS1xTranslation, PhasePlacement)
{
    // The second phase reads r1, written by the first, and r4, which it loads itself; only r1
    // needs carrying. r0 is also a first-pass value, but the second phase merely overwrites it.
    EXPECT_EQ(listing("ps.1.4\ntexld r0, t0\ntexcrd r2.rgb, t2_dz\ntexld r3, r2\nmul r1, r0, c0\nphase\n"
                      "texcrd r4, t4\nadd r0.rgb, r1, r4\n"),
              (std::vector<std::string>{
                  "phase 1 texture SampleMap       r0, t0.str",
                  "phase 1 texture PassTexCoord    r2, t2.str_dr",
                  "phase 1 alu     ColorOp2 MUL    r1.rgb, r0, c0",
                  "phase 1 alu     AlphaOp2 MUL    r1.a, r0, c0",
                  // a temporary as coordinate goes to the second pass, also before "phase"
                  "phase 2 texture SampleMap       r3, r2.str",
                  "phase 2 texture PassTexCoord    r4, t4.str",
                  // r1 comes from the first pass: carried into the second
                  "phase 2 texture PassTexCoord    r1, r1.str",
                  "phase 2 alu     ColorOp2 ADD    r0.rgb, r1, r4",
              }));
}

TEST(PS1xTranslation, FirstPassRegistersAreCarriedOnlyWhenThereAreTwoPasses)
{
    // Phase 1 ALU holds something: one pass instruction for r0, however often it is read.
    EXPECT_EQ(listing("ps.1.4\ntexld r0, t0\nmov r1, c0\nphase\nmov r2, r0\nadd r0, r0, r2\n"),
              (std::vector<std::string>{
                  "phase 1 texture SampleMap       r0, t0.str",
                  "phase 1 alu     ColorOp1 MOV    r1.rgb, c0",
                  "phase 1 alu     AlphaOp1 MOV    r1.a, c0",
                  "phase 2 texture PassTexCoord    r0, r0.str",
                  "phase 2 alu     ColorOp1 MOV    r2.rgb, r0",
                  "phase 2 alu     AlphaOp1 MOV    r2.a, r0",
                  "phase 2 alu     ColorOp2 ADD    r0.rgb, r0, r2",
                  "phase 2 alu     AlphaOp2 ADD    r0.a, r0, r2",
              }));
    // A first phase of texture instructions alone still ends before a dependent read.
    EXPECT_EQ(listing("ps.1.4\ntexcrd r0.rgb, t0\nphase\ntexld r1, r0\nmov r0, r1\n"),
              (std::vector<std::string>{"phase 1 texture PassTexCoord    r0, t0.str",
                                        "phase 1 alu     ColorOp1 MOV    r0, r0",
                                        "phase 2 texture SampleMap       r1, r0.str",
                                        "phase 2 alu     ColorOp1 MOV    r0.rgb, r1",
                                        "phase 2 alu     AlphaOp1 MOV    r0.a, r1"}));
    // One pass: nothing to carry.
    EXPECT_EQ(listing("ps.1.4\ntexld r0, t0\nphase\nmov r0, r0\n"),
              (std::vector<std::string>{"phase 1 texture SampleMap       r0, t0.str",
                                        "phase 2 alu     ColorOp1 MOV    r0.rgb, r0",
                                        "phase 2 alu     AlphaOp1 MOV    r0.a, r0"}));
}

TEST(PS1xTranslation, Version1_1TextureRegistersAndTheResultRegister)
{
    // t0 is register 0, r0 register 4; the last write of r0 lands in register 0 itself.
    PS_1_4 ps;
    ASSERT_TRUE(ps.compile("ps.1.1\ntex t0\nmov r0, t0\n"));
    EXPECT_EQ(words(ps, PS_1_4::ptPHASE1TEX),
              (std::vector<uint32_t>{8, GL_REG_0_ATI, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ATI}));
    EXPECT_TRUE(words(ps, PS_1_4::ptPHASE1ALU).empty());
    EXPECT_TRUE(words(ps, PS_1_4::ptPHASE2TEX).empty()) << "one pass: t0 needs no carrying";
    // The colour operation has the mask word 7, the red, green and blue bits 1, 2 and 4 together;
    // the alpha operation goes from its destination register straight to the modifier. The zeros
    // behind the source register are its replicate and modifier, both unset.
    EXPECT_EQ(words(ps, PS_1_4::ptPHASE2ALU),
              (std::vector<uint32_t>{0, GL_MOV_ATI, GL_REG_0_ATI, 7, 0, GL_REG_0_ATI, 0, 0,
                                     3, GL_MOV_ATI, GL_REG_0_ATI, 0, GL_REG_0_ATI, 0, 0}));
}

TEST(PS1xTranslation, AVersion1_1ResultIsR0WhateverTheLastInstructionWrites)
{
    struct Case { const char* program; std::vector<std::string> tail; };
    // Temporaries r0 and r1 are held in registers 4 and 5, because 0 to 3 belong to t0 to t3.
    // Register 0 is the result, so an instruction may write there directly only if it, or its
    // co-issued pair, is the last one and covers all channels of r0; otherwise r4 is copied over
    // at the end.
    const Case cases[] = {
        // the last instruction writes r1: r0 is moved into the result afterwards
        {"ps.1.1\ntex t0\nmov r0, t0\nmov r1, c0\n",
         {"phase 2 alu     ColorOp1 MOV    r4.rgb, r0", "phase 2 alu     AlphaOp1 MOV    r4.a, r0",
          "phase 2 alu     ColorOp1 MOV    r5.rgb, c0", "phase 2 alu     AlphaOp1 MOV    r5.a, c0",
          "phase 2 alu     ColorOp1 MOV    r0.rgb, r4", "phase 2 alu     AlphaOp1 MOV    r0.a, r4"}},
        // the last writes only r0's colour: its alpha came earlier
        {"ps.1.1\ntex t0\nmov r0, c0\nmov r0.rgb, t0\n",
         {"phase 2 alu     ColorOp1 MOV    r4.rgb, c0", "phase 2 alu     AlphaOp1 MOV    r4.a, c0",
          "phase 2 alu     ColorOp1 MOV    r4.rgb, r0",
          "phase 2 alu     ColorOp1 MOV    r0.rgb, r4", "phase 2 alu     AlphaOp1 MOV    r0.a, r4"}},
        // only its alpha
        {"ps.1.1\ntex t0\nmov r0, c0\nmov r0.a, t0\n",
         {"phase 2 alu     ColorOp1 MOV    r4.rgb, c0", "phase 2 alu     AlphaOp1 MOV    r4.a, c0",
          "phase 2 alu     AlphaOp1 MOV    r4.a, r0",
          "phase 2 alu     ColorOp1 MOV    r0.rgb, r4", "phase 2 alu     AlphaOp1 MOV    r0.a, r4"}},
        // a co-issued pair writing all of r0 writes the result directly
        {"ps.1.1\ntex t0\nmov r0.rgb, t0\n+mov r0.a, c0\n",
         {"phase 2 alu     ColorOp1 MOV    r0.rgb, r0", "phase 2 alu     AlphaOp1 MOV    r0.a, c0"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> l = listing(c.program);
        // Makes sure that the iterator arithmetic below stays inside the listing. Only the tail is
        // compared, as the SampleMap of t0 in front of it is the same for these programs.
        ASSERT_GE(l.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(l.end() - long(c.tail.size()), l.end()), c.tail) << c.program;
    }
}

TEST(PS1xTranslation, TextureAddressingMacros)
{
    // Each matrix row becomes a dot product of a passed coordinate with r0, written to one channel
    // of r4: row one to red, row two to green. Register 4 is free as scratch here because the
    // program writes its own r0 only later. The lookup then reads r4 and stores into register 2,
    // that of t2.
    EXPECT_EQ(listing("ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2\n"),
              (std::vector<std::string>{
                  "phase 1 texture SampleMap       r0, t0.str",
                  "phase 1 texture PassTexCoord    r1, t1.str",
                  "phase 1 texture PassTexCoord    r2, t2.str",
                  "phase 1 alu     ColorOp2 DOT3   r4.r, r1, r0",
                  "phase 1 alu     ColorOp2 DOT3   r4.g, r2, r0",
                  "phase 2 texture SampleMap       r2, r4.str",
                  "phase 2 alu     ColorOp1 MOV    r0.rgb, r2",
                  "phase 2 alu     AlphaOp1 MOV    r0.a, r2",
              }));
    // The same scheme with a third row, which fills the blue channel, so that the lookup has three
    // coordinates.
    EXPECT_EQ(listing("ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3\n"),
              (std::vector<std::string>{
                  "phase 1 texture SampleMap       r0, t0.str",
                  "phase 1 texture PassTexCoord    r1, t1.str",
                  "phase 1 texture PassTexCoord    r2, t2.str",
                  "phase 1 texture PassTexCoord    r3, t3.str",
                  "phase 1 alu     ColorOp2 DOT3   r4.r, r1, r0",
                  "phase 1 alu     ColorOp2 DOT3   r4.g, r2, r0",
                  "phase 1 alu     ColorOp2 DOT3   r4.b, r3, r0",
                  "phase 2 texture SampleMap       r3, r4.str",
                  "phase 2 alu     ColorOp1 MOV    r0.rgb, r3",
                  "phase 2 alu     AlphaOp1 MOV    r0.a, r3",
              }));
    // texreg2ar belongs to version 1.1 too.
    EXPECT_EQ(listing("ps.1.1\ntex t0\ntexreg2ar t1, t0\nmul r0, t1, t0\n"),
              (std::vector<std::string>{
                  "phase 1 texture SampleMap       r0, t0.str",
                  "phase 1 alu     ColorOp1 MOV    r1.r, r0.a",
                  "phase 1 alu     ColorOp1 MOV    r1.g, r0.r",
                  "phase 2 texture SampleMap       r1, r1.str",
                  "phase 2 texture PassTexCoord    r0, r0.str",
                  "phase 2 alu     ColorOp2 MUL    r0.rgb, r1, r0",
                  "phase 2 alu     AlphaOp2 MUL    r0.a, r1, r0",
              }));
    // Green and blue are the source channels this time. Nothing reads t2 after the copy, so unlike
    // the program above this one has no carrying instruction.
    EXPECT_EQ(listing("ps.1.1\ntex t2\ntexreg2gb t3, t2\nmov r0, t3\n"),
              (std::vector<std::string>{
                  "phase 1 texture SampleMap       r2, t2.str",
                  "phase 1 alu     ColorOp1 MOV    r3.r, r2.g",
                  "phase 1 alu     ColorOp1 MOV    r3.g, r2.b",
                  "phase 2 texture SampleMap       r3, r3.str",
                  "phase 2 alu     ColorOp1 MOV    r0.rgb, r3",
                  "phase 2 alu     AlphaOp1 MOV    r0.a, r3",
              }));
    // The dot product is the value of t1 itself, so it is written to colour and alpha alike and
    // then carried to the second pass for the mov.
    EXPECT_EQ(listing("ps.1.2\ntex t0\ntexdp3 t1, t0\nmov r0, t1\n"),
              (std::vector<std::string>{
                  "phase 1 texture SampleMap       r0, t0.str",
                  "phase 1 texture PassTexCoord    r1, t1.str",
                  "phase 1 alu     ColorOp2 DOT3   r1.rgb, r1, r0",
                  "phase 1 alu     AlphaOp2 DOT3   r1.a, r1, r0",
                  "phase 2 texture PassTexCoord    r1, r1.str",
                  "phase 2 alu     ColorOp1 MOV    r0.rgb, r1",
                  "phase 2 alu     AlphaOp1 MOV    r0.a, r1",
              }));
    // Same arithmetic as texdp3, but the second pass samples with the result instead of carrying
    // it: the SampleMap of r1 takes the place of the PassTexCoord.
    EXPECT_EQ(listing("ps.1.3\ntex t0\ntexdp3tex t1, t0\nmov r0, t1\n"),
              (std::vector<std::string>{
                  "phase 1 texture SampleMap       r0, t0.str",
                  "phase 1 texture PassTexCoord    r1, t1.str",
                  "phase 1 alu     ColorOp2 DOT3   r1.rgb, r1, r0",
                  "phase 1 alu     AlphaOp2 DOT3   r1.a, r1, r0",
                  "phase 2 texture SampleMap       r1, r1.str",
                  "phase 2 alu     ColorOp1 MOV    r0.rgb, r1",
                  "phase 2 alu     AlphaOp1 MOV    r0.a, r1",
              }));
}

TEST(PS1xTranslation, CoIssueChangesNothing)
{
    const char* pair = "ps.1.4\ntexld r0, t0\nmul r1.rgb, r0, c0\n+add r1.a, r0, c1\n";
    const char* plain = "ps.1.4\ntexld r0, t0\nmul r1.rgb, r0, c0\nadd r1.a, r0, c1\n";
    // The "+" is accepted but leaves no trace in the output: the pair already splits into one
    // colour and one alpha operation, listed in the order written.
    EXPECT_EQ(listing(pair), listing(plain));
}

TEST(PS1xTranslation, InstructionsWithoutATranslationAreRefusedOnTheirLine)
{
    struct Case { const char* program; int line; };
    // The line expected is that of the refused instruction itself, with blank lines counted, as in
    // the first case. The last program shows that a third texm3x3pad is refused as well: two pads
    // have to be followed by an instruction that uses the finished rows.
    const Case cases[] = {
        {"ps.1.4\ntexld r1, t1\n\nbem r0.rg, r1, c0\nmov r0, r1\n", 4},
        {"ps.1.2\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1\n", 3},
        {"ps.1.3\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0\nmov r0, t3\n", 5},
        {"ps.1.3\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\n", 5},
        {"ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3pad t3, t0\nmov r0, t3\n", 5},
    };
    for (const Case& c : cases)
    {
        PS_1_4 ps;
        EXPECT_FALSE(ps.compile(c.program)) << c.program;
        EXPECT_EQ(ps.getCurrentLine(), c.line) << c.program;
    }
}

}
