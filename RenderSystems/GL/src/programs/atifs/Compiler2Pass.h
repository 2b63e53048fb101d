#ifndef COMPILER2PASS_H
#define COMPILER2PASS_H

#include <cstdint>
#include <string>
#include <vector>

/** A small table-driven two-pass compiler.

    A language is two static tables supplied by a subclass: a symbol library (one
    SymbolDef per token id) and a rule path (a flat array of RuleEntry records
    spelling BNF-like rules). Pass 1, here, scans and parses in one go: starting
    at rule 0 it follows the rules, matches terminals directly against the source
    and records every accepted terminal as a TokenInst, collecting numbers on the
    side. Pass 2 belongs to the subclass, which walks the token list.

    Context bits let a token change which tokens are acceptable after it (a
    program header enabling the tokens of its language version). */
class Compiler2Pass
{
public:
    enum RuleOperation : uint32_t
    {
        otRULE = 0,      ///< starts the definition of a non-terminal
        otAND = 1,       ///< must match if the alternative matched so far
        otOR = 2,        ///< starts an alternative
        otOPTIONAL = 3,  ///< may match
        otREPEAT = 4,    ///< matches one or more times
        otEND = 5        ///< ends the definition
    };

    struct RuleEntry
    {
        RuleOperation operation;
        uint32_t tokenId;     ///< rule: the non-terminal defined; otherwise the token to match
        const char* symbol;   ///< a terminal's text, or a rule's display name; may be null
        uint32_t errorId;
    };

    struct SymbolDef
    {
        uint32_t id;
        uint32_t pass2Data;
        uint32_t contextKey;   ///< accepted only when it meets the active contexts
        uint32_t contextSet;   ///< set after acceptance
        uint32_t contextClear; ///< cleared after acceptance, before setting
        int defTextIndex;      ///< rule entry holding the default text
        uint32_t ruleIndex;    ///< rule entry of a non-terminal, 0 for a terminal
    };

    struct TokenInst
    {
        uint32_t ruleId;   ///< non-terminal whose rule accepted the token
        uint32_t tokenId;
        int line;
        int position;
    };

    typedef std::vector<TokenInst> TokenInstContainer;

    Compiler2Pass();
    virtual ~Compiler2Pass();

    /** Compiles a zero-terminated text (not copied; it must outlive the call).
        False when there are no tables, pass 1 fails or pass 2 fails; the line at
        which it stopped is then getCurrentLine(). */
    bool compile(const char* text);
    /** Compiles the whole of a text, NUL bytes included: a NUL is a character no rule
        accepts, so the program fails on its line instead of ending there. */
    bool compile(const std::string& text);

    /// The source line at which the last compile stopped (1-based; 0 inside generated code).
    int getCurrentLine() const { return mCurrentLine; }
    const TokenInstContainer& getTokenInstructions() const { return mTokenInstructions; }
    const std::vector<float>& getConstants() const { return mConstants; }
    uint32_t getActiveContexts() const { return mActiveContexts; }
    /// The default text of a token (a terminal's text or a rule's display name).
    const char* getTypeDefText(uint32_t tokenId) const;

    /** Reads a number at `text` the way the C library's strtod does in the "C"
        locale, whatever the process locale. Returns the number of characters
        consumed (0: no number). */
    static int readNumber(const char* text, double& value);

protected:
    /// Fills the derived fields of the symbol library from the rule path; once per table.
    void InitSymbolTypeLib();
    bool compileText(const char* text, size_t length);
    bool doPass1();
    virtual bool doPass2() = 0;

    bool processRulePath(uint32_t rulePathIdx);
    bool ValidateToken(uint32_t rulePathIdx, uint32_t activeRuleId);
    bool positionToNextSymbol();
    bool isFloatValue(float& fvalue, int& charsize) const;
    bool isSymbol(const char* symbol, int& symbolsize) const;
    void skipWhiteSpace();
    bool skipEOL();
    void skipComments();
    void findEOL();

    /** The contexts a compile starts with. Pass 1 restores them, so that one
        compiler can compile several programs of different versions in turn. */
    void setStartContexts(uint32_t contexts) { mStartContexts = mActiveContexts = contexts; }

    TokenInstContainer mTokenInstructions;
    const char* mSource;
    int mSourceLength;
    SymbolDef* mSymbolTypeLib;
    const RuleEntry* mRulePath;
    int mRulePathLibCnt;
    int mSymbolTypeLibCnt;
    uint32_t mValueID;
    std::vector<float> mConstants;
    uint32_t mActiveContexts;
    int mCurrentLine;
    int mCharPos;

private:
    uint32_t mStartContexts;
};

#endif
