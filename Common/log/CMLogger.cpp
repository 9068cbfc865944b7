/*
 * Gives each enabled module of an ini file its own log4cplus file logger, and finds an outlet for
 * error lines when no such logger is there. InitializeLogger reads the ini file and passes the
 * modules one by one to LoadLogger, which opens a CMLogger and stores it in g_mapLogger.
 * CMLogError looks in the same map before it falls back to the root logger or standard error.
 * ReleaseLogger deletes the stored objects, while ShutdownLogger ends log4cplus itself and so
 * belongs after the last log line.
 */
#include "Common/log/CMLogger.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include <log4cplus/configurator.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include "Common/CMConfig.h"
#include "Common/CMTime.h"
#include "Common/CMPath.h"
#include "Common/log/CMLog.h"

// Owns its CMLogger objects, keyed by the configured log name and not by the module name.
std::map<std::string, CMLogger*> g_mapLogger;
std::string g_strLogDirectory;
// Guards g_mapLogger. InitializeLogger holds it while LoadLogger and ActiveMainLogger take it
// again on the same thread, so it has to be recursive.
CMMutex g_mtxAccessLogger;

namespace {

const char* const kAppenderName = "file log";
const char* const kDefaultPattern = "%D{%Y-%m-%d %H:%M:%S.%q} %-5p [%t] %c - %m%n";
const char* const kModules[] = {"Main", "MD", "MM", "RC", "HP"};

// The executable's directory; "." (the working directory) before it is set.
std::string ExeDirectory()
{
    std::string strPath;
    GetExePath(strPath);
    return strPath.empty() ? std::string(".") : strPath;
}

// A folder or file name below the log directory: not empty, not absolute and
// without a ".." step.
bool StaysBelowLogDirectory(const std::string& strPart)
{
    if (strPart.empty() || strPart[0] == '/')
        return false;
    std::string::size_type begin = 0;
    for (;;)
    {
        const std::string::size_type end = strPart.find('/', begin);
        // Whole steps are compared, so "a/../b" is refused while "a..b" passes.
        if (strPart.compare(begin, end == std::string::npos ? std::string::npos : end - begin, "..") == 0)
            return false;
        if (end == std::string::npos)
            return true;
        // At most the length of the text, which compare still accepts as a start: "a/" ends with
        // an empty step and passes.
        begin = end + 1;
    }
}

// The "Main" module logger when it exists and is active.
CMLogger* ActiveMainLogger()
{
    CMAutoMutex guard(g_mtxAccessLogger);
    // Finds a logger only if its configured Log_Name is "Main".
    auto it = g_mapLogger.find("Main");
    return (it != g_mapLogger.end() && it->second->IsActive()) ? it->second : nullptr;
}

}  // namespace

// One error line: through the "Main" logger when it is
// active, else through the root logger when that one has an appender, else on
// standard error.
std::string CMFormatV(const char* szFormat, va_list args)
{
    va_list copy;
    // The measuring call uses up the list it is given, so it gets a copy and args stays fresh for
    // the second call.
    va_copy(copy, args);
    const int nLength = std::vsnprintf(nullptr, 0, szFormat, copy);
    va_end(copy);
    std::string strText;
    // A negative length is a formatting error; like an empty result it gives an empty string.
    if (nLength > 0)
    {
        // One more for the terminating zero that vsnprintf writes; the second resize drops it
        // again.
        strText.resize(static_cast<std::size_t>(nLength) + 1);
        std::vsnprintf(&strText[0], strText.size(), szFormat, args);
        strText.resize(static_cast<std::size_t>(nLength));
    }
    return strText;
}

void CMLogError(const std::string& strText)
{
    if (CMLogger* pMain = ActiveMainLogger())
    {
        LOG4CPLUS_ERROR_STR(pMain->GetLogger(), strText);
        return;
    }
    log4cplus::Logger root = GetRootLogger();
    // Without an appender on the root logger the line would be lost.
    if (!root.getAllAppenders().empty())
    {
        LOG4CPLUS_ERROR_STR(root, strText);
        return;
    }
    std::cerr << strText << std::endl;
}

// ---- CMLogger ----


CMLogger::CMLogger() : m_iLevel(-1), m_bActive(true) {}

// Level -1 is log4cplus's "not set": if SetLevel is not called, the logger takes its level from
// its parent.
CMLogger::CMLogger(const std::string& strName, const std::string& strPath, const std::string& strFileName)
    : m_strName(strName), m_strPath(strPath), m_strFileName(strFileName), m_iLevel(-1), m_bActive(true)
{
}

// The log4cplus logger holds its own reference to the appender, so dropping m_appender here does
// not close the file.
CMLogger::~CMLogger() = default;

// Only stored here; a change after Open has no effect until the next Open.
void CMLogger::SetPattern(const std::string& strPattern)
{
    m_strPattern = strPattern;
}

void CMLogger::SetLevel(int iLevel)
{
    m_iLevel = iLevel;
}

