#ifndef VESK_EXCEPTION_H
#define VESK_EXCEPTION_H

#include "VeskPrerequisites.h"

#include <exception>

namespace Vesk {

/** Base of the engine's exceptions. Each carries the error number, the
    description, the source ("Class::method"), its type name and where it was
    raised. */
class _VeskExport Exception : public std::exception
{
public:
    enum ExceptionCodes
    {
        ERR_CANNOT_WRITE_TO_FILE = 0,
        ERR_INVALID_STATE = 1,
        ERR_INVALIDPARAMS = 2,
        ERR_RENDERINGAPI_ERROR = 3,
        ERR_DUPLICATE_ITEM = 4,
        ERR_ITEM_NOT_FOUND = 5,
        ERR_FILE_NOT_FOUND = 6,
        ERR_INTERNAL_ERROR = 7,
        ERR_RT_ASSERTION_FAILED = 8,
        ERR_NOT_IMPLEMENTED = 9
    };

    Exception(int number, const String& description, const String& source, const char* type,
              const char* file, long line);
    // Out of line, like each subclass's: their vtables and type information then live
    // in the engine library alone, so an exception raised in a plug-in stays valid
    // after that plug-in is unloaded (by a root destroyed while it propagates).
    ~Exception() noexcept override;

    int getNumber() const noexcept { return mNumber; }
    const String& getDescription() const noexcept { return mDescription; }
    const String& getSource() const noexcept { return mSource; }
    const String& getTypeName() const noexcept { return mTypeName; }
    const String& getFile() const noexcept { return mFile; }
    long getLine() const noexcept { return mLine; }
    /// Type, number, description, source, file and line in one readable text.
    const String& getFullDescription() const noexcept { return mFullDescription; }
    const char* what() const noexcept override { return mFullDescription.c_str(); }

private:
    int mNumber;
    String mDescription;
    String mSource;
    String mTypeName;
    String mFile;
    long mLine;
    String mFullDescription;
};

#define VESK_DECLARE_EXCEPTION(Name, code)                                                      \
    class _VeskExport Name : public Exception                                                   \
    {                                                                                           \
    public:                                                                                     \
        Name(const String& description, const String& source, const char* file, long line)    \
            : Exception(code, description, source, #Name, file, line)                          \
        {                                                                                       \
        }                                                                                       \
        ~Name() noexcept override;                                                              \
    };

VESK_DECLARE_EXCEPTION(IOException, Exception::ERR_CANNOT_WRITE_TO_FILE)
VESK_DECLARE_EXCEPTION(InvalidStateException, Exception::ERR_INVALID_STATE)
VESK_DECLARE_EXCEPTION(InvalidParametersException, Exception::ERR_INVALIDPARAMS)
VESK_DECLARE_EXCEPTION(RenderingAPIException, Exception::ERR_RENDERINGAPI_ERROR)
VESK_DECLARE_EXCEPTION(ItemIdentityException, Exception::ERR_DUPLICATE_ITEM)
VESK_DECLARE_EXCEPTION(ItemNotFoundException, Exception::ERR_ITEM_NOT_FOUND)
VESK_DECLARE_EXCEPTION(FileNotFoundException, Exception::ERR_FILE_NOT_FOUND)
VESK_DECLARE_EXCEPTION(InternalErrorException, Exception::ERR_INTERNAL_ERROR)
VESK_DECLARE_EXCEPTION(RuntimeAssertionException, Exception::ERR_RT_ASSERTION_FAILED)
VESK_DECLARE_EXCEPTION(UnimplementedException, Exception::ERR_NOT_IMPLEMENTED)

#undef VESK_DECLARE_EXCEPTION

/// Maps an error number to the exception type that carries it.
template <int code> struct ExceptionType;
template <> struct ExceptionType<Exception::ERR_CANNOT_WRITE_TO_FILE> { typedef IOException type; };
template <> struct ExceptionType<Exception::ERR_INVALID_STATE> { typedef InvalidStateException type; };
template <> struct ExceptionType<Exception::ERR_INVALIDPARAMS> { typedef InvalidParametersException type; };
template <> struct ExceptionType<Exception::ERR_RENDERINGAPI_ERROR> { typedef RenderingAPIException type; };
template <> struct ExceptionType<Exception::ERR_DUPLICATE_ITEM> { typedef ItemIdentityException type; };
template <> struct ExceptionType<Exception::ERR_ITEM_NOT_FOUND> { typedef ItemNotFoundException type; };
template <> struct ExceptionType<Exception::ERR_FILE_NOT_FOUND> { typedef FileNotFoundException type; };
template <> struct ExceptionType<Exception::ERR_INTERNAL_ERROR> { typedef InternalErrorException type; };
template <> struct ExceptionType<Exception::ERR_RT_ASSERTION_FAILED> { typedef RuntimeAssertionException type; };
template <> struct ExceptionType<Exception::ERR_NOT_IMPLEMENTED> { typedef UnimplementedException type; };

}

/** Raises the exception type of `code` with the description and source text,
    recording the file and line. The one way code in the engine raises errors. */
#define VESK_EXCEPT(code, desc, src)                                                            \
    throw ::Vesk::ExceptionType<(code)>::type((desc), (src), __FILE__, __LINE__)

#endif
