/*
 * Fetches the module's logger and writes throttled lines through it, formatting only what will be
 * written.
 */
#include "MapSync/MSLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Common/log/CMLog.h"

log4cplus::Logger MS_Logger()
{
    return GetSubLogger("MapSync");
}

void MS_LogThrottled(CMLogThrottle& throttle, log4cplus::LogLevel level, const char* szFormat, ...)
{
    log4cplus::Logger logger = MS_Logger();
    // Tested before the throttle, so a line of a disabled level does not reach its count.
    if (!logger.isEnabledFor(level))
        return;
    unsigned nHeld = 0;
    if (!throttle.Allow(nHeld))
        return;
    va_list args;
    va_start(args, szFormat);
    const std::string strText = CMFormatV(szFormat, args);
    va_end(args);
    logger.log(level, strText + CMLogThrottle::HeldBack(nHeld));
}
