#include "MapSync/MSLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/log/CMLog.h"

log4cplus::Logger MS_Logger()
{
    return GetSubLogger("MapSync");
}

void MS_LogThrottled(CMLogThrottle& throttle, log4cplus::LogLevel level, const char* szFormat, ...)
{
    log4cplus::Logger logger = MS_Logger();
    if (!logger.isEnabledFor(level))
        return;
    unsigned nHeld = 0;
    if (!throttle.Allow(nHeld))
        return;
    va_list args;
    va_start(args, szFormat);
    va_list copy;
    va_copy(copy, args);
    const int nLength = std::vsnprintf(nullptr, 0, szFormat, copy);
    va_end(copy);
    std::vector<char> buffer(nLength > 0 ? static_cast<size_t>(nLength) + 1 : 1, '\0');
    if (nLength > 0)
        std::vsnprintf(buffer.data(), buffer.size(), szFormat, args);
    va_end(args);
    logger.log(level, std::string(buffer.data()) + CMLogThrottle::HeldBack(nHeld));
}
