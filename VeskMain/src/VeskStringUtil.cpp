/*
 * Trims, splits, compares and changes the case of strings. trim() and the two case methods alter
 * the string they are given, while the others leave their arguments alone and lower the case of
 * copies when case is to be ignored. Characters pass through unsigned char because the C case
 * functions do not accept other negative values.
 */
#include "VeskStringUtil.h"

#include <algorithm>
#include <cctype>

namespace Vesk {

const String StringUtil::BLANK;

void StringUtil::trim(String& str, bool left, bool right)
{
    static const char* ws = " \t\r\n";
    // For a string of blanks the search returns npos, and npos + 1 wraps to 0, so everything is
    // erased.
    if (right)
        str.erase(str.find_last_not_of(ws) + 1);
    if (left)
        str.erase(0, str.find_first_not_of(ws));
}

StringVector StringUtil::split(const String& str, const String& delims, unsigned int maxSplits)
{
    StringVector ret;
    // Skipping delimiters before each piece means that no empty pieces arise: ",a,,b" split at ","
    // gives a and b.
    size_t start = str.find_first_not_of(delims);
    while (start != String::npos)
    {
        // The limit counts cuts, and the rest becomes one more piece: "a b c" with a limit of 1
        // gives "a" and "b c". Zero means no limit.
        if (maxSplits && ret.size() == maxSplits)
        {
            ret.push_back(str.substr(start));
            break;
        }
        size_t end = str.find_first_of(delims, start);
        ret.push_back(str.substr(start, end == String::npos ? String::npos : end - start));
        if (end == String::npos)
            break;
        start = str.find_first_not_of(delims, end);
    }
    return ret;
}

void StringUtil::toLowerCase(String& str)
{
    std::transform(str.begin(), str.end(), str.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

void StringUtil::toUpperCase(String& str)
{
    std::transform(str.begin(), str.end(), str.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
}

bool StringUtil::startsWith(const String& str, const String& pattern, bool lowerCase)
{
    // An empty pattern counts as no match, and the size test keeps the substring in range.
    if (pattern.empty() || str.size() < pattern.size())
        return false;
    String start = str.substr(0, pattern.size());
    String pat = pattern;
    if (lowerCase)
    {
        toLowerCase(start);
        toLowerCase(pat);
    }
    return start == pat;
}

bool StringUtil::endsWith(const String& str, const String& pattern, bool lowerCase)
{
    if (pattern.empty() || str.size() < pattern.size())
        return false;
    String end = str.substr(str.size() - pattern.size());
    String pat = pattern;
    if (lowerCase)
    {
        toLowerCase(end);
        toLowerCase(pat);
    }
    return end == pat;
}

bool StringUtil::match(const String& str, const String& pattern, bool caseSensitive)
{
    String s = str, p = pattern;
    if (!caseSensitive)
    {
        toLowerCase(s);
        toLowerCase(p);
    }
    // Iterative wildcard match with backtracking to the last '*'.
    size_t si = 0, pi = 0, star = String::npos, mark = 0;
    while (si < s.size())
    {
        if (pi < p.size() && p[pi] == '*')
        {
            // Remembers the star and, in mark, where its stretch of text begins; at first it takes
            // no characters.
            star = pi++;
            mark = si;
        }
        else if (pi < p.size() && p[pi] == s[si])
        {
            ++pi;
            ++si;
        }
        else if (star != String::npos)
        {
            // Lets the last star take one more character and retries after it. For "aab" against
            // "*ab", the second a fails on b, so the star takes the first a and matching resumes
            // at the second.
            pi = star + 1;
            si = ++mark;
        }
        else
        {
            return false;
        }
    }
    // The text is used up, and stars left over match nothing: "ab" fits "ab**".
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

}
