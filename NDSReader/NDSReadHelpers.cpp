#include "NDSReader/NDSReadHelpers.h"

#include "Common/log/CMLog.h"

std::size_t BoundedCount(std::size_t count, std::size_t entries, std::size_t& mismatches)
{
    if (count != entries)
        ++mismatches;
    return BoundedCount(count, entries);
}

std::size_t BoundedCount(std::size_t count, std::size_t entries, const std::string& strWhere,
                         const std::string& strWhat, const char* szUnit)
{
    if (count != entries)
        LogCountMismatch(count, entries, strWhere, strWhat, szUnit);
    return BoundedCount(count, entries);
}

void LogCountMismatch(std::size_t count, std::size_t entries, const std::string& strWhere,
                      const std::string& strWhat, const char* szUnit)
{
    LOG4CPLUS_WARN_FMT(GetSubLogger("NDSReader"), "%s: %s gives %zu %s but holds %zu; %zu read", strWhere.c_str(),
                       strWhat.c_str(), count, szUnit, entries, BoundedCount(count, entries));
}
