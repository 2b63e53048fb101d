#ifndef VESK_LOG_H
#define VESK_LOG_H

#include "VeskMemoryAllocator.h"

#include <fstream>
#include <mutex>

namespace Vesk {

enum LogMessageLevel
{
    LML_TRIVIAL = 1,
    LML_NORMAL = 2,
    LML_CRITICAL = 3
};

/// Receives every line written to a log, with its level.
class _VeskExport LogListener
{
public:
    virtual ~LogListener() {}
    virtual void messageLogged(const String& message, LogMessageLevel lml, bool maskDebug,
                               const String& logName, bool& skipThisMessage) = 0;
};

/// A log file (or only its listeners, when the file is suppressed).
class _VeskExport Log : public AllocatedObject
{
public:
    Log(const String& name, bool debugOutput = false, bool suppressFile = false);
    ~Log();

    const String& getName() const { return mName; }
    /// Whether the log's file is open for writing (false when suppressed or not writable).
    bool isWritingFile() const { return mFile.is_open(); }
    /// Lines below this level are dropped; by default nothing is.
    void setLogDetail(LogMessageLevel lml) { mMinLevel = lml; }
    void logMessage(const String& message, LogMessageLevel lml = LML_NORMAL, bool maskDebug = false);
    void addListener(LogListener* listener);
    void removeListener(LogListener* listener);

private:
    String mName;
    bool mDebugOut;
    bool mSuppressFile;
    LogMessageLevel mMinLevel;
    std::ofstream mFile;
    std::vector<LogListener*> mListeners;
    // Background threads with their own GL context log too.
    std::recursive_mutex mMutex;
};

}

#endif
