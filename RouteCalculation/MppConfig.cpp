/*
 * Reads the settings file over the values already held, so a fresh object supplies the defaults.
 */
#include "RouteCalculation/MppConfig.h"

#include "Common/CMConfig.h"
#include "Common/log/CMLog.h"

int MppConfig::LoadConfig(const std::string& strPath)
{
    try
    {
        CMConfig config(strPath, "=", "#");
        config.ReadInto(m_bEnable, "Enable");
        config.ReadInto(m_iMppAlgType, "MppAlgType");
        config.ReadInto(m_bRestrictionEnable, "RestrictionEnable");
        config.ReadInto(m_iSearchDis, "SearchDis");
    }
    catch (const CMConfig::File_not_found& e)
    {
        // Only a file that cannot be opened is handled here; any other exception passes on to the
        // caller.
        LOG4CPLUS_ERROR_FMT(GetSubLogger("RC"), "most probable path: cannot open %s; default settings used (off)",
                            e.m_strFileName.c_str());
        return -1;
    }
    return 0;
}
