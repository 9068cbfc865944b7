#pragma once

// Sleep functions; each returns 0.
int SleepS(unsigned int nSeconds);
// The microsecond product is a 32-bit value: at most 4,294,967 ms.
int SleepMS(unsigned int nMilliseconds);
int SleepUS(unsigned int nMicroseconds);
