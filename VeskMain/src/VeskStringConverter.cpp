/*
 * Turns numbers, flags, vectors, colours and matrices into text and parses text back into simple
 * values. Numbers are written through string streams with a width and fill character. Number
 * parsing goes through parseWhole(), which wants the entire text to be one value, and the parse
 * methods return the caller's default on bad input instead of reporting an error.
 */
#include "VeskStringConverter.h"

#include "VeskColourValue.h"
#include "VeskMatrix4.h"
#include "VeskStringUtil.h"

#include <cerrno>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace Vesk {

namespace {

// The width is a minimum: 7 with width 3 and fill '0' gives 007, while 12345 is written in full.
template <typename T> String intToString(T val, unsigned short width, char fill)
{
    std::ostringstream s;
    s.width(width);
    s.fill(fill);
    s << val;
    return s.str();
}

/// Parses the whole text (blanks around it allowed) as T; false when it is not one.
template <typename T> bool parseWhole(const String& val, T& out)
{
    std::istringstream s(val);
    s >> out;
    if (s.fail())
        return false;
    // Skips trailing blanks so that eof() shows whether anything is left over: "12 " passes,
    // "12px" and "1 2" do not.
    s >> std::ws;
    return s.eof();
}

/// istream accepts "-1" for unsigned types and wraps it; a negative text is not an unsigned number.
template <typename T> T parseUnsigned(const String& val, T defaultValue)
{
    String t = val;
    StringUtil::trim(t);
    if (!t.empty() && t[0] == '-')
        return defaultValue;
    // Read only when parseWhole() succeeds. A number too large for T makes the stream fail and so
    // gives the default.
    T r;
    return parseWhole(t, r) ? r : defaultValue;
}

}

String StringConverter::toString(Real val, unsigned short precision, unsigned short width, char fill)
{
    std::ostringstream s;
    // Counts significant digits, not decimals: with precision 6, 1234.567 becomes 1234.57.
    s.precision(precision);
    s.width(width);
    s.fill(fill);
    s << val;
    return s.str();
}

String StringConverter::toString(int val, unsigned short w, char f) { return intToString(val, w, f); }
String StringConverter::toString(unsigned int val, unsigned short w, char f) { return intToString(val, w, f); }
String StringConverter::toString(long val, unsigned short w, char f) { return intToString(val, w, f); }
String StringConverter::toString(unsigned long val, unsigned short w, char f) { return intToString(val, w, f); }
String StringConverter::toString(long long val, unsigned short w, char f) { return intToString(val, w, f); }
String StringConverter::toString(unsigned long long val, unsigned short w, char f) { return intToString(val, w, f); }
String StringConverter::toString(unsigned short val, unsigned short w, char f) { return intToString(val, w, f); }
String StringConverter::toString(short val, unsigned short w, char f) { return intToString(val, w, f); }

String StringConverter::toString(bool val, bool yesNo)
{
    if (yesNo)
        return val ? "yes" : "no";
    return val ? "true" : "false";
}

String StringConverter::toString(const Vector3& v)
{
    return toString(v.x) + " " + toString(v.y) + " " + toString(v.z);
}

String StringConverter::toString(const ColourValue& c)
{
    return toString(c.r) + " " + toString(c.g) + " " + toString(c.b) + " " + toString(c.a);
}

String StringConverter::toString(const Matrix4& m)
{
    String r;
    // Writes the 16 values row by row; r is empty only before the first, which therefore gets no
    // leading space.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r += (r.empty() ? "" : " ") + toString(m[i][j]);
    return r;
}

Real StringConverter::parseReal(const String& val, Real defaultValue)
{
    Real r;
    return parseWhole(val, r) ? r : defaultValue;
}

int StringConverter::parseInt(const String& val, int defaultValue)
{
    // "3.5" gives the default, not 3, because ".5" is left over after the integer.
    int r;
    return parseWhole(val, r) ? r : defaultValue;
}

unsigned int StringConverter::parseUnsignedInt(const String& val, unsigned int defaultValue)
{
    return parseUnsigned(val, defaultValue);
}

long StringConverter::parseLong(const String& val, long defaultValue)
{
    long r;
    return parseWhole(val, r) ? r : defaultValue;
}

unsigned long StringConverter::parseUnsignedLong(const String& val, unsigned long defaultValue)
{
    return parseUnsigned(val, defaultValue);
}

bool StringConverter::parseBool(const String& val, bool defaultValue)
{
    // Works on a copy, so " YES " is read as yes while the caller's text stays unchanged. Words
    // not listed below, such as "on", give the default.
    String t = val;
    StringUtil::trim(t);
    StringUtil::toLowerCase(t);
    if (t == "true" || t == "yes" || t == "1")
        return true;
    if (t == "false" || t == "no" || t == "0")
        return false;
    return defaultValue;
}

bool StringConverter::isNumber(const String& val)
{
    // Reading as a double accepts "-2.5" and "1e3" as well as integers; an empty text fails.
    double d;
    return parseWhole(val, d);
}

}
