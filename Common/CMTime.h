#pragma once

#include <string>

// Marker type of the time helpers; it holds nothing.
class CMTime
{
public:
    CMTime() = default;
};

// Milliseconds since the start of the wall-clock second of the first call in
// this process: (seconds now - first second) x 1000 + microseconds now / 1000.
// The first call returns 0 .. 999. Follows changes of the system time.
long long GetTickCount();

// The local date and time now as 14 digits, YYYYMMDDhhmmss (used to name log
// directories). An empty string when the local time cannot be had.
std::string GetNameStringViaDatatime();
