#include "Common/CMTime.h"

#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <cstdio>

namespace {
// The second of the first call. Two first calls at the same moment may both
// store their own reading; they differ by at most one second.
std::atomic<long long> s_llFirstSecond{0};
}  // namespace

long long GetTickCount()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    long long llFirst = s_llFirstSecond.load(std::memory_order_relaxed);
    if (llFirst == 0)
    {
        llFirst = static_cast<long long>(now.tv_sec);
        s_llFirstSecond.store(llFirst, std::memory_order_relaxed);
    }
    return (static_cast<long long>(now.tv_sec) - llFirst) * 1000 +
           static_cast<long long>(now.tv_usec) / 1000;
}

std::string GetNameStringViaDatatime()
{
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return std::string();
    const int nLen = std::snprintf(nullptr, 0, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                                   local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                   local.tm_sec);
    if (nLen <= 0)
        return std::string();
    std::string strText(static_cast<size_t>(nLen) + 1, '\0');
    std::snprintf(&strText[0], strText.size(), "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    strText.resize(static_cast<size_t>(nLen));
    return strText;
}
