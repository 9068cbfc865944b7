/*
 * Takes the route-calculation settings from a key = value file, where "#" opens a comment. The
 * reader is built before the first member is touched, so a file that cannot be opened leaves the
 * object as it was and yields -1 instead of 0.
 */
#include "RouteCalculation/RCConfig.h"

#include "Common/CMConfig.h"
#include "Common/log/CMLog.h"

int RCConfig::LoadConfig(const std::string& strPath)
{
    try
    {
        CMConfig config(strPath, "=", "#");
        config.ReadInto(m_iRCAlgType, "RCAlgType");
        config.ReadInto(m_bUpLevelEnable, "UpLevelEnable");
        config.ReadInto(m_bRestrictionEnable, "RestrictionEnable");
        config.ReadInto(m_iCloseNodeCnt, "CloseNodeCnt");
        config.ReadInto(m_iSearchDis, "SearchDis");
        config.ReadInto(m_iSearchTime, "SearchTime");
        config.ReadInto(m_iDistance, "Distance");
        config.ReadInto(m_iRouteCacheLinks, "RouteCacheLinks");
    }
    catch (const CMConfig::File_not_found& e)
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("RC"), "route calculation: cannot open %s; default settings used",
                            e.m_strFileName.c_str());
        return -1;
    }
    return 0;
}
