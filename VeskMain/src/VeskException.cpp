/*
 * Builds the text of an engine exception once, in the constructor, from its number, type,
 * description and source. The derived exception classes add only empty destructors here.
 */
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

Exception::~Exception() noexcept
{
}

IOException::~IOException() noexcept {}
InvalidStateException::~InvalidStateException() noexcept {}
InvalidParametersException::~InvalidParametersException() noexcept {}
RenderingAPIException::~RenderingAPIException() noexcept {}
ItemIdentityException::~ItemIdentityException() noexcept {}
ItemNotFoundException::~ItemNotFoundException() noexcept {}
FileNotFoundException::~FileNotFoundException() noexcept {}
InternalErrorException::~InternalErrorException() noexcept {}
RuntimeAssertionException::~RuntimeAssertionException() noexcept {}
UnimplementedException::~UnimplementedException() noexcept {}

}
