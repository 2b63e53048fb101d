#include "programs/atifs/Compiler2Pass.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

Compiler2Pass::Compiler2Pass()
    : mSource(0), mSourceLength(0), mSymbolTypeLib(0), mRulePath(0), mRulePathLibCnt(0),
      mSymbolTypeLibCnt(0), mValueID(0), mActiveContexts(0xffffffff), mCurrentLine(0),
      mCharPos(0), mStartContexts(0xffffffff)
{
    // Typical short programs never reallocate.
    mTokenInstructions.reserve(100);
    mConstants.reserve(80);
}

Compiler2Pass::~Compiler2Pass() {}

void Compiler2Pass::InitSymbolTypeLib()
{
    for (int i = 0; i < mRulePathLibCnt; ++i)
    {
        const RuleEntry& entry = mRulePath[i];
        if (entry.tokenId >= uint32_t(mSymbolTypeLibCnt))
            continue;
        SymbolDef& def = mSymbolTypeLib[entry.tokenId];
        switch (entry.operation)
        {
        case otRULE:
            def.ruleIndex = uint32_t(i);
            // a rule's display name is its non-terminal's text
            [[fallthrough]];
        case otAND:
        case otOR:
        case otOPTIONAL:
            if (entry.symbol)
                def.defTextIndex = i;
            break;
        default:
            break;
        }
    }
}

const char* Compiler2Pass::getTypeDefText(uint32_t tokenId) const
{
    if (!mSymbolTypeLib || tokenId >= uint32_t(mSymbolTypeLibCnt))
        return 0;
    int index = mSymbolTypeLib[tokenId].defTextIndex;
    if (index < 0 || index >= mRulePathLibCnt)
        return 0;
    return mRulePath[index].symbol;
}

bool Compiler2Pass::compile(const char* text)
{
    return compileText(text ? text : "", text ? std::strlen(text) : 0);
}

bool Compiler2Pass::compile(const std::string& text)
{
    return compileText(text.c_str(), text.size());
}

bool Compiler2Pass::compileText(const char* text, size_t length)
{
    mSource = text;
    // Positions are ints; longer texts are not programs.
    if (length > size_t(std::numeric_limits<int>::max() / 2))
    {
        mCurrentLine = 1;
        return false;
    }
    mSourceLength = int(length);
    if (!mRulePath)
        return false;
    if (!doPass1())
        return false;
    return doPass2();
}

bool Compiler2Pass::doPass1()
{
    mCurrentLine = 1;
    mCharPos = 0;
    mConstants.clear();
    mTokenInstructions.clear();
    mActiveContexts = mStartContexts;

    bool passed = processRulePath(0);
    // A complete program followed by anything else is not a program.
    if (positionToNextSymbol())
        passed = false;
    return passed;
}

bool Compiler2Pass::processRulePath(uint32_t rulePathIdx)
{
    const size_t tokenContainerOldSize = mTokenInstructions.size();
    const size_t constantsOldSize = mConstants.size();
    const int oldCharPos = mCharPos;
    const int oldLinePos = mCurrentLine;
    const uint32_t activeNTTRule = mRulePath[rulePathIdx].tokenId;

    // Each alternative starts from the same place, so a failed one gives back
    // everything it read, its constants included.
    auto rollBack = [&] {
        mTokenInstructions.resize(tokenContainerOldSize);
        mConstants.resize(constantsOldSize);
        mCharPos = oldCharPos;
        mCurrentLine = oldLinePos;
    };

    bool passed = true;
    for (int i = int(rulePathIdx) + 1; i < mRulePathLibCnt; ++i)
    {
        const uint32_t entry = uint32_t(i);
        switch (mRulePath[i].operation)
        {
        case otAND:
            if (passed)
                passed = ValidateToken(entry, activeNTTRule);
            break;
        case otOR:
            if (passed)
                return true;
            rollBack();
            passed = ValidateToken(entry, activeNTTRule);
            break;
        case otOPTIONAL:
            if (passed)
                ValidateToken(entry, activeNTTRule);
            break;
        case otREPEAT:
            if (passed)
            {
                bool matchedOnce = false;
                while (ValidateToken(entry, activeNTTRule))
                    matchedOnce = true;
                passed = matchedOnce;
            }
            break;
        case otEND:
            if (passed)
                return true;
            rollBack();
            return false;
        default:
            return false;
        }
    }
    // A rule that runs off the table is malformed.
    rollBack();
    return false;
}

bool Compiler2Pass::ValidateToken(uint32_t rulePathIdx, uint32_t activeRuleId)
{
    const uint32_t tokenId = mRulePath[rulePathIdx].tokenId;
    if (tokenId >= uint32_t(mSymbolTypeLibCnt))
        return false;
    const SymbolDef& def = mSymbolTypeLib[tokenId];
    if ((def.contextKey & mActiveContexts) == 0)
        return false;

    if (def.ruleIndex)
        return processRulePath(def.ruleIndex);

    if (!positionToNextSymbol())
        return false;

    int tokenLength = 0;
    if (tokenId == mValueID)
    {
        float value;
        if (!isFloatValue(value, tokenLength))
            return false;
        mConstants.push_back(value);
    }
    else
    {
        const char* symbol = mRulePath[rulePathIdx].symbol;
        if (!symbol || !isSymbol(symbol, tokenLength))
            return false;
    }

    mTokenInstructions.push_back(TokenInst{activeRuleId, tokenId, mCurrentLine, mCharPos});
    mCharPos += tokenLength;
    mActiveContexts = (mActiveContexts & ~def.contextClear) | def.contextSet;
    return true;
}

