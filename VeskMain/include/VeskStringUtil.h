#ifndef VESK_STRING_UTIL_H
#define VESK_STRING_UTIL_H

#include "VeskPrerequisites.h"

namespace Vesk {

class _VeskExport StringUtil
{
public:
    /// Removes the blanks, tabs and line ends at either end.
    static void trim(String& str, bool left = true, bool right = true);
    /** Splits at any of the delimiter characters; runs of delimiters give no empty
        parts. At most maxSplits splits when it is not 0 (the rest stays in the last part). */
    static StringVector split(const String& str, const String& delims = "\t\n ",
                              unsigned int maxSplits = 0);
    static void toLowerCase(String& str);
    static void toUpperCase(String& str);
    static bool startsWith(const String& str, const String& pattern, bool lowerCase = true);
    static bool endsWith(const String& str, const String& pattern, bool lowerCase = true);
    /// Wildcard match: '*' matches any run of characters.
    static bool match(const String& str, const String& pattern, bool caseSensitive = true);
    static const String BLANK;
};

}

#endif
