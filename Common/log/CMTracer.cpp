#include "Common/log/CMTracer.h"

#include <sys/time.h>

#include <atomic>
#include <iostream>

namespace {

// Milliseconds since the start of the second of the first call, from the
// wall clock.
long long TickCountMS()
{
    static std::atomic<long long> s_llFirstSecond{0};
    timeval tv{};
    gettimeofday(&tv, nullptr);
    long long llExpected = 0;
    s_llFirstSecond.compare_exchange_strong(llExpected, static_cast<long long>(tv.tv_sec));
    return (static_cast<long long>(tv.tv_sec) - s_llFirstSecond.load()) * 1000 + tv.tv_usec / 1000;
}

}  // namespace

CMTracer::CMTracer(const std::string& strName) : m_strName(strName), m_llEnterTick(TickCountMS())
{
    m_llExitTick = m_llEnterTick;
    std::cout << m_strName << ">>>" << std::endl;
}

CMTracer::~CMTracer()
{
    m_llExitTick = TickCountMS();
    std::cout << m_strName << "<<< (TickCount:" << GetTicks() << ")" << std::endl;
}

long CMTracer::GetTicks() const
{
    return static_cast<long>(m_llExitTick - m_llEnterTick);
}
