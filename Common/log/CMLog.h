#pragma once

#include <cstdarg>
#include <map>
#include <string>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>  // LOG4CPLUS_INFO_FMT, LOG4CPLUS_ERROR_FMT

#include "Common/CMMutex.h"

class CMConfig;
class CMLogger;

// Process-wide logging set-up. The program entry configures log4cplus from
// "logconfig.property" (root logger and the frame loggers "segment", "stub",
// "profileshort", "profilelong", "position"); CM_Initialize adds one file
// logger per engine module from "config/logconfig.ini". Code logs through
// GetRootLogger or GetSubLogger with the printf-style log4cplus macros.

// Initialises log4cplus and configures it from the properties file. A missing
// or unreadable file leaves the loggers unconfigured; nothing is thrown.
void InitLog4cplus(const std::string& strPropertyFile);
// Shuts log4cplus down; the module log files close here.
void ShutdownLogger();

log4cplus::Logger GetRootLogger();

// Writes one error line for code outside the engine modules: through the
// "Main" module logger when it is active, else through the root logger when
// that has an appender, else on standard error.
void CMLogError(const std::string& strText);

// printf-style formatting of a log text into a string (args as va_start
// left them; the caller ends them).
std::string CMFormatV(const char* szFormat, va_list args);

// The logger of that name, created on first request.
log4cplus::Logger GetSubLogger(const std::string& strName);

// Sets up the module loggers "Main", "MD", "MM", "RC" and "HP" from
// <exe dir>/config/logconfig.ini into the start-time folder of <exe dir>/log.
// Returns 0; -1 when the file cannot be opened: one error line is logged and
// no module logger is created.
int InitializeLogger();
// Reads the keys <strModule>Log_Enable, _Name, _Path, _FileName, _Pattern
// and _Level and creates the module's logger when it is enabled and has a
// name, path and file name. A path or file name leaving the log directory,
// or a name already in use, is refused with an error logged. Returns 0.
int LoadLogger(const std::string& strModule, const CMConfig& config);
// Deletes every module logger and empties the registry. Returns 0.
int ReleaseLogger();

// The module loggers by their Log_Name (owning), the default Log_Path (start
// time as 14 digits) and the mutex that guards both.
extern std::map<std::string, CMLogger*> g_mapLogger;
extern std::string g_strLogDirectory;
extern CMMutex g_mtxAccessLogger;
