#include "VeskException.h"

#include <sstream>

namespace Vesk {

Exception::Exception(int number, const String& description, const String& source, const char* type,
                     const char* file, long line)
    : mNumber(number), mDescription(description), mSource(source), mTypeName(type),
      mFile(file ? file : ""), mLine(line)
{
    std::ostringstream s;
    s << "VESK EXCEPTION(" << mNumber << ":" << mTypeName << "): " << mDescription << " in "
      << mSource;
    if (mLine > 0)
        s << " at " << mFile << " (line " << mLine << ")";
    mFullDescription = s.str();
}

}
