/*
 * Writes the ADASIS v2 traffic of each route to its own folder of log files, one file per logger.
 * HPOpenRouteLogs must run at the start of a route to point the loggers at new files; HPLogFrame
 * and HPLogProfile then write through the logger the caller names. The same level test decides
 * whether a logger gets a file and whether it writes.
 */
#include "HorizonProvider/HPFrameLog.h"

#include <cstdio>

#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/loggingmacros.h>

#include "Common/log/CMLog.h"

namespace {

const char* const kFrameLoggers[] = {"segment", "profilelong", "profileshort", "position"};

// The chained level is the logger's own or, when none is set, that of its nearest ancestor with
// one.
bool AtMostInfo(const log4cplus::Logger& logger)
{
    return logger.getChainedLogLevel() <= log4cplus::INFO_LOG_LEVEL;
}

}  // namespace

std::string HPLogFolderName(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char szName[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become "202401".
    std::snprintf(szName, sizeof(szName), "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return szName;
}

std::string HPOpenRouteLogs(const std::string& strLogDir, std::time_t t)
{
    const std::string strFolder = strLogDir + "/" + HPLogFolderName(t);
    for (const char* szName : kFrameLoggers)
    {
        log4cplus::Logger logger = GetSubLogger(szName);
        if (!AtMostInfo(logger))
            continue;
        // Without this the logger would go on writing into the previous route's file too.
        logger.removeAllAppenders();
        // Appended, flushed at once, folder made. Time-based rolling with no
        // file-name pattern is refused by log4cplus and loses the frames, so
        // a plain file takes them; a second route in the same second appends
        // to the first route's files.
        log4cplus::SharedAppenderPtr appender(
            new log4cplus::FileAppender(strFolder + "/" + szName + ".log", std::ios_base::app, true, true));
        appender->setName(szName);
        appender->setLayout(std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout("%D{%H:%M:%S.%q} %m%n")));
        logger.addAppender(appender);
    }
    // The path is returned even when every logger was skipped, and then the folder has not been
    // made here.
    return strFolder;
}

void HPLogFrame(const can_frame& frame, const std::string& strLoggerName)
{
    log4cplus::Logger logger = GetSubLogger(strLoggerName);
    // isEnabledFor also heeds a level disabled for the whole logger hierarchy, which the chained
    // level does not show.
    if (!AtMostInfo(logger) || !logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        return;
    LOG4CPLUS_INFO_FMT(logger, "%02x %02x %02x %02x %02x %02x %02x %02x", frame.data[0], frame.data[1],
                       frame.data[2], frame.data[3], frame.data[4], frame.data[5], frame.data[6], frame.data[7]);
}

void HPLogProfile(const av2_profile_long_t& profile, const std::string& strLoggerName)
{
    log4cplus::Logger logger = GetSubLogger(strLoggerName);
    if (!AtMostInfo(logger) || !logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        return;
    LOG4CPLUS_INFO_FMT(logger, "offset :%d, type:%d", profile.offset, static_cast<int>(profile.profile_type));
}
