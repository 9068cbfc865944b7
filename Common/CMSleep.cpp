/*
 * Turns each unit into nanoseconds for one shared loop around nanosleep.
 */
#include "Common/CMSleep.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

void SleepNanos(uint64_t nanos)
{
    timespec req;
    req.tv_sec = static_cast<time_t>(nanos / 1000000000ULL);
    req.tv_nsec = static_cast<long>(nanos % 1000000000ULL);
    timespec rem;
    // A signal ends nanosleep early with EINTR and the unslept time in rem, so only the rest is
    // slept again; another error ends the loop.
    while (nanosleep(&req, &rem) != 0 && errno == EINTR)
        req = rem;
}

}  // namespace

int SleepS(unsigned int nSeconds)
{
    SleepNanos(static_cast<uint64_t>(nSeconds) * 1000000000ULL);
    return 0;
}

int SleepMS(unsigned int nMilliseconds)
{
    const uint32_t micros = static_cast<uint32_t>(nMilliseconds * 1000U);
    SleepNanos(static_cast<uint64_t>(micros) * 1000ULL);
    return 0;
}

int SleepUS(unsigned int nMicroseconds)
{
    SleepNanos(static_cast<uint64_t>(nMicroseconds) * 1000ULL);
    return 0;
}
