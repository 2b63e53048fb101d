/*
 * Sends messages to listeners, stderr and a file, and keeps the logs in a map by name with one of
 * them as the default. LogManager::logMessage hands a message to the default log, which filters it
 * by level, lets the listeners veto it and then writes it out. The manager owns the logs it
 * creates: destroyLog and its destructor delete them, so a Log pointer is valid only until then.
 */
#include "VeskLogManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace Vesk {

Log::Log(const String& name, bool debugOutput, bool suppressFile)
    : mName(name), mDebugOut(debugOutput), mSuppressFile(suppressFile), mMinLevel(LML_TRIVIAL)
{
    if (!mSuppressFile)
        mFile.open(name.c_str(), std::ios::out | std::ios::trunc);
}

Log::~Log()
{
    if (mFile.is_open())
        mFile.close();
}

void Log::logMessage(const String& message, LogMessageLevel lml, bool maskDebug)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (lml < mMinLevel)
        return;
    bool skip = false;
    // The veto is read only after the loop, so each listener sees the message even when an earlier
    // one has set skip. The mutex is held here; being recursive, it lets a listener log to this
    // same log.
    for (LogListener* l : mListeners)
        l->messageLogged(message, lml, maskDebug, mName, skip);
    if (skip)
        return;
    if (mDebugOut && !maskDebug)
        std::cerr << message << std::endl;
    if (!mSuppressFile && mFile.is_open())
    {
        std::time_t t = std::time(0);
        std::tm tmv;
#if defined(VESK_PLATFORM_WIN32)
        localtime_s(&tmv, &t);
#else
        localtime_r(&t, &tmv);
#endif
        char stamp[16];
        std::snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d: ", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
        mFile << stamp << message << '\n';
        // Flushed per message, so that the last lines are in the file if the process crashes.
        mFile.flush();
    }
}

void Log::addListener(LogListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void Log::removeListener(LogListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

template <> LogManager* Singleton<LogManager>::msSingleton = 0;
LogManager& LogManager::getSingleton() { assert(msSingleton); return *msSingleton; }
LogManager* LogManager::getSingletonPtr() { return msSingleton; }

LogManager::LogManager() : mDefaultLog(0) {}

LogManager::~LogManager()
{
    for (auto& kv : mLogs)
        delete kv.second;
}

Log* LogManager::createLog(const String& name, bool defaultLog, bool debuggerOutput,
                           bool suppressFileOutput)
{
    auto it = mLogs.find(name);
    // A known name gives back the existing log, and the other arguments are ignored.
    if (it != mLogs.end())
        return it->second;
    Log* log = new Log(name, debuggerOutput, suppressFileOutput);
    // Without a default, the new log takes that place even when defaultLog is false.
    if (!mDefaultLog || defaultLog)
        mDefaultLog = log;
    mLogs[name] = log;
    return log;
}

Log* LogManager::getLog(const String& name)
{
    auto it = mLogs.find(name);
    return it == mLogs.end() ? 0 : it->second;
}

void LogManager::destroyLog(const String& name)
{
    auto it = mLogs.find(name);
    if (it == mLogs.end())
        return;
    // Cleared before the delete so that the default does not dangle; the first log left in the map
    // then replaces it.
    if (mDefaultLog == it->second)
        mDefaultLog = 0;
    delete it->second;
    mLogs.erase(it);
    if (!mDefaultLog && !mLogs.empty())
        mDefaultLog = mLogs.begin()->second;
}

Log* LogManager::setDefaultLog(Log* log)
{
    Log* old = mDefaultLog;
    // Null is accepted and makes logMessage drop its messages.
    mDefaultLog = log;
    return old;
}

void LogManager::logMessage(const String& message, LogMessageLevel lml, bool maskDebug)
{
    if (mDefaultLog)
        mDefaultLog->logMessage(message, lml, maskDebug);
}

}
