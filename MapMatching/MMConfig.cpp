/*
 * Loads the two viewport sizes from a key = value file into members and turns a file that cannot
 * be opened into an error code instead of an exception.
 */
#include "MapMatching/MMConfig.h"

#include "Common/CMConfig.h"
#include "Common/log/CMLog.h"

int MMConfig::LoadConfig(const std::string& strPath)
{
    try
    {
        CMConfig config(strPath, "=", "#");
        config.ReadInto(m_uiViewportWidth, "MapSceneViewportWidth");
        config.ReadInto(m_uiViewportHeight, "MapSceneViewportHeight");
    }
    catch (const CMConfig::File_not_found& e)
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("MM"), "map matching: cannot open %s; default settings used",
                            e.m_strFileName.c_str());
        return -1;
    }
    return 0;
}
