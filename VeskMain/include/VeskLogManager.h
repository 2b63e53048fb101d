#ifndef VESK_LOG_MANAGER_H
#define VESK_LOG_MANAGER_H

#include "VeskLog.h"
#include "VeskSingleton.h"

namespace Vesk {

/// Owns the logs; the first log created (or one created as default) is the default log.
class _VeskExport LogManager : public Singleton<LogManager>, public AllocatedObject
{
public:
    LogManager();
    ~LogManager();

    Log* createLog(const String& name, bool defaultLog = false, bool debuggerOutput = false,
                   bool suppressFileOutput = false);
    Log* getLog(const String& name);
    Log* getDefaultLog() { return mDefaultLog; }
    void destroyLog(const String& name);
    Log* setDefaultLog(Log* log);
    /// Writes to the default log; without one the line is dropped.
    void logMessage(const String& message, LogMessageLevel lml = LML_NORMAL, bool maskDebug = false);

    static LogManager& getSingleton();
    static LogManager* getSingletonPtr();

private:
    std::map<String, Log*> mLogs;
    Log* mDefaultLog;
};

}

#endif
