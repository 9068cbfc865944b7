/*
 * Prints one line when a scope is entered and another, with the elapsed ticks, when it is left,
 * driven purely by the tracer's lifetime.
 */
#include "Common/log/CMTracer.h"

#include <iostream>

#include "Common/CMTime.h"

CMTracer::CMTracer(const std::string& strName) : m_strName(strName), m_llEnterTick(GetTickCount())
{
    m_llExitTick = m_llEnterTick;
    std::cout << m_strName << ">>>" << std::endl;
}

CMTracer::~CMTracer()
{
    m_llExitTick = GetTickCount();
    std::cout << m_strName << "<<< (TickCount:" << GetTicks() << ")" << std::endl;
}

long CMTracer::GetTicks() const
{
    return static_cast<long>(m_llExitTick - m_llEnterTick);
}
