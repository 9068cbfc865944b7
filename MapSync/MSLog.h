#pragma once

// Logging of map synchronisation. Internal to the module.

#include <log4cplus/logger.h>

#include "Common/log/CMLogThrottle.h"

// The logger of map synchronisation ("MapSync").
log4cplus::Logger MS_Logger();

// Writes a line of a kind that can repeat once per update (thousands of
// times in one message) at most once a second: the first at once, the ones
// that follow within the second counted and the count added to the next
// one written. printf-style.
void MS_LogThrottled(CMLogThrottle& throttle, log4cplus::LogLevel level, const char* szFormat, ...)
    __attribute__((format(printf, 3, 4)));