int CMLogger::Open()
{
    if (m_strName.empty() || !StaysBelowLogDirectory(m_strPath) || !StaysBelowLogDirectory(m_strFileName))
    {
        CMLogError("Logger \"" + m_strName + "\" refused: log path \"" + m_strPath + "\" and file name \"" +
                    m_strFileName + "\" must name a file inside the log directory.");
        return -1;
    }
    const std::string strFilePath = ExeDirectory() + "/" + "log" + "/" + m_strPath + "/" + m_strFileName;

    m_logger = GetSubLogger(m_strName);
    // Must come before addAppender: log4cplus returns the same logger for the same name, and a
    // second appender left on it would write each line twice.
    m_logger.removeAppender(kAppenderName);
    m_appender = new log4cplus::FileAppender(strFilePath, std::ios_base::trunc, true, true);
    m_appender->setName(kAppenderName);
    m_appender->setLayout(std::unique_ptr<log4cplus::Layout>(
        new log4cplus::PatternLayout(m_strPattern.empty() ? kDefaultPattern : m_strPattern)));
    m_logger.addAppender(m_appender);
    m_logger.setLogLevel(m_iLevel);
    return 0;
}

int CMLogger::Close()
{
    return 0;
}

log4cplus::Logger CMLogger::GetLogger() const
{
    return m_logger;
}

int CMLogger::Start()
{
    m_bActive = true;
    return 0;
}

int CMLogger::Stop()
{
    // Only the flag changes: ActiveMainLogger passes over this logger, but lines sent straight to
    // GetLogger() are still written.
    m_bActive = false;
    return 0;
}

bool CMLogger::IsActive() const
{
    return m_bActive;
}

// ---- process-wide set-up ----

void InitLog4cplus(const std::string& strPropertyFile)
{
    log4cplus::initialize();
    log4cplus::PropertyConfigurator::doConfigure(strPropertyFile);
}

void ShutdownLogger()
{
    log4cplus::deinitialize();
}

log4cplus::Logger GetRootLogger()
{
    return log4cplus::Logger::getRoot();
}

log4cplus::Logger GetSubLogger(const std::string& strName)
{
    return log4cplus::Logger::getInstance(strName);
}

int InitializeLogger()
{
    CMAutoMutex guard(g_mtxAccessLogger);
    // Set before the modules are loaded, because LoadLogger uses it as the default folder.
    g_strLogDirectory = GetNameStringViaDatatime();

    std::unique_ptr<CMConfig> pConfig;
    try
    {
        pConfig.reset(new CMConfig(ExeDirectory() + "/config/logconfig.ini", "=", "#"));
    }
    catch (const CMConfig::File_not_found& e)
    {
        CMLogError("Logger initialize failed: cannot open " + e.m_strFileName +
                    "; the program goes on without module loggers.");
        return -1;
    }

    // "Main" is first in the list, so its logger can already carry the messages about the other
    // modules.
    for (const char* szModule : kModules)
        LoadLogger(szModule, *pConfig);

    if (CMLogger* pMain = ActiveMainLogger())
        LOG4CPLUS_INFO_FMT(pMain->GetLogger(), "Logger initialize success.");
    return 0;
}

// Returns 0 whether the module's logger was opened, disabled or refused.
int LoadLogger(const std::string& strModule, const CMConfig& config)
{
    CMAutoMutex guard(g_mtxAccessLogger);

    bool bEnable = false;
    std::string strName, strPath, strFileName, strPattern;
    int iLevel = 0;
    // Keys are the module name plus a fixed ending, for example MDLog_Enable for "MD".
    config.ReadInto(bEnable, strModule + "Log_Enable", false);
    config.ReadInto(strName, strModule + "Log_Name", std::string());
    config.ReadInto(strPath, strModule + "Log_Path", g_strLogDirectory);
    config.ReadInto(strFileName, strModule + "Log_FileName", std::string());
    config.ReadInto(strPattern, strModule + "Log_Pattern", std::string());
    config.ReadInto(iLevel, strModule + "Log_Level", 0);

    if (bEnable && !strName.empty() && !strPath.empty() && !strFileName.empty())
    {
        // A second Open under the same name would take the first module's appender away. This also
        // refuses names still loaded when InitializeLogger runs again without ReleaseLogger.
        if (g_mapLogger.count(strName) != 0)
        {
            CMLogError("Logger \"" + strName + "\" of " + strModule +
                        " refused: another module already uses that name.");
        }
        else
        {
            std::unique_ptr<CMLogger> pLogger(new CMLogger(strName, strPath, strFileName));
            pLogger->SetPattern(strPattern);
            pLogger->SetLevel(iLevel);
            // The map takes ownership only after a successful Open; a refused logger is deleted
            // with pLogger.
            if (pLogger->Open() == 0)
                g_mapLogger[strName] = pLogger.release();
        }
    }

    if (CMLogger* pMain = ActiveMainLogger())
        LOG4CPLUS_INFO_FMT(pMain->GetLogger(), "Logger %s initialize success.", strModule.c_str());
    return 0;
}

int ReleaseLogger()
{
    // Pointers obtained from the map earlier are dead after this.
    CMAutoMutex guard(g_mtxAccessLogger);
    for (auto& entry : g_mapLogger)
        delete entry.second;
    g_mapLogger.clear();
    return 0;
}