int Compiler2Pass::readNumber(const char* text, double& value)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no sign of its own here: one sign only, as strtod.
    if (*p == '+' || *p == '-')
        return 0;

    // The longest text a number can span; from_chars needs an end.
    const char* end = p;
    while (*end && (std::isalnum(static_cast<unsigned char>(*end)) || *end == '.' || *end == '+' ||
                    *end == '-' || *end == '(' || *end == ')' || *end == '_'))
        ++end;

    double result = 0;
    std::from_chars_result r{p, std::errc::invalid_argument};
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hex)
    {
        // strtod takes "0x" as the start of a hex number only when hex digits follow.
        const char* digits = p + 2;
        const bool hexDigits = std::isxdigit(static_cast<unsigned char>(digits[0])) ||
                               (digits[0] == '.' && std::isxdigit(static_cast<unsigned char>(digits[1])));
        if (hexDigits)
            r = std::from_chars(digits, end, result, std::chars_format::hex);
        if (!hexDigits || r.ec == std::errc::invalid_argument)
        {
            result = 0;
            r.ptr = p + 1;
            r.ec = std::errc();
        }
    }
    else
    {
        r = std::from_chars(p, end, result, std::chars_format::general);
    }
    if (r.ec == std::errc::invalid_argument)
        return 0;
    if (r.ec == std::errc::result_out_of_range)
    {
        // What strtod gives: infinity on overflow, zero on underflow. Which one it is
        // follows from the magnitude: the place of the first significant digit plus the
        // exponent (in digits; a hex digit is 4 binary places, its exponent binary).
        const char* c = hex ? p + 2 : p;
        long magnitude = 0;
        bool seenPoint = false, seenDigit = false;
        for (; c < r.ptr && (std::isxdigit(static_cast<unsigned char>(*c)) || *c == '.'); ++c)
        {
            if (!hex && (*c == 'e' || *c == 'E'))
                break;
            if (*c == '.')
                seenPoint = true;
            else if (*c != '0' || seenDigit)
            {
                if (!seenDigit && seenPoint)
                    break;  // the first significant digit after the point
                seenDigit = true;
                if (!seenPoint)
                    ++magnitude;
            }
            else if (seenPoint)
                --magnitude;  // a zero between the point and the first significant digit
        }
        const char marker = hex ? 'p' : 'e';
        while (c < r.ptr && std::tolower(static_cast<unsigned char>(*c)) != marker)
            ++c;
        long exponent = c < r.ptr ? std::strtol(c + 1, 0, 10) : 0;
        exponent = std::max(-1000000L, std::min(exponent, 1000000L));
        if (hex)
            magnitude *= 4;
        const bool overflow = magnitude + exponent > 0;
        result = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    }
    value = negative ? -result : result;
    return int(r.ptr - text);
}

bool Compiler2Pass::isFloatValue(float& fvalue, int& charsize) const
{
    double value = 0;
    charsize = readNumber(mSource + mCharPos, value);
    if (charsize == 0)
        return false;
    // Constants are taken as they come; only the conversion to float is made defined.
    if (value > FLT_MAX)
        fvalue = std::numeric_limits<float>::infinity();
    else if (value < -FLT_MAX)
        fvalue = -std::numeric_limits<float>::infinity();
    else
        fvalue = float(value);
    return true;
}

bool Compiler2Pass::isSymbol(const char* symbol, int& symbolsize) const
{
    // A prefix comparison: the tables list longer symbols before shorter ones they begin with.
    size_t length = std::strlen(symbol);
    if (length > size_t(mSourceLength - mCharPos))
        return false;
    if (std::strncmp(mSource + mCharPos, symbol, length) != 0)
        return false;
    symbolsize = int(length);
    return true;
}

void Compiler2Pass::skipWhiteSpace()
{
    while (mCharPos < mSourceLength && (mSource[mCharPos] == ' ' || mSource[mCharPos] == '\t'))
        ++mCharPos;
}

bool Compiler2Pass::skipEOL()
{
    const char c = mSource[mCharPos];
    if (c != '\n' && c != '\r')
        return false;
    ++mCurrentLine;
    ++mCharPos;
    // CR LF and LF CR are one line break; two equal breaks are two lines.
    if (mCharPos < mSourceLength)
    {
        const char next = mSource[mCharPos];
        if ((next == '\n' || next == '\r') && next != c)
            ++mCharPos;
    }
    return true;
}

void Compiler2Pass::findEOL()
{
    // A comment runs to the line break, or to the end of a text without one.
    while (mCharPos < mSourceLength && mSource[mCharPos] != '\n' && mSource[mCharPos] != '\r')
        ++mCharPos;
}

void Compiler2Pass::skipComments()
{
    if (mCharPos >= mSourceLength)
        return;
    const char c = mSource[mCharPos];
    if (c == '#' || c == ';' ||
        (c == '/' && mCharPos + 1 < mSourceLength && mSource[mCharPos + 1] == '/'))
        findEOL();
}

bool Compiler2Pass::positionToNextSymbol()
{
    for (;;)
    {
        skipWhiteSpace();
        if (mCharPos >= mSourceLength)
            return false;
        if (skipEOL())
            continue;
        const int before = mCharPos;
        skipComments();
        if (mCharPos != before)
            continue;
        // Anything else starts a symbol, control characters and bytes above 127
        // included: no rule accepts them, so the program fails on their line
        // instead of the scan stopping on them.
        return true;
    }
}
