#pragma once

#include <string>

// Scope trace on standard output: construction prints "<name>>>>", destruction
// prints "<name><<< (TickCount:<elapsed ms>)". Lines of tracers on different
// threads may interleave.
class CMTracer
{
public:
    explicit CMTracer(const std::string& strName);
    virtual ~CMTracer();

    // Exit tick minus entry tick in milliseconds (0 until the scope ends).
    long GetTicks() const;

private:
    CMTracer(const CMTracer&) = delete;
    CMTracer& operator=(const CMTracer&) = delete;

    std::string m_strName;
    long long m_llEnterTick;
    long long m_llExitTick;
};
