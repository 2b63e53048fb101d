#ifndef VESK_STRING_CONVERTER_H
#define VESK_STRING_CONVERTER_H

#include "VeskPrerequisites.h"

namespace Vesk {

class ColourValue;
class Matrix4;
class Vector3;

/// Text to and from values. Parsers return their default when the text is not a number.
class _VeskExport StringConverter
{
public:
    static String toString(Real val, unsigned short precision = 6, unsigned short width = 0,
                           char fill = ' ');
    static String toString(int val, unsigned short width = 0, char fill = ' ');
    static String toString(unsigned int val, unsigned short width = 0, char fill = ' ');
    static String toString(long val, unsigned short width = 0, char fill = ' ');
    static String toString(unsigned long val, unsigned short width = 0, char fill = ' ');
    static String toString(long long val, unsigned short width = 0, char fill = ' ');
    static String toString(unsigned long long val, unsigned short width = 0, char fill = ' ');
    static String toString(unsigned short val, unsigned short width = 0, char fill = ' ');
    static String toString(short val, unsigned short width = 0, char fill = ' ');
    /// "true" or "false" (or "yes"/"no").
    static String toString(bool val, bool yesNo = false);
    static String toString(const Vector3& v);
    static String toString(const ColourValue& c);
    static String toString(const Matrix4& m);

    static Real parseReal(const String& val, Real defaultValue = 0);
    static int parseInt(const String& val, int defaultValue = 0);
    static unsigned int parseUnsignedInt(const String& val, unsigned int defaultValue = 0);
    static long parseLong(const String& val, long defaultValue = 0);
    static unsigned long parseUnsignedLong(const String& val, unsigned long defaultValue = 0);
    /// "true", "yes" and "1" (any case) are true; "false", "no", "0" false; anything else the default.
    static bool parseBool(const String& val, bool defaultValue = false);
    /// Whether the whole text (blanks around it aside) is a number.
    static bool isNumber(const String& val);
};

}

#endif
